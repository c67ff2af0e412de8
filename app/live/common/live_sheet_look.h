#pragma once

// Colours of the room sheets (gift sheet, audience panel, seat dialog). The
// sheets follow the theme: neutral colours are palette tokens, the accents
// the design names (gold, rank medals) have one value per brightness so that
// their texts stay legible on light and dark dialogs.

#include "app/ui/theme_look.h"

namespace LiveSheetLook {
// Premium gifts, the receivers' ranking, the host tag.
inline ColorRef gold() { return lightDark(0xFF9A6700, 0xFFFFB020); }
// Danger entries (removing a speaker).
inline ColorRef danger() { return lightDark(0xFFD92D2D, 0xFFFA5151); }
// The fill and number of the rank badges 1, 2 and 3.
inline ColorRef rankFill(int rank)
{
    switch (rank) {
    case 1: return fixedColor(0xFFF5B301);
    case 2: return fixedColor(0xFFC3CAD5);
    case 3: return fixedColor(0xFFE0A072);
    default: return &AppTheme::searchFieldBg;
    }
}
inline ColorRef rankText(int rank)
{
    return rank >= 1 && rank <= 3 ? fixedColor(0xFF2B1D05) : ColorRef(&AppTheme::textSecondary);
}
} // namespace LiveSheetLook
