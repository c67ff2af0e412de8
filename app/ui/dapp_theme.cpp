#include "app/ui/dapp_theme.h"

#include "app/core/theme/app_theme.h"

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

} // namespace

// The consent button's fill is the accent a little deeper: its white label
// reads 4.5:1 on it. The muted and placeholder texts are lighter (dark) or darker (light) than
// the design's #6B6B7D and #8C8C9E: 4.5:1 on the pages' backgrounds.
const DappPalette &DappPalette::dark()
{
    static const DappPalette p{
        0xFF0A0A0F, 0xFF16161F, 0xFF101018, white(8),  white(5),  white(6),  white(5),
        white(10),  0xFFF5F5FA, 0xFF9C9CAD, 0xFF9191A3, 0xFF9191A3, 0xFF1E1E2A, 0xFF6B6B7D,
        white(8),   white(12),  white(8),   0xFF7C3AED, withAlpha(0xFFFE2C55, 15),
        0xFF22C55E, withAlpha(0xFF22C55E, 10), withAlpha(0xFF6B6B7D, 10), 0xFFF87171, 0xFFE0274B, 0xFFFFFFFF,
        0xFF7C3AED, 0xFF6D28D9, 0xFF5B21B6, 0xFF1E1E2A, black(38), white(60), black(46), black(4), 0xFFFE2C55};
    return p;
}

const DappPalette &DappPalette::light()
{
    static const DappPalette p{
        0xFFF6F7FB, 0xFFFFFFFF, 0xFFFFFFFF, black(4),   black(3),   black(4),   black(3),
        black(8),   0xFF16161F, 0xFF5C5C6E, 0xFF62627A, 0xFF66667A, 0xFFEEEFF4, 0xFF9C9CAD,
        black(6),   black(10),  black(6),   0xFF7C3AED, withAlpha(0xFFFE2C55, 12),
        0xFF16A34A, withAlpha(0xFF16A34A, 10), withAlpha(0xFF8C8C9E, 12), 0xFFDC2626, 0xFFE0274B, 0xFFFFFFFF,
        0xFF7C3AED, 0xFF6D28D9, 0xFF5B21B6, 0xFF6B6B7D, black(38), white(60), black(46), black(4), 0xFFD0193F};
    return p;
}

const DappPalette &DappTheme::current()
{
    return AppTheme::isDark() ? DappPalette::dark() : DappPalette::light();
}
