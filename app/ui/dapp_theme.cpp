#include "app/ui/dapp_theme.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/base_palette.h"

namespace {

constexpr QRgb white(int percent)
{
    return qRgba(255, 255, 255, percent * 255 / 100);
}

constexpr QRgb black(int percent)
{
    return qRgba(0, 0, 0, percent * 255 / 100);
}

constexpr QRgb withAlpha(QRgb rgb, int percent)
{
    return qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), percent * 255 / 100);
}

constexpr QRgb kViolet = 0xFF7C3AED; // the hero's start and the buttons' fill

} // namespace

// Value, then the design's colour where the value differs from it. The
// consent button's fill is the accent a little deeper: its white label reads
// 4.5:1 on it.
const DappPalette &DappPalette::dark()
{
    static constexpr const BasePalette &b = BaseColors::kDark;
    static const DappPalette p{
        .bg = 0xFF0A0A0F,
        .panel = 0xFF16161F,
        .barBg = 0xFF101018,
        .surfaceSoft = white(8),
        .surfaceAlt = white(5),
        .hoverBg = white(6),
        .noteBg = white(5),
        .divider = white(10),
        .textPrimary = 0xFFF5F5FA,
        .textSecondary = 0xFF9C9CAD,
        .textMuted = 0xFF9191A3, // design #6B6B7D; 4.5:1 on the pages' backgrounds
        .placeholderFg = 0xFF9191A3, // design #8C8C9E; 4.5:1 on the pages' backgrounds
        .iconFallbackBg = 0xFF1E1E2A,
        .iconFallbackFg = 0xFF6B6B7D,
        .skeleton = white(8),
        .skeletonHighlight = white(12),
        .progressTrack = white(8),
        .heroStart = kViolet,
        .brandSoft = withAlpha(DappTheme::kAccent, 15),
        .success = 0xFF22C55E,
        .successSoft = withAlpha(0xFF22C55E, 10),
        .mutedSoft = withAlpha(0xFF6B6B7D, 10),
        .error = 0xFFF87171,
        .consentFill = 0xFFE0274B,
        .onFill = b.onAccent,
        .buttonFill = kViolet,
        .buttonHover = 0xFF6D28D9,
        .buttonPressed = 0xFF5B21B6,
        .buttonIdle = 0xFF1E1E2A,
        .heroTag = black(38),
        .heroDot = white(60),
        .barrier = black(46),
        .cardShadow = black(4),
        .accentInk = DappTheme::kAccent,
    };
    return p;
}

const DappPalette &DappPalette::light()
{
    static constexpr const BasePalette &b = BaseColors::kLight;
    static const DappPalette p{
        .bg = 0xFFF6F7FB,
        .panel = b.surface,
        .barBg = b.surface,
        .surfaceSoft = black(4),
        .surfaceAlt = black(3),
        .hoverBg = black(4),
        .noteBg = black(3),
        .divider = black(8),
        .textPrimary = 0xFF16161F,
        .textSecondary = 0xFF5C5C6E,
        .textMuted = 0xFF62627A, // design #6B6B7D; 4.5:1 on the pages' backgrounds
        .placeholderFg = 0xFF66667A, // design #8C8C9E; 4.5:1 on the pages' backgrounds
        .iconFallbackBg = 0xFFEEEFF4,
        .iconFallbackFg = 0xFF9C9CAD,
        .skeleton = black(6),
        .skeletonHighlight = black(10),
        .progressTrack = black(6),
        .heroStart = kViolet,
        .brandSoft = withAlpha(DappTheme::kAccent, 12),
        .success = 0xFF16A34A,
        .successSoft = withAlpha(0xFF16A34A, 10),
        .mutedSoft = withAlpha(0xFF8C8C9E, 12),
        .error = DappTheme::kErrorRed,
        .consentFill = 0xFFE0274B,
        .onFill = b.onAccent,
        .buttonFill = kViolet,
        .buttonHover = 0xFF6D28D9,
        .buttonPressed = 0xFF5B21B6,
        .buttonIdle = 0xFF6B6B7D,
        .heroTag = black(38),
        .heroDot = white(60),
        .barrier = black(46),
        .cardShadow = black(4),
        .accentInk = 0xFFD0193F, // the accent deepened: 4.5:1 as text on the pages' surfaces and tints
    };
    return p;
}

const DappPalette &DappTheme::current()
{
    return AppTheme::isDark() ? DappPalette::dark() : DappPalette::light();
}
