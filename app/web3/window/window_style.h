#pragma once

// The DApp window's looks as data (see web3_style.h): its title bar, the
// loading line, the page without a home address, the menu and the DApp's
// details.

#include "app/web3/web3_style.h"

namespace Web3Style::DappWindow {

// The title bar: back, the DApp's icon, its title and subtitle, reload,
// more and close, over a divider.
inline constexpr int kBarHeight = 48;
inline constexpr QMargins kBarPadding{8, 0, 8, 1};
inline constexpr int kBarIconGap = 2;    // between the glyph buttons, and after back
inline constexpr int kBarTitleGap = 8;   // either side of the title
inline constexpr int kBackGlyph = 18;
inline constexpr int kBarGlyph = 20;
inline constexpr int kBarIcon = 24;
inline constexpr qreal kIconRadius = 0.28; // of the icon's side
// A glyph button: the glyph centred, a hover circle inside its margins.
inline constexpr int kGlyphButton = 36;
inline constexpr AppTapArea::Style kGlyphTap{.hoverFill = &DappTheme::hoverBg, .radius = -1, .margins = {2, 2, 2, 2}};
// The title over the subtitle (a globe before it when the DApp has a host).
inline constexpr TextLook kTitle{14, 800, &DappTheme::textPrimary};
inline constexpr TextLook kSubtitle{11, 400, &DappTheme::textMuted};
inline constexpr qreal kTitleLineHeight = 1.2; // of the size, for both lines
inline constexpr qreal kGlobe = 10;
inline constexpr int kGlobeRoom = 13; // the globe and its gap to the subtitle

// The loading line under the bar: the progress, or a segment running
// across while the page has not said how far it is.
inline constexpr int kProgressHeight = 3;
inline constexpr int kProgressFrameMs = 16;
inline constexpr double kProgressStep = 0.012;  // of the run, per frame
inline constexpr double kProgressSegment = 0.4; // of the width

inline constexpr TextLook kNoHome = MobileTypeScale::kBody.in(&DappTheme::textSecondary);

// The menu under "more", its right edge near the button's.
inline constexpr int kMenuWidth = 180;
inline constexpr QPoint kMenuFallback{200, 48}; // from the page's top-right corner, without the button

// The details dialog: the icon and name, the description, then rows of a
// label and its value.
inline constexpr int kDetailWidth = 420;
inline constexpr QMargins kDetailPadding{24, 0, 24, 8};
inline constexpr int kDetailHeaderSpacing = 12;
inline constexpr int kDetailIcon = 40;
inline constexpr TextLook kDetailName = TypeScale::kTitle;
inline constexpr int kDetailNameGap = 12;
inline constexpr TextLook kDetailDescription = TypeScale::kCaption.sized(13);
inline constexpr int kDetailDescriptionGap = 10;
inline constexpr QMargins kDetailRowPadding{0, 0, 0, 8};
inline constexpr TextLook kDetailLabel = TypeScale::kCaption.weighted(700);
inline constexpr int kDetailLabelWidth = 64; // at least; wider when a label needs it
inline constexpr int kDetailLabelGap = 8;
inline constexpr TextLook kDetailValue = TypeScale::kTitle.sized(12);

} // namespace Web3Style::DappWindow
