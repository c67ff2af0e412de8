/*
 * Builds each text style afresh on every call, taking its colour from the palette in force, so a
 * style kept across a theme change still holds the earlier colour.
 */
#include "app/core/theme/app_text_styles.h"

#include "app/core/theme/app_theme.h"

namespace {

constexpr int kNormal = 400;

} // namespace

TextStyle AppTextStyles::title()
{
    return {16, 600, AppTheme::textPrimary()};
}

TextStyle AppTextStyles::subtitle()
{
    return {15, 500, AppTheme::textPrimary()};
}

TextStyle AppTextStyles::body()
{
    return {13, kNormal, AppTheme::textPrimary()};
}

TextStyle AppTextStyles::caption()
{
    return {12, kNormal, AppTheme::textSecondary()};
}

TextStyle AppTextStyles::preview()
{
    return {13, kNormal, AppTheme::textPreview()};
}

TextStyle AppTextStyles::bubble()
{
    return {14, kNormal, AppTheme::textPrimary(), 1.35};
}
