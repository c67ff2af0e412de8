#pragma once

// The moments pages' looks as data: sizes, margins, text looks and colour
// roles (palette roles, app/core/theme, except where the design has its own).

#include "app/ui/style_entries.h"

namespace MomentsStyle {

// The error red: on the pink banner, deeper in the light theme (4.5:1 there).
inline constexpr QRgb kErrorRed = 0xFFFA5151;
inline constexpr QRgb kErrorRedLight = 0xFFC33F3F;
inline QRgb errorRed() { return kErrorRed; }
inline QRgb errorInk() { return AppTheme::isDark() ? kErrorRed : kErrorRedLight; }
// Texts and marks on the busy layer's dark scrim, in both themes.
inline QRgb onScrim() { return 0xFFFFFFFF; }

// The compose page: a bar under the window's buttons, the editor with its
// counter, the pictures or the video, who can see it, the audience list and
// the error banner; while busy a layer with a ring and the status.
namespace Compose {
inline constexpr int kBarHeight = 80;
inline constexpr QMargins kBarPadding{8, 28, 16, 0};
inline constexpr TextEntry kTitle{16, 600, &AppTheme::textPrimary};
inline constexpr QMargins kBodyPadding{16, 16, 16, 16};
inline constexpr qreal kEditorText = 16;
inline constexpr qreal kEditorLines = 7 * 1.5; // the editor's least height, in lines
inline constexpr TextEntry kCounter{12, 400, &AppTheme::textSecondary};
inline constexpr int kCounterGap = 8;  // under the counter
inline constexpr int kSectionGap = 16; // above who can see it
inline constexpr QMargins kVisibilityPadding{0, 8, 0, 8};
inline constexpr int kVisibilityIcon = 18;
inline constexpr int kVisibilityChevron = 16;
inline constexpr TextEntry kVisibilityLabel{13, 400, &AppTheme::textPrimary};
inline constexpr TextEntry kVisibilityValue{13, 400, &AppTheme::textSecondary};
inline constexpr int kVisibilityMenuWidth = 200; // the menu opens this far left of the row's end
inline constexpr TextEntry kAudienceTitle{12, 400, &AppTheme::textSecondary};
inline constexpr int kAudienceTitleGap = 4;
inline constexpr qreal kAudienceRadius = 8;
inline constexpr int kAudienceMaxHeight = 160;
inline constexpr QMargins kAudiencePadding{12, 4, 12, 4};
inline constexpr qreal kAudienceText = 13;
inline constexpr int kBannerGap = 12; // above the banner
inline constexpr qreal kBannerRadius = 8;
inline constexpr QMargins kBannerPadding{12, 8, 12, 8};
inline constexpr int kBannerIcon = 16;
inline constexpr TextEntry kBannerText{12, 400, &errorInk};
inline constexpr QRgb kBusyScrim = qRgba(10, 10, 15, 179);
inline constexpr qreal kBusyRing = 31;
inline constexpr qreal kBusyRingWidth = 3;
inline constexpr qreal kBusyRingRise = 12; // the ring's centre above the layer's middle
inline constexpr int kBusyTextGap = 40; // the status under the ring
inline constexpr TextEntry kBusyText{12, 400, &onScrim};
} // namespace Compose

} // namespace MomentsStyle
