#pragma once

// The looks of the sheets a page's wallet requests open (see web3_style.h):
// connect, sign and send, each a bottom sheet with a title, who asks, rows
// of details and two buttons. Colours are the mobile tones.

#include "app/ui/mobile_tones.h"
#include "app/web3/web3_style.h"

#include <QRectF>

namespace Web3Style::Sheets {

// The sheet: rounded at the top, as wide as a part of the window's height
// allows (at least a minimum), as tall as its content up to a part of the
// window.
inline constexpr qreal kRadius = 12;
inline constexpr QMargins kPadding{15, 15, 15, 15};
inline constexpr int kPlacementSlack = 4; // beyond the padding, both sides together
inline constexpr qreal kWidthOfHeight = 0.71;
inline constexpr int kMinWidth = 420;
inline constexpr qreal kMaxHeightOfWindow = 0.85;
inline constexpr int kScrollGutter = 8; // right of the rows once they scroll
inline constexpr int kScrollMinHeight = 60;

// The title with a line at its left.
inline constexpr QSize kTitleLine{4, 16};
inline constexpr int kTitleLineGap = 8;
inline constexpr TextLook kTitle = MobileTypeScale::kTitle.sized(14);
inline constexpr int kTitleGap = 10;
// Who asks: the page's origin and what it asks for, centred.
inline constexpr TextLook kHost = MobileTypeScale::kCaption;
inline constexpr TextLook kSubtitle = MobileTypeScale::kTitle;
inline constexpr int kSubtitleGap = 10;

// A row of details: a label, the value (and a note) at the right, a divider.
inline constexpr QMargins kRowPadding{0, 6, 0, 0};
inline constexpr int kRowIndent = 12; // per level of a nested field
inline constexpr TextLook kRowLabel = MobileTypeScale::kCaption;
inline constexpr int kRowLabelWidth = 90;
inline constexpr int kRowNestedLabelMaxWidth = 150;
inline constexpr TextLook kRowValue = MobileTypeScale::kBody;
inline constexpr TextLook kRowNote = MobileTypeScale::kCaption;
inline constexpr int kRowDividerGap = 15;

// Cancel and confirm, side by side.
inline constexpr qreal kButtonText = 15;
inline constexpr int kButtonWeight = 400;
inline constexpr QSize kButtonMin{72, 44};
inline constexpr int kButtonsSpacing = 12;
inline constexpr int kButtonsGap = 3;         // under a request's rows
inline constexpr int kConnectButtonsGap = 10; // under the connect sheet's rows

// A signature being prepared: a ring and how far it is.
inline constexpr QMargins kProgressPadding{0, 6, 0, 6};
inline constexpr int kProgressRing = 18;
inline constexpr qreal kProgressRingWidth = 2;
inline constexpr TextLook kProgressText = MobileTypeScale::kCaption.sized(13);

// A signing request being made ready, before its sheet: a pill at the bottom
// of the window with a ring, how far it is and a Cancel; shown only once the
// work has lasted a moment (a small request does not flash it).
inline constexpr int kPreparingAfterMs = 400;
inline constexpr qreal kPreparingRadius = 20;
inline constexpr QMargins kPreparingPadding{14, 6, 6, 6};
inline constexpr int kPreparingSpacing = 8;
inline constexpr int kPreparingBottomGap = 64; // above a bottom toolbar
inline constexpr int kPreparingSideGap = 12;
inline constexpr TextLook kPreparingText = MobileTypeScale::kBody.sized(13);
inline constexpr QSize kPreparingCancelMin{56, 32};

// The fee tiers: outlined, the chosen one in the accent.
inline constexpr qreal kTierRadius = 6;
inline constexpr int kTierPadding = 10;
inline constexpr int kTierHeight = 30;

// The raw data, shown on demand in a monospaced box.
inline constexpr TextLook kHex = MobileTypeScale::kBody.sized(12);
inline constexpr int kHexFontSize = 11; // points, of the monospaced face
inline constexpr int kHexRadius = 6;
inline constexpr int kHexPadding = 8;

inline constexpr TextLook kPermission = MobileTypeScale::kCaption;

} // namespace Web3Style::Sheets

// The mark pages are given as the wallet's icon: a blue disc, a white one in
// it and a blue dot in the middle, drawn once as a picture.
namespace Web3Style::ProviderMark {
inline constexpr int kSize = 96;
inline constexpr QRgb kBlue = 0xFF2980FE;
inline constexpr QRectF kOuter{4, 4, 88, 88};
inline constexpr QRectF kInner{26, 26, 44, 44};
inline constexpr QRectF kDot{38, 38, 20, 20};
} // namespace Web3Style::ProviderMark
