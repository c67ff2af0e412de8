#include "app/ui/mobile_tones.h"

#include "app/core/theme/app_theme.h"

const MobileTones &MobileTones::light()
{
    static const MobileTones tones{
        0xFFF7F8FA, // page
        0xFFFFFFFF, // surface
        0xFFF5F6FA, // fill
        0xFFF2F3F5, // fillMuted
        0xFFEEEEEE, // divider
        0xFFD0D5DD, // border
        0xFF1D69D5, // accent: the design's #2980FE, deep enough for white text and on the fills
        0xFFEAF3FF, // accentSoft
        0xFF1E40AF, // accentDeep
        0xFFFFF7E8, // warnSoft
        0xFFFEF3F2, // dangerSoft
        0x80000000, // scrim
        0xFF222222, // text
        0xFF666666, // textSecondary
        0xFF6A6A6A, // hint: the design's #999999, readable on the page and fills
        0xFF5F6777, // muted: the design's #A2AABC, readable
        0xFFBBBBBB, // icon
        0xFF1D69D5, // accentText
        0xFFFFFFFF, // onAccent
        0xFFCF2B1F, // danger: the design's #FF3B30, readable as text on the fills
        0xFF067A4D, // success: the design's #0ECB81, readable as text
        0xFFB54708, // warning: the design's #FF8F1F, readable as text
    };
    return tones;
}

const MobileTones &MobileTones::dark()
{
    static const MobileTones tones{
        0xFF101012, // page
        0xFF1C1C1E, // surface
        0xFF2A2A2E, // fill
        0xFF26262A, // fillMuted
        0xFF2E2E32, // divider
        0xFF3A3A40, // border
        0xFF1F6FE0, // accent
        0xFF1A2B45, // accentSoft
        0xFF2F55C8, // accentDeep
        0xFF33280F, // warnSoft
        0xFF3A1D1B, // dangerSoft
        0xA0000000, // scrim
        0xFFF0F0F2, // text
        0xFFB4B4B8, // textSecondary
        0xFF9D9DA2, // hint
        0xFF9AA3B5, // muted
        0xFF6A6A70, // icon
        0xFF6AA8FF, // accentText
        0xFFFFFFFF, // onAccent
        0xFFFF7B72, // danger
        0xFF2FD896, // success
        0xFFFFA94D, // warning
    };
    return tones;
}

const MobileTones &MobileTones::current()
{
    return AppTheme::isDark() ? dark() : light();
}
