#pragma once

// The live feature's looks as data: sizes, margins, text looks and colour
// roles of the lobby (the create form, the meetings' pane, the join and
// password dialogs, the friends picker) and of what the rooms share. The
// rooms and the gifts have their own headers beside their pages
// (voice_room_style.h, video_room_style.h, gifts_style.h); the rooms' colours
// are the room tones (page_tones.h).

#include "app/ui/page_tones.h"
#include "app/ui/style_entries.h"

#include <QColor>

namespace LiveStyle {

// The create form: its dialog, the column and its sections.
inline constexpr QSize kCreateDialog{460, 580};
inline constexpr QMargins kFormMargins{20, 4, 20, 12};
inline constexpr int kFormSpacing = 8;
inline constexpr int kSectionGap = 6; // above each section's title
inline constexpr TextLook kSectionTitle{13, 600, &AppTheme::textSecondary};
inline constexpr TextLook kFieldLabel = TypeScale::kSubtitle.sized(12);
inline constexpr int kNameHeight = 36;
inline constexpr int kIntroHeight = 56;
inline constexpr TextLook kDurationValue{12, 600, &AppTheme::textButtonFg};
inline constexpr TextLook kDurationTick = TypeScale::kCaption.sized(11);
inline constexpr TextLook kSwitchTitle = TypeScale::kSubtitle.sized(13);
inline constexpr TextLook kSwitchHint = TypeScale::kCaption.sized(11);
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
inline constexpr AppTapArea::Style kTypeTile{
    .fill = &AppTheme::cardBg, .disabledOpacity = 0.5, .border = &AppTheme::cardBorder, .radius = 12};
inline constexpr AppTapArea::Style kTypeTileChosen{.fill = &chosenTileFill,
                                          .disabledOpacity = 0.5,
                                          .border = &AppTheme::accentBright,
                                          .borderWidth = 1.5,
                                          .radius = 12};
inline constexpr int kTilesSpacing = 10;
inline constexpr QSize kTileSize{190, 104};
inline constexpr qreal kTilePadding = 12;
inline constexpr qreal kTileIcon = 22;
inline constexpr qreal kTileTitleLeft = 42; // the title, right of the icon
inline constexpr TextLook kTileTitle = TypeScale::kTitle.sized(14);
inline constexpr qreal kTileDescriptionTop = 44;
inline constexpr TextLook kTileDescription = TypeScale::kCaption;
inline constexpr TextLook kTileBadge{10, 600, &AppTheme::accentGreen};
inline constexpr qreal kTileBadgeHeight = 18;
inline constexpr qreal kTileBadgeTop = 14;
inline constexpr qreal kTileBadgeInset = 10; // from the tile's right edge
inline constexpr qreal kTileBadgePadding = 12; // both sides together
inline constexpr qreal kTileBadgeTint = 0.16; // the badge's fill: its ink at this alpha

// The start line: a calendar icon, the start and a chevron on a field's look.
inline constexpr AppTapArea::Style kStartRow{
    .fill = &AppTheme::inputFill, .disabledOpacity = 0.5, .border = &AppTheme::inputBorder, .radius = 10};
inline constexpr int kStartRowHeight = 42;
inline constexpr qreal kStartRowIcon = 18;
inline constexpr TextLook kStartRowText = TypeScale::kBody;

// An invited friend's chip: the name and a remove mark on a tint of the accent.
inline QRgb chipTint()
{
    QColor tint = ThemeLook::color(&AppTheme::accentBright);
    tint.setAlphaF(0.12);
    return tint.rgba();
}
inline constexpr AppTapArea::Style kInviteeChip{.fill = &chipTint, .disabledOpacity = 0.5, .radius = -1};
inline constexpr int kChipHeight = 28;
inline constexpr qreal kChipPadding = 12; // left of the name
inline constexpr qreal kChipMark = 14;    // the remove mark's side
inline constexpr int kChipExtra = 40;     // the chip's width beyond its name
inline constexpr TextLook kChipText = TypeScale::kSubtitle.sized(12);
inline constexpr int kChipGap = 8;        // between chips and between rows

// The create form's duration: room for its longest text beyond the advance.
inline constexpr int kDurationSlack = 2;
inline constexpr int kSwitchTextSpacing = 2; // a switch's title and its hint

} // namespace LiveStyle

// The lobby: the meetings' pane with its cards and filter tabs, the join and
// password dialogs, the friends picker.
namespace LiveStyle::Lobby {

// The pane's header: the titles, then quick start, join, create and refresh.
inline constexpr QMargins kHeaderPadding{24, 20, 20, 12};
inline constexpr TextLook kTitle{20, 700};
inline constexpr TextLook kSubtitle = TypeScale::kBody.sized(12);
inline constexpr QSize kRefreshButton{36, 36};
// The list: the filter tabs over a grid of cards.
inline constexpr QMargins kListPadding{20, 12, 20, 0};
inline constexpr AppButton::Style kFilterTab{.foreground = &AppTheme::textSecondary, .radius = 16, .textSize = 13, .weight = 600};
inline constexpr AppButton::Style kFilterTabCurrent{
    .fill = &AppTheme::accent, .foreground = &RoomSheetTone::onAccent, .radius = 16, .textSize = 13, .weight = 600};
inline constexpr int kFilterTabPadding = 14;
inline constexpr int kFilterTabHeight = 32;
inline constexpr QMargins kGridPadding{0, 8, 0, 20};
inline constexpr int kGridSpacing = 14;
inline constexpr int kGridSides = 40;     // the list's padding, both sides together
inline constexpr int kGridMinWidth = 400; // the width columns are counted from at least
// A meeting's card: a cover with the type and status badges, then the title,
// the schedule and the host.
inline constexpr QSize kCardMinimum{200, 148};
inline constexpr int kCardMaxWidth = 340;
inline constexpr qreal kCardAspect = 1.35; // width / height
inline constexpr qreal kCardRadius = 14;
inline constexpr qreal kCoverShare = 0.42; // of the card's height
inline constexpr int kCoverShade = 130;     // the cover gradient's darker end (QColor::darker)
inline constexpr int kCardHoverLight = 97;  // the card hovered (QColor::lighter), light theme
inline constexpr int kCardHoverDark = 125;  // and dark theme
inline constexpr qreal kEndedLineAlpha = 0.6; // the lines of an ended meeting
inline constexpr TextLook kBadgeText = TypeScale::kTitle.sized(11);
inline constexpr qreal kBadgeHeight = 22;
inline constexpr qreal kBadgeInset = 10;     // from the cover's edges
inline constexpr qreal kBadgeIcon = 14;
inline constexpr qreal kBadgeIconInset = 6;
inline constexpr qreal kDeleteSide = 26;
inline constexpr qreal kDeleteInset = 8;
inline constexpr qreal kTextInset = 12;      // the texts from the card's sides
inline constexpr qreal kTextGap = 10;        // under the cover
inline constexpr TextLook kCardTitle = TypeScale::kTitle.sized(14);
inline constexpr qreal kCardTitleLine = 24;
inline constexpr TextLook kCardLine = TypeScale::kCaption;
inline constexpr qreal kCardLineHeight = 18;
inline constexpr qreal kCardLineIcon = 14;
inline constexpr qreal kScheduleLine = 22;
inline constexpr qreal kHostAvatar = 18;
// The join dialog: its hint, the number's label and field.
inline constexpr int kJoinDialogWidth = 400;
inline constexpr QMargins kJoinPadding{16, 4, 16, 8};
inline constexpr int kJoinSpacing = 8;
inline constexpr TextLook kJoinHint = TypeScale::kCaption.sized(13);
inline constexpr TextLook kJoinLabel = TypeScale::kSubtitle.sized(12);
// The room password dialog.
inline constexpr QMargins kPasswordPadding{24, 4, 24, 8};
// The friends picker: the search field over rows of avatar, name and mark.
inline constexpr QMargins kPickerPadding{16, 0, 16, 0};
inline constexpr int kPickerSpacing = 8;
inline constexpr int kPickerSearchHeight = 34;
inline constexpr int kPickerEmptyHeight = 120;
inline constexpr int kInviteeRowHeight = 52;
inline constexpr QMargins kInviteeRowPadding{12, 6, 12, 6};
inline constexpr int kInviteeRowSpacing = 10;
inline constexpr int kInviteeAvatar = 36;
inline constexpr TextLook kInviteeName = TypeScale::kSubtitle.sized(14);
inline constexpr int kInviteeMarkRoom = 28; // right of the name, for the mark
inline constexpr qreal kInviteeMark = 22;
inline constexpr qreal kInviteeMarkInset = 12; // from the row's right edge

} // namespace LiveStyle::Lobby

// What the rooms share: the minimized meeting's pill and the avatars.
namespace LiveStyle::Common {

// The pill: a shadowed capsule with the room's icon, the title over the
// live status, and hang up.
inline constexpr QMargins kPillPadding{52, 8, 8, 8};
inline constexpr int kPillSpacing = 10;
inline constexpr int kPillTextSpacing = 2;
inline constexpr TextLook kPillTitle = TypeScale::kTitle.sized(13);
inline constexpr int kPillTitleWidth = 180;
inline constexpr int kPillStatusSpacing = 6;
inline constexpr int kPillDot = 6;
inline constexpr TextLook kPillStatus = TypeScale::kCaption.sized(11);
inline constexpr int kPillHangup = 34;
inline constexpr int kPillHeight = 56;
inline constexpr qreal kPillShadow = 3;     // the shadow's rings around the capsule
inline constexpr qreal kPillIcon = 34;      // the icon's circle
inline constexpr qreal kPillIconInset = 8;
inline constexpr int kPillIconTint = 40; // the circle: the icon's colour at this alpha (of 255)
// An avatar without its picture: the name's initial at a share of its side.
inline constexpr qreal kAvatarInitialRatio = 0.42;
inline constexpr int kAvatarInitialWeight = 600;
inline constexpr qreal kAvatarIconRatio = 0.6;

} // namespace LiveStyle::Common
