/*
 * Holds the tone tables of the login, call, room, room sheet and browser pages. Each table is a
 * function-local static, built on its first read and never changed after; current() asks
 * AppTheme::isDark() on each call. Some tables copy from others: the rooms from the dark DApp
 * palette, the dark sheets from the rooms and the light sheets, the dark browser from the light
 * one. These reads go one way only; a light() that read its own dark() back would re-enter a
 * static still being built.
 */
#include "app/ui/page_tones.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/base_palette.h"
#include "app/ui/dapp_theme.h"

// Each table: value, then the design's colour where the value differs from it.

namespace {

// Replaces the alpha `rgb` had instead of scaling it: 0xFF101014 with 0xB3 becomes 0xB3101014,
// about 70 % opaque (179 of 255).
constexpr QRgb withAlphaByte(QRgb rgb, int alpha)
{
    return qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), alpha);
}

} // namespace

// In the light theme `raised` equals `surface`; the dark table gives it a lighter colour of its
// own. The hover fill is black at 10 of 255, about 4 %, so it darkens whatever lies under it.
const LoginTones &LoginTones::light()
{
    static constexpr const BasePalette &b = BaseColors::kLight;
    static const LoginTones tones{
        .pageBackground = b.page,
        .surface = b.surface,
        .raised = b.surface,
        .fieldFill = 0xFFF5F5F5,
        .segmentTrack = 0xFFF0F1F3,
        .border = 0xFFE6E7EB,
        .hoverFill = 0x0A000000,
        .button = 0xFF1C2024,
        .dangerSoft = 0x14DC2626,
        .brand = 0xFF07C160,
        .onButton = b.onAccent,
        .onBrand = b.onAccent,
        .accent = 0xFF1F6FD8, // design #2F7FEA; 4.5:1 as a link on white
        .success = 0xFF0B7F5F, // design #0F9A73; 4.5:1 as a status line
        .textStrong = 0xFF111111,
        .textMuted = 0xFF676767, // design #999999; 4.5:1 on the page and fields
        .danger = 0xFFD02020, // design #DC2626; 4.5:1 in the error banner
        .halventoSelected = 0xFF047857,
    };
    return tones;
}

// The hover fill turns to white at 20 of 255, about 8 %, since a black veil would hardly show on
// dark surfaces. `onButton` and `onBrand` part ways here: the button is light and needs a dark
// label, while the brand green keeps the light one.
const LoginTones &LoginTones::dark()
{
    static constexpr const BasePalette &b = BaseColors::kDark;
    static const LoginTones tones{
        .pageBackground = b.page,
        .surface = b.surface,
        .raised = 0xFF333338,
        .fieldFill = b.fillMuted,
        .segmentTrack = 0xFF232326,
        .border = b.border,
        .hoverFill = 0x14FFFFFF,
        .button = 0xFFF2F3F5, // a light button with a dark label
        .dangerSoft = 0x26F87171,
        .brand = 0xFF07C160,
        .onButton = 0xFF111111,
        .onBrand = b.onAccent,
        .accent = 0xFF6AA5F5,
        .success = 0xFF3CCB9B,
        .textStrong = 0xFFF3F3F3,
        .textMuted = 0xFFA3A3A8,
        .danger = 0xFFF87171,
        .halventoSelected = 0xFF34D399,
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
    // The dark palette is meant here, although this is light(): `onFill` has to suit the dark
    // stage.
    static constexpr const BasePalette &b = BaseColors::kDark;
    static const CallTones tones{
        .page = 0xFF111418,
        .red = 0xFFFA5151,
        .green = 0xFF07C160,
        .neutral = 0x33FFFFFF,
        .active = 0xE6FFFFFF,
        .onActive = 0xFF1C1C1E,
        .onFill = b.onAccent,
        .text = 0xFFFFFFFF,
        .textDim = 0xB3FFFFFF,
        .notice = 0xFFFFC53D,
        .badge = 0x28FFFFFF,
        .videoScrim = 0x73000000,
        .backdropVeil = 0xB3000000, // the dim status line stays legible (5:1) over a white picture
        .videoVeil = 0x3C000000,
        .topShade = 0x96000000,
        .videoBg = 0xFF000000,
    };
    return tones;
}

// Returns the very same table, so a change in light() changes both themes.
const CallTones &CallTones::dark()
{
    return light();
}

const CallTones &CallTones::current()
{
    return AppTheme::isDark() ? dark() : light();
}

// The rooms are dark stages in both themes, on the DApp pages' dark colours.
const RoomTones &RoomTones::light()
{
    // Takes dark() by name, not DappTheme::current(): the static table below is filled once, so it
    // would freeze whichever theme was in force at the first read.
    const DappPalette &d = DappPalette::dark();
    // `overlay` and `bar` are the page and panel colours made see-through, at about 70 % and 90 %
    // (0xB3 and 0xE6), so they follow a change of the palette. `redSoft` and `redTint` repeat
    // `red` by hand at about 15 % and 12 %, so a new red has to be written in all three.
    // `giftGlowEnd` has alpha 0: a blend towards it fades out completely.
    static const RoomTones tones{
        .page = d.bg,
        .overlay = withAlphaByte(d.bg, 0xB3),
        .panel = d.panel,
        .bar = withAlphaByte(d.panel, 0xE6),
        .surface = d.iconFallbackBg,
        .hairline = 0x14FFFFFF,
        .divider = 0x0FFFFFFF,
        .text = d.textPrimary,
        .muted = 0xFFB0B0C0, // design #9C9CAD; brighter, small texts stay readable
        .textSoft = 0xB3FFFFFF,
        .subtitle = 0x8CFFFFFF,
        .faint = 0x75FFFFFF,
        .onStage = 0xFFFFFFFF,
        .pressShade = 0x24000000,
        .hoverTint = 0x28808080,
        .shadow = 0x0E000000,
        .hangup = 0xFFEF4444,
        .red = 0xFFFA5151,
        .redSoft = 0x26FA5151,
        .redTint = 0x1FFA5151,
        .gold = 0xFFFFB020,
        .pink = 0xFFEC4899,
        .cyan = 0xFF06B6D4,
        .speakingMic = 0xFF22D3EE,
        .violet = 0xFF8B5CF6,
        .liveGreen = d.success,
        .glow = 0xFF2A1A3A,
        .stage = 0xFF050508,
        .stageVeil = 0x8C000000,
        .stageEdge = 0x1FFFFFFF,
        .videoPlaceholder = 0xFF12121A,
        .glassPanel = 0xBE181822,
        .glassEdge = 0x2EFFFFFF,
        .pill = 0xB3000000,
        .chatOwnBg = 0xFF4A1D36,
        .chatOtherBg = 0xFF24242C,
        .chatOwnName = d.textPrimary,
        .chatOtherName = d.textSecondary,
        .chatHint = d.textSecondary,
        .chatGiftBg = 0xFF29200A,
        .coverBadge = 0x46000000,
        .coverStatus = 0x5A000000,
        .coverDelete = 0x6E000000,
        .effectScrim = 0x5A000000,
        .giftVideoScrim = 0x59000000,
        .giftGlow = 0xC8FFC850,
        .giftGlowEnd = 0x00FF7828,
        .giftSpark = 0xFFFFECA0,
        .giftBannerStart = 0xE6EC4899,
        .giftBannerEnd = 0xC88B5CF6,
        .giftBannerEdge = 0x5AFFFFFF,
        .giftAvatar = 0x3CFFFFFF,
        .giftSubtitle = 0xBEFFFFFF,
        .giftBannerIcon = 0xFFFFD56A,
    };
    return tones;
}

// One table for both themes. RoomSheetTones::dark() reads it through here, so giving the rooms a
// separate dark table would recolour the dark sheets too.
const RoomTones &RoomTones::dark()
{
    return light();
}

const RoomTones &RoomTones::current()
{
    return AppTheme::isDark() ? dark() : light();
}

// Unlike the rooms, their sheets do follow the theme. Gold is much darker here than the rooms'
// 0xFFFFB020, which would be faint on a light dialog.
const RoomSheetTones &RoomSheetTones::light()
{
    static constexpr const BasePalette &b = BaseColors::kLight;
    static const RoomSheetTones tones{
        .gold = 0xFF9A6700,
        .danger = 0xFFD02020, // design #D92D2D; 4.5:1 on the light dialogs
        .rank1 = 0xFFF5B301,
        .rank2 = 0xFFC3CAD5,
        .rank3 = 0xFFE0A072,
        .onRank = 0xFF2B1D05,
        .onAccent = b.onAccent,
        .barrier = 0xB3000000, // black at 70 %
    };
    return tones;
}

// On dark dialogs the accents are the rooms' own.
const RoomSheetTones &RoomSheetTones::dark()
{
    const RoomTones &room = RoomTones::dark();
    // The call must be qualified, because the local reference already hides the function's name
    // inside its own initialiser. The rank fills are shared by both themes, and so is `onRank`,
    // the colour that sits on them.
    const RoomSheetTones &light = RoomSheetTones::light();
    static const RoomSheetTones tones{
        .gold = room.gold,
        .danger = room.red,
        .rank1 = light.rank1,
        .rank2 = light.rank2,
        .rank3 = light.rank3,
        .onRank = light.onRank,
        .onAccent = 0xFF101014, // the dark theme's accent is light, a white label would not read on it
        .barrier = light.barrier,
    };
    return tones;
}

// The first read in the dark theme also builds the light sheets' table and the rooms' table, since
// dark() copies from both.
const RoomSheetTones &RoomSheetTones::current()
{
    return AppTheme::isDark() ? dark() : light();
}

// The page takes the palette's `surface`, not its `page`. The capsule's fill and line are
// see-through, black at about 26 % and white at about 24 %.
const BrowserTones &BrowserTones::light()
{
    static constexpr const BasePalette &b = BaseColors::kLight;
    static const BrowserTones tones{
        .page = b.surface,
        .toolbarLine = b.divider,
        .tileFill = b.fill,
        .tileIcon = 0xFF333333,
        .tileText = b.textSecondary,
        .title = b.text,
        .muted = b.muted,
        .placeholder = b.hint,
        .tabCount = 0xFF000000,
        .tabCountFrame = 0xFF999999,
        .favicon = 0xFF999999,
        .progressTrack = 0xFFE6ECF5,
        .progress = 0xFF1865FF,
        .capsule = 0x42000000,
        .capsuleLine = 0x3DFFFFFF,
        .onCapsule = 0xFFFFFFFF,
        .errorIcon = 0xFFC8CDD6,
        .scrim = 0x66000000,
    };
    return tones;
}

const BrowserTones &BrowserTones::dark()
{
    static constexpr const BasePalette &b = BaseColors::kDark;
    // The capsule tones and the scrim are copied from the light table, so changing them there
    // changes both themes; the other roles have to be set in each table.
    const BrowserTones &light = BrowserTones::light();
    static const BrowserTones tones{
        .page = b.surface,
        .toolbarLine = b.divider,
        .tileFill = b.fill,
        .tileIcon = 0xFFE6E6E8,
        .tileText = 0xFFAAAAAE,
        .title = 0xFFF3F3F3,
        .muted = 0xFFA2AABC,
        .placeholder = 0xFF9A9AA0,
        .tabCount = 0xFFF3F3F3,
        .tabCountFrame = 0xFF8A8A8E,
        .favicon = 0xFF8A8A8E,
        .progressTrack = 0xFF2A2F38,
        .progress = 0xFF4A8CFF,
        .capsule = light.capsule,
        .capsuleLine = light.capsuleLine,
        .onCapsule = light.onCapsule,
        .errorIcon = 0xFF4A4A50,
        .scrim = light.scrim,
    };
    return tones;
}

// Returns a reference to one of two fixed tables, so read it again after a theme change instead of
// keeping it.
const BrowserTones &BrowserTones::current()
{
    return AppTheme::isDark() ? dark() : light();
}
