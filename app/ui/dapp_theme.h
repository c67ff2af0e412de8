#pragma once

// The colour tokens of the DApp pages, one palette per brightness (the dark
// one is the design's), read when painting: DappTheme::panel() follows the
// look in force. `onFill` is the white of labels on the accent, the consent
// and the gradient buttons; `accentInk` is the accent as a text colour
// (4.5:1 on the pages' surfaces and tints); `heroTag` and `heroDot` sit on a
// banner's picture; `barrier` is behind the sheets, `cardShadow` under a card. The
// accent of buttons, pull-to-refresh and progress is RGB (254, 44, 85).

#include <QColor>
#include <QRgb>

struct DappPalette
{
    QRgb bg, panel, barBg, surfaceSoft, surfaceAlt, hoverBg, noteBg, divider, textPrimary, textSecondary, textMuted,
        placeholderFg, iconFallbackBg, iconFallbackFg, skeleton, skeletonHighlight, progressTrack, heroStart, brandSoft,
        success, successSoft, mutedSoft, error, consentFill, onFill, buttonFill, buttonHover, buttonPressed,
        buttonIdle, heroTag, heroDot, barrier, cardShadow, accentInk;

    static const DappPalette &dark();
    static const DappPalette &light();
};

namespace DappTheme {

const DappPalette &current();

inline QRgb bg() { return current().bg; }
inline QRgb panel() { return current().panel; }
inline QRgb barBg() { return current().barBg; }
inline QRgb surfaceSoft() { return current().surfaceSoft; }
inline QRgb surfaceAlt() { return current().surfaceAlt; }
inline QRgb hoverBg() { return current().hoverBg; }
inline QRgb noteBg() { return current().noteBg; }
inline QRgb divider() { return current().divider; }
inline QRgb textPrimary() { return current().textPrimary; }
inline QRgb textSecondary() { return current().textSecondary; }
inline QRgb textMuted() { return current().textMuted; }
inline QRgb placeholderFg() { return current().placeholderFg; }
inline QRgb iconFallbackBg() { return current().iconFallbackBg; }
inline QRgb iconFallbackFg() { return current().iconFallbackFg; }
inline QRgb skeleton() { return current().skeleton; }
inline QRgb skeletonHighlight() { return current().skeletonHighlight; }
inline QRgb progressTrack() { return current().progressTrack; }
inline QRgb heroStart() { return current().heroStart; }
inline QRgb brandSoft() { return current().brandSoft; }
inline QRgb success() { return current().success; }
inline QRgb successSoft() { return current().successSoft; }
inline QRgb mutedSoft() { return current().mutedSoft; }
inline QRgb error() { return current().error; }
inline QRgb consentFill() { return current().consentFill; }
inline QRgb onFill() { return current().onFill; }
inline QRgb buttonFill() { return current().buttonFill; }
inline QRgb buttonHover() { return current().buttonHover; }
inline QRgb buttonPressed() { return current().buttonPressed; }
inline QRgb buttonIdle() { return current().buttonIdle; }
inline QRgb heroTag() { return current().heroTag; }
inline QRgb heroDot() { return current().heroDot; }
inline QRgb barrier() { return current().barrier; }
inline QRgb cardShadow() { return current().cardShadow; }
inline QRgb accentInk() { return current().accentInk; }

constexpr QRgb kAccent = 0xFFFE2C55;
constexpr QRgb kPayGreen = 0xFF07C160;
constexpr QRgb kErrorRed = 0xFFDC2626;
constexpr QRgb kAmber = 0xFFF59E0B;

inline QColor color(QRgb rgba) { return QColor::fromRgba(rgba); }

} // namespace DappTheme
