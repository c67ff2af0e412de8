#include "app/ui/page_tones.h"

#include "app/core/theme/app_theme.h"

const LoginTones &LoginTones::light()
{
    static const LoginTones tones{
        0xFFF7F8FA, // pageBackground
        0xFFFFFFFF, // surface
        0xFFFFFFFF, // raised
        0xFFF5F5F5, // fieldFill
        0xFFF0F1F3, // segmentTrack
        0xFFE6E7EB, // border
        0x0A000000, // hoverFill
        0xFF1C2024, // button
        0x14DC2626, // dangerSoft
        0xFF07C160, // brand
        0xFFFFFFFF, // onButton
        0xFFFFFFFF, // onBrand
        0xFF1F6FD8, // accent: darker than the design's #2F7FEA, 4.5:1 as a link on white
        0xFF0B7F5F, // success: darker than the design's #0F9A73, 4.5:1 as a status line
        0xFF111111, // textStrong
        0xFF676767, // textMuted: darker than the design's #999999, 4.5:1 on the page and fields
        0xFFD02020, // danger: darker than the design's #DC2626, 4.5:1 in the error banner
        0xFF047857, // halventoSelected
    };
    return tones;
}

const LoginTones &LoginTones::dark()
{
    static const LoginTones tones{
        0xFF101012, // pageBackground
        0xFF1C1C1E, // surface
        0xFF333338, // raised
        0xFF26262A, // fieldFill
        0xFF232326, // segmentTrack
        0xFF3A3A40, // border
        0x14FFFFFF, // hoverFill
        0xFFF2F3F5, // button: a light button with a dark label
        0x26F87171, // dangerSoft
        0xFF07C160, // brand
        0xFF111111, // onButton
        0xFFFFFFFF, // onBrand
        0xFF6AA5F5, // accent
        0xFF3CCB9B, // success
        0xFFF3F3F3, // textStrong
        0xFFA3A3A8, // textMuted
        0xFFF87171, // danger
        0xFF34D399, // halventoSelected
    };
    return tones;
}

const LoginTones &LoginTones::current()
{
    return AppTheme::isDark() ? dark() : light();
}

// The call window is a dark stage in both themes.
const CallTones &CallTones::light()
{
    static const CallTones tones{
        0xFF111418, // page
        0xFFFA5151, // red
        0xFF07C160, // green
        0x33FFFFFF, // neutral
        0xE6FFFFFF, // active
        0xFF1C1C1E, // onActive
        0xFFFFFFFF, // onFill
        0xFFFFFFFF, // text
        0xB3FFFFFF, // textDim
        0xFFFFC53D, // notice
        0x28FFFFFF, // badge
        0x73000000, // videoScrim
        0xB3000000, // backdropVeil: the dim status line stays legible (5:1) over a white picture
        0x3C000000, // videoVeil
        0x96000000, // topShade
        0xFF000000, // videoBg
    };
    return tones;
}

const CallTones &CallTones::dark()
{
    return light();
}

const CallTones &CallTones::current()
{
    return AppTheme::isDark() ? dark() : light();
}

// The rooms are dark stages in both themes.
const RoomTones &RoomTones::light()
{
    static const RoomTones tones{
        0xFF0A0A0F, // page
        0xB30A0A0F, // overlay
        0xFF16161F, // panel
        0xE616161F, // bar
        0xFF1E1E2A, // surface
        0x14FFFFFF, // hairline
        0x0FFFFFFF, // divider
        0xFFF5F5FA, // text
        0xFFB0B0C0, // muted: brighter than the design's #9C9CAD, small texts stay readable
        0xB3FFFFFF, // textSoft
        0x8CFFFFFF, // subtitle
        0x75FFFFFF, // faint
        0xFFFFFFFF, // onStage
        0x24000000, // pressShade
        0x28808080, // hoverTint
        0x0E000000, // shadow
        0xFFEF4444, // hangup
        0xFFFA5151, // red
        0x26FA5151, // redSoft
        0x1FFA5151, // redTint
        0xFFFFB020, // gold
        0xFFEC4899, // pink
        0xFF06B6D4, // cyan
        0xFF22D3EE, // speakingMic
        0xFF8B5CF6, // violet
        0xFF22C55E, // liveGreen
        0xFF2A1A3A, // glow
        0xFF050508, // stage
        0x8C000000, // stageVeil
        0x1FFFFFFF, // stageEdge
        0xFF12121A, // videoPlaceholder
        0xBE181822, // glassPanel
        0x2EFFFFFF, // glassEdge
        0xB3000000, // pill
        0xFF4A1D36, // chatOwnBg
        0xFF24242C, // chatOtherBg
        0xFFF5F5FA, // chatOwnName
        0xFF9C9CAD, // chatOtherName
        0xFF9C9CAD, // chatHint
        0xFF29200A, // chatGiftBg
        0x46000000, // coverBadge
        0x5A000000, // coverStatus
        0x6E000000, // coverDelete
        0x5A000000, // effectScrim
        0x59000000, // giftVideoScrim
        0xC8FFC850, // giftGlow
        0x00FF7828, // giftGlowEnd
        0xFFFFECA0, // giftSpark
        0xE6EC4899, // giftBannerStart
        0xC88B5CF6, // giftBannerEnd
        0x5AFFFFFF, // giftBannerEdge
        0x3CFFFFFF, // giftAvatar
        0xBEFFFFFF, // giftSubtitle
        0xFFFFD56A, // giftBannerIcon
    };
    return tones;
}

const RoomTones &RoomTones::dark()
{
    return light();
}

const RoomTones &RoomTones::current()
{
    return AppTheme::isDark() ? dark() : light();
}

const RoomSheetTones &RoomSheetTones::light()
{
    static const RoomSheetTones tones{
        0xFF9A6700, // gold
        0xFFD02020, // danger: deeper than #D92D2D, 4.5:1 on the light dialogs
        0xFFF5B301, // rank1
        0xFFC3CAD5, // rank2
        0xFFE0A072, // rank3
        0xFF2B1D05, // onRank
        0xFFFFFFFF, // onAccent
        0xB3000000, // barrier: black at 70 %
    };
    return tones;
}

const RoomSheetTones &RoomSheetTones::dark()
{
    static const RoomSheetTones tones{
        0xFFFFB020, // gold
        0xFFFA5151, // danger
        0xFFF5B301, // rank1
        0xFFC3CAD5, // rank2
        0xFFE0A072, // rank3
        0xFF2B1D05, // onRank
        0xFF101014, // onAccent: the dark theme's accent is light, a white label would not read on it
        0xB3000000, // barrier
    };
    return tones;
}

const RoomSheetTones &RoomSheetTones::current()
{
    return AppTheme::isDark() ? dark() : light();
}

const BrowserTones &BrowserTones::light()
{
    static const BrowserTones tones{
        0xFFFFFFFF, // page
        0xFFEEEEEE, // toolbarLine
        0xFFF5F6FA, // tileFill
        0xFF333333, // tileIcon
        0xFF666666, // tileText
        0xFF222222, // title
        0xFF5F6777, // muted: the design's #A2AABC, readable on white
        0xFF6A6A6A, // placeholder: the design's #999999, readable on white
        0xFF000000, // tabCount
        0xFF999999, // tabCountFrame
        0xFF999999, // favicon
        0xFFE6ECF5, // progressTrack
        0xFF1865FF, // progress
        0x42000000, // capsule
        0x3DFFFFFF, // capsuleLine
        0xFFFFFFFF, // onCapsule
        0xFFC8CDD6, // errorIcon
        0x66000000, // scrim
    };
    return tones;
}

const BrowserTones &BrowserTones::dark()
{
    static const BrowserTones tones{
        0xFF1C1C1E, // page
        0xFF2E2E32, // toolbarLine
        0xFF2A2A2E, // tileFill
        0xFFE6E6E8, // tileIcon
        0xFFAAAAAE, // tileText
        0xFFF3F3F3, // title
        0xFFA2AABC, // muted
        0xFF9A9AA0, // placeholder
        0xFFF3F3F3, // tabCount
        0xFF8A8A8E, // tabCountFrame
        0xFF8A8A8E, // favicon
        0xFF2A2F38, // progressTrack
        0xFF4A8CFF, // progress
        0x42000000, // capsule
        0x3DFFFFFF, // capsuleLine
        0xFFFFFFFF, // onCapsule
        0xFF4A4A50, // errorIcon
        0x66000000, // scrim
    };
    return tones;
}

const BrowserTones &BrowserTones::current()
{
    return AppTheme::isDark() ? dark() : light();
}
