#pragma once

// The settings page's looks as data (see shell_style.h): its column and
// sections, the choice cards, the brand header, the account's referral
// section and its dialog.

#include "app/shell/shell_style.h"

namespace ShellStyle::Settings {

// The page: a centred column of sections under a brand header.
inline constexpr int kDragStrip = 28;
inline constexpr int kColumnMaxWidth = 560;
inline constexpr QMargins kColumnPadding{24, 12, 24, 32};
inline constexpr int kSectionSpacing = 24;
// The brand header: the logo, the product's names and the version pill.
inline constexpr QMargins kHeaderPadding{16, 16, 16, 16};
inline constexpr int kHeaderSpacing = 12;
inline constexpr int kLogo = 52;
inline constexpr qreal kLogoRadius = 8;
inline constexpr TextLook kLogoText{18, 700, nullptr, 0, -0.3}; // white on the accent
inline constexpr TextLook kProductName = TypeScale::kTitle.sized(18);
inline constexpr TextLook kProductLine = TypeScale::kCaption;
inline constexpr int kNamesSpacing = 2;
inline constexpr QMargins kHeaderPillPadding{8, 4, 8, 4};
inline constexpr TextLook kHeaderVersion{12, 600, &AppTheme::textSecondary, 0, 0.2};
// A row of choice cards (theme, font size, language).
inline constexpr int kChoiceSpacing = 8;
inline constexpr TextLook kChoiceLabel = TypeScale::kBody.sized(12);
inline constexpr int kChoiceLabelSelectedWeight = 600;
// The theme's cards: a preview of the theme, its icon and its name.
inline constexpr qreal kThemePreview = 44;
inline constexpr qreal kThemeIconGap = 8;
inline constexpr qreal kThemeIcon = 16;
inline constexpr qreal kThemeLabelGap = 4;
// The font size's cards: "Aa" in the size the scale gives, its name under it.
inline constexpr qreal kFaceSize = 14;          // at the smallest scale
inline constexpr qreal kFaceSizePerScale = 20;  // more per unit of scale above it
inline constexpr int kFaceWeight = 600;
inline constexpr qreal kFaceLabelGap = 8;
inline constexpr int kFontCardMinHeight = 40;
inline constexpr int kFontSpacing = 12; // above the preview card
inline constexpr qreal kPreviewCardRadius = 8;
inline constexpr QMargins kPreviewPadding{16, 12, 16, 12};
inline constexpr TextLook kPreviewText{13, 400, &AppTheme::textPrimary, 1.45};
// The language's cards: the language's mark in a square, then its name.
inline constexpr int kLanguageHeight = 28;
inline constexpr qreal kLanguageMark = 28;
inline constexpr qreal kLanguageMarkRadius = 4;
inline constexpr qreal kLanguageMarkTint = 0.16; // of the accent, when chosen
inline constexpr TextLook kLanguageMarkText{12, 700};
inline constexpr qreal kLanguageMarkGap = 8;
inline constexpr TextLook kLanguageName = TypeScale::kBody;
inline constexpr qreal kLanguageNameSlack = 2;
// Storage: clearing the chat records.
inline constexpr TextLook kRowTitle = TypeScale::kTitle.sized(13);
inline constexpr TextLook kRowHint{12, 400, &AppTheme::textSecondary, 1.4};
inline constexpr int kTitleGap = 4;    // between a title and its hint
inline constexpr int kActionGap = 12;  // above a section's button
inline constexpr QRgb kClearInk = 0xFFFA5151;
inline constexpr QRgb kClearInkLight = 0xFFD83B3B; // 4.5:1 on the light page
inline constexpr int kClearIcon = 16;
inline constexpr int kClearWeight = 600;
inline constexpr int kTextButtonPadding = 8;
// About: the version row, a divider and the copyright.
inline constexpr TextLook kVersionLabel = TypeScale::kBody;
inline constexpr QMargins kVersionPillPadding{8, 3, 8, 3};
inline constexpr TextLook kVersion = TypeScale::kCaption.weighted(600);
inline constexpr int kAboutGap = 8;
inline constexpr TextLook kCopyright{12, 400, &AppTheme::textPreview, 1.4};

// A section: a heading (its icon and title) over a card holding its rows.
inline constexpr QMargins kHeadingPadding{4, 0, 0, 8};
inline constexpr int kHeadingSpacing = 4;
inline constexpr int kHeadingIcon = 14;
inline constexpr TextLook kHeading{12, 600, &AppTheme::textSecondary, 0, 0.4};
inline constexpr QMargins kSectionPadding{12, 12, 12, 12};

// A choice card: the accent's tint and a stronger accent border when chosen,
// the hover colour under the pointer; its content inside a padding.
inline constexpr int kChoiceMinWidth = 120;
inline constexpr qreal kChoiceRadius = 8;
inline constexpr QMarginsF kChoicePadding{8, 12, 8, 12};
inline constexpr qreal kChoiceTint = 0.10;
inline constexpr qreal kChoiceBorder = 1;
inline constexpr qreal kChoiceChosenBorder = 1.4;
// A theme's preview: a pane of its page colour with an accent bar and two lines.
inline constexpr qreal kPreviewRadius = 4;
inline constexpr qreal kPreviewInset = 6;
inline constexpr QSizeF kPreviewBar{18, 3};
inline constexpr qreal kPreviewLine = 6; // high, and the gap under the bar
inline constexpr qreal kPreviewLineGap = 4;
inline constexpr qreal kPreviewShortLine = 28;
inline constexpr qreal kPreviewShortAlpha = 0.7;
struct ThemePreview
{
    QRgb accent, line, background;
};
inline constexpr ThemePreview kLightPreview{0xFF007AFF, 0xFFE4E4E8, 0xFFF7F7F8};
inline constexpr ThemePreview kDarkPreview{0xFF7C3AED, 0xFF2A2A36, 0xFF16161F};

// The account's referral section: the own code with "Copy", then binding a referrer.
inline constexpr int kReferralRing = 20;
inline constexpr int kReferralTextsSpacing = 2;
inline constexpr TextLook kReferralLabel = TypeScale::kBody;
inline constexpr TextLook kReferralCode{12, 600, &AppTheme::textSecondary, 0, 0.6};
inline constexpr int kReferralGap = 12; // under the own code
inline constexpr TextLook kReferrerState = TypeScale::kCaption;
inline constexpr int kReferralHintGap = 8;
inline constexpr TextLook kReferralHint{12, 400, &AppTheme::textPreview, 1.4};
// The referrer-code dialog over a scrim, its width kept between two bounds.
inline constexpr QRgb kDialogScrim = 0x8A000000;
inline constexpr int kDialogMargin = 40; // on each side of the window, at least
inline constexpr int kDialogMinWidth = 320;
inline constexpr int kDialogMaxWidth = 400;
inline constexpr QMargins kDialogPadding{24, 20, 24, 16};
inline constexpr int kDialogSpacing = 12;
inline constexpr TextLook kDialogTitle = TypeScale::kTitle;
inline constexpr TextLook kDialogHint{13, 400, &AppTheme::textSecondary, 1.45};
inline constexpr int kDialogFieldHeight = 40;

} // namespace ShellStyle::Settings
