#include "app/core/theme/app_palette.h"

#include "app/core/theme/base_palette.h"

namespace {

// The desktop pages' own design: value, then the design's colour where the
// value differs from it; the base's colours where the design shares them.
constexpr const BasePalette &kBaseLight = BaseColors::kLight;
constexpr const BasePalette &kBaseDark = BaseColors::kDark;

const AppPalette kLight{
    .brightness = AppPalette::Brightness::Light,
    .accentGreen = 0xFF34C759,
    .accent = 0xFF0062CC, // darker than the design's #007AFF: 4.5:1 for white labels on it and for it on light fills
    .accentBright = 0xFF2979FF,
    .chatBubbleOut = 0xFF9DF29F,
    .chatBubbleIn = 0xFFEEEEF0,
    .chatBg = 0xFFFAFAFA,
    .chatDivider = 0xFFD9D9D9,
    .textPrimary = 0xFF1A1A1A,
    .textSecondary = 0xFF5E5E5E, // darker than the design's #7F7F7F: 4.5:1 on the list panes
    .textPreview = 0xFF5E5E5E, // darker than the design's #B2B2B2: 4.5:1 on the list panes and page grey
    .listBg = 0xFFEEEEF0,
    .listSep = 0xFFE5E5E5,
    .pageGray = 0xFFE6E6E8,
    .navRailBg = 0xFFD1D2D2,
    .navRailItemHover = 0xFFC6C7C7,
    .navRailItemSelected = 0xFFBCBDBD,
    .navRailIcon = 0xFF5A5A5A,
    .navRailIconActive = 0xFF18AC71,
    .navRailIconHover = 0xFF1A1A1A,
    .listRowHover = 0xFFE4E4E6,
    .listRowSelected = 0xFFE7F4EC,
    .warnBannerBg = 0xFFFFF4CE,
    .warnBannerText = 0xFF7A6000, // darker than the design's #8A6D00: 4.5:1 on the banner
    .sysTipBg = 0x1F000000, // lighter than the design's 20% black: the notice text reads 4.5:1 on it
    .sysTipText = 0xFF555555,
    .placeholderBlue = 0xFFE8F0FE,
    .momentBg = kBaseLight.surface,
    .momentLink = 0xFF576B95,
    .momentDivider = 0xFFF0F0F0,
    .momentActionBg = 0xFFF7F7F7,
    .pinnedTileBg = 0xFFE9E9EB,
    .listRowSep = 0xFFE3E3E5,
    .searchFieldBg = 0xFFFAFAFA,
    .dangerBg = 0xFFFEF2F2,
    .cardBorder = 0xFFE5E5E5,
    .chatHeaderBg = 0xFFFAFAFA,
    .dialogCardBg = 0xFFF7F7F7,
    .composerBg = kBaseLight.surface,
    .skeleton = 0xFFECECEC,
    .inputFill = kBaseLight.surface,
    .inputBorder = 0xFFE5E5E5,
    .inputFocus = 0xFF007AFF,
    .cardBg = 0xFFEEEEF0,
    .surface = kBaseLight.surface,
    .filledButtonBg = 0xFF23863C, // darker than the design's #34C759: white labels read 4.5:1 on it
    .textButtonFg = 0xFF0062CC, // darker than the design's #007AFF: 4.5:1 on white and the page grey
    .selectedRowText = kBaseLight.onAccent, // the only ink that reads 4.5:1 on the brand green
    .alertText = 0xFFB71C1C, // deeper than the badge red: 4.5:1 on the list pane, its hover and pinned rows
    .cardRadius = 8,
    .dialogRadius = 8,
};

const AppPalette kDark{
    .brightness = AppPalette::Brightness::Dark,
    .accentGreen = 0xFF34C759,
    .accent = 0xFF3A93FF, // lighter than the design's #0A84FF: 4.5:1 on dark cards and tinted chips
    .accentBright = 0xFF409CFF,
    .chatBubbleOut = 0xFF146C43,
    .chatBubbleIn = 0xFF2C2C2E,
    .chatBg = 0xFF191919,
    .chatDivider = 0x14FFFFFF,
    .textPrimary = 0xFFF3F3F3,
    .textSecondary = 0xFFA3A3A3,
    .textPreview = 0xFF959595, // lighter than the design's #737373: 4.5:1 on cards
    .listBg = 0xFF141414,
    .listSep = 0x14FFFFFF,
    .pageGray = 0xFF101010,
    .navRailBg = 0xFF101010,
    .navRailItemHover = 0xFF1C1C1C,
    .navRailItemSelected = 0xFF2C2C2C,
    .navRailIcon = 0xFF8A8A8A,
    .navRailIconActive = 0xFFF4F4F5,
    .navRailIconHover = 0xFFE8E8E8,
    .listRowHover = 0xFF1E1E1E,
    .listRowSelected = 0xFF2A2A2A,
    .warnBannerBg = 0xFF26200A,
    .warnBannerText = 0xFFFFB020,
    .sysTipBg = 0x14FFFFFF,
    .sysTipText = 0xFF9B9B9B,
    .placeholderBlue = 0xFF242424,
    .momentBg = 0xFF101010,
    .momentLink = 0xFF64B5F6,
    .momentDivider = 0x0FFFFFFF,
    .momentActionBg = 0xFF1C1C1C,
    .pinnedTileBg = 0xFF1A1A1A,
    .listRowSep = 0x0AFFFFFF,
    .searchFieldBg = 0xFF242424,
    .dangerBg = 0x26FA5151,
    .cardBorder = 0xFF2E2E2E,
    .chatHeaderBg = 0xFF222222,
    .dialogCardBg = 0xFF262626,
    .composerBg = 0xFF222222,
    .skeleton = 0x14FFFFFF,
    .inputFill = 0xFF222222,
    .inputBorder = 0xFF333333,
    .inputFocus = 0xFF0A84FF,
    .cardBg = 0xFF222222,
    .surface = 0xFF1C1C1C,
    .filledButtonBg = 0xFF146C43,
    .textButtonFg = 0xFF3A93FF, // lighter than the design's #0A84FF: 4.5:1 on dialogs and cards
    .selectedRowText = kBaseDark.onAccent, // the only ink that reads 4.5:1 on the brand green
    .alertText = 0xFFFA5151,
    .cardRadius = 12,
    .dialogRadius = 12,
};

} // namespace

const AppPalette &AppPalette::light()
{
    return kLight;
}

const AppPalette &AppPalette::dark()
{
    return kDark;
}
