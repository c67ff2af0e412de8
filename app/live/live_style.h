#pragma once

// The live feature's looks as data: sizes, margins, text looks and colour
// roles of the lobby's forms. The rooms' own colours are the room tones
// (page_tones.h).

#include "app/ui/style_entries.h"

#include <QColor>

namespace LiveStyle {

// The create form: its dialog, the column and its sections.
inline constexpr QSize kCreateDialog{460, 580};
inline constexpr QMargins kFormMargins{20, 4, 20, 12};
inline constexpr int kFormSpacing = 8;
inline constexpr int kSectionGap = 6; // above each section's title
inline constexpr TextEntry kSectionTitle{13, 600, &AppTheme::textSecondary};
inline constexpr TextEntry kFieldLabel{12, 500, &AppTheme::textPrimary};
inline constexpr int kNameHeight = 36;
inline constexpr int kIntroHeight = 56;
inline constexpr TextEntry kDurationValue{12, 600, &AppTheme::textButtonFg};
inline constexpr TextEntry kDurationTick{11, 400, &AppTheme::textSecondary};
inline constexpr TextEntry kSwitchTitle{13, 500, &AppTheme::textPrimary};
inline constexpr TextEntry kSwitchHint{11, 400, &AppTheme::textSecondary};
inline constexpr QMargins kInviteMargins{0, 6, 0, 0};
inline constexpr int kInviteSpacing = 8;
inline constexpr QSize kCreateButton{96, 38};
// The date, then the time of the start.
inline constexpr int kDatePickerWidth = 360;
inline constexpr int kTimePickerWidth = 300;
inline constexpr int kTimeFieldHeight = 40;
inline constexpr QMargins kTimeMargins{20, 8, 20, 8};

// A room type's tile: an icon, the title with an optional badge, the
// description; the chosen tile tinted with 10 % of the accent and outlined
// in it.
inline QRgb chosenTileFill()
{
    const QColor card = ThemeLook::color(&AppTheme::cardBg);
    const QColor accent = ThemeLook::color(&AppTheme::accentBright);
    const auto mix = [](int a, int b) { return int(a + (b - a) * 0.10 + 0.5); };
    return qRgb(mix(card.red(), accent.red()), mix(card.green(), accent.green()), mix(card.blue(), accent.blue()));
}
inline constexpr TapEntry kTypeTile{
    .fill = &AppTheme::cardBg, .disabledOpacity = 0.5, .border = &AppTheme::cardBorder, .radius = 12};
inline constexpr TapEntry kTypeTileChosen{.fill = &chosenTileFill,
                                          .disabledOpacity = 0.5,
                                          .border = &AppTheme::accentBright,
                                          .borderWidth = 1.5,
                                          .radius = 12};
inline constexpr int kTilesSpacing = 10;
inline constexpr QSize kTileSize{190, 104};
inline constexpr qreal kTilePadding = 12;
inline constexpr qreal kTileIcon = 22;
inline constexpr qreal kTileTitleLeft = 42; // the title, right of the icon
inline constexpr TextEntry kTileTitle{14, 600, &AppTheme::textPrimary};
inline constexpr qreal kTileDescriptionTop = 44;
inline constexpr TextEntry kTileDescription{12, 400, &AppTheme::textSecondary};
inline constexpr TextEntry kTileBadge{10, 600, &AppTheme::accentGreen};
inline constexpr qreal kTileBadgeHeight = 18;
inline constexpr qreal kTileBadgeTop = 14;
inline constexpr qreal kTileBadgeInset = 10; // from the tile's right edge
inline constexpr qreal kTileBadgePadding = 12; // both sides together
inline constexpr qreal kTileBadgeTint = 0.16; // the badge's fill: its ink at this alpha

// The start line: a calendar icon, the start and a chevron on a field's look.
inline constexpr TapEntry kStartRow{
    .fill = &AppTheme::inputFill, .disabledOpacity = 0.5, .border = &AppTheme::inputBorder, .radius = 10};
inline constexpr int kStartRowHeight = 42;
inline constexpr qreal kStartRowIcon = 18;
inline constexpr TextEntry kStartRowText{13, 400, &AppTheme::textPrimary};

// An invited friend's chip: the name and a remove mark on a tint of the accent.
inline QRgb chipTint()
{
    QColor tint = ThemeLook::color(&AppTheme::accentBright);
    tint.setAlphaF(0.12);
    return tint.rgba();
}
inline constexpr TapEntry kInviteeChip{.fill = &chipTint, .disabledOpacity = 0.5, .radius = -1};
inline constexpr int kChipHeight = 28;
inline constexpr qreal kChipPadding = 12; // left of the name
inline constexpr qreal kChipMark = 14;    // the remove mark's side
inline constexpr int kChipExtra = 40;     // the chip's width beyond its name
inline constexpr TextEntry kChipText{12, 500, &AppTheme::textPrimary};
inline constexpr int kChipGap = 8;        // between chips and between rows

} // namespace LiveStyle
