#pragma once

// The shell's pages' looks as data: sizes, margins, text looks and colour
// roles (palette roles, app/core/theme).

#include "app/ui/style_entries.h"

namespace ShellStyle {

// The settings page: a centred column of sections under a brand header.
namespace Settings {
inline constexpr int kDragStrip = 28;
inline constexpr int kColumnMaxWidth = 560;
inline constexpr QMargins kColumnPadding{24, 12, 24, 32};
inline constexpr int kSectionSpacing = 24;
// The brand header: the logo, the product's names and the version pill.
inline constexpr QMargins kHeaderPadding{16, 16, 16, 16};
inline constexpr int kHeaderSpacing = 12;
inline constexpr int kLogo = 52;
inline constexpr qreal kLogoRadius = 8;
inline constexpr TextEntry kLogoText{18, 700, nullptr, 0, -0.3}; // white on the accent
inline constexpr TextEntry kProductName{18, 600, &AppTheme::textPrimary};
inline constexpr TextEntry kProductLine{12, 400, &AppTheme::textSecondary};
inline constexpr QMargins kHeaderPillPadding{8, 4, 8, 4};
inline constexpr TextEntry kHeaderVersion{12, 600, &AppTheme::textSecondary, 0, 0.2};
// The font size's preview card.
inline constexpr int kFontSpacing = 12;
inline constexpr QMargins kPreviewPadding{16, 12, 16, 12};
inline constexpr TextEntry kPreviewText{13, 400, &AppTheme::textPrimary, 1.45};
// Storage: clearing the chat records.
inline constexpr TextEntry kRowTitle{13, 600, &AppTheme::textPrimary};
inline constexpr TextEntry kRowHint{12, 400, &AppTheme::textSecondary, 1.4};
inline constexpr int kTitleGap = 4;    // between a title and its hint
inline constexpr int kActionGap = 12;  // above a section's button
// About: the version row, a divider and the copyright.
inline constexpr TextEntry kVersionLabel{13, 400, &AppTheme::textPrimary};
inline constexpr QMargins kVersionPillPadding{8, 3, 8, 3};
inline constexpr TextEntry kVersion{12, 600, &AppTheme::textSecondary};
inline constexpr int kAboutGap = 8;
inline constexpr TextEntry kCopyright{12, 400, &AppTheme::textPreview, 1.4};
} // namespace Settings

} // namespace ShellStyle
