#pragma once

// The group pages' looks as data: sizes, margins, text looks and colour
// roles (palette roles, app/core/theme, except where the design has its own).

#include "app/core/theme/app_palette.h"
#include "app/ui/style_entries.h"

namespace GroupsStyle {

// The group's panel: its header (avatar, name, owner badge, id), the
// members' grid, the section labels and rows, a former member's note.
namespace Panel {
inline constexpr int kTopGap = 24; // above the header, unless in a dialog
inline constexpr int kBottomGap = 28;
inline constexpr TextLook kLeftNote = TypeScale::kCaption.sized(13);
inline constexpr QMargins kLeftNotePadding{24, 16, 24, 16};
inline constexpr QMargins kHeaderPadding{16, 8, 16, 12};
inline constexpr int kHeaderSpacing = 14;
inline constexpr int kHeaderAvatar = 64;
inline constexpr int kHeaderLineSpacing = 6;
inline constexpr int kNameSpacing = 8; // the name and the owner badge
inline constexpr TextLook kName = TypeScale::kTitle;
// The owner badge's green: deep enough in the light theme for 4.5:1 on white.
inline constexpr QRgb kOwnerGreenLight = 0xFF1F7A36;
inline QRgb ownerGreen() { return AppTheme::isDark() ? AppPalette::dark().accentGreen : kOwnerGreenLight; }
inline constexpr TextLook kOwnerBadge{11, 500, &ownerGreen};
inline constexpr TextLook kId = TypeScale::kCaption;
inline constexpr QMargins kActionPadding{16, 0, 16, 8};
inline constexpr int kActionIcon = 16;
inline constexpr TextLook kSection = TypeScale::kCaption.weighted(500);
inline constexpr QMargins kSectionPadding{16, 10, 16, 4};
inline constexpr int kChevron = 16;
inline constexpr int kHairlineRoom = 17; // the rule's height with the room around it
// The members: a cell's remove badge, the loading ring, "no members".
inline constexpr int kRemoveBadge = 18;
inline constexpr int kMembersLoading = 48;
inline constexpr int kMembersSpinner = 22;
inline constexpr TextLook kNoMembers = TypeScale::kCaption;
// A member's cell: the avatar, the name under it, the role under the name.
inline constexpr int kMemberAvatar = 40;
inline constexpr int kMemberNameGap = 4; // under the avatar
inline constexpr int kMemberNameHeight = 18;
inline constexpr int kMemberRoleHeight = 14;
inline constexpr qreal kMemberName = 12;
inline constexpr qreal kMemberRole = 10;
inline constexpr int kMembersGap = 12;     // between the cells
inline constexpr int kMembersPadding = 16; // left and right
inline constexpr QRgb kRemoveRed = 0xFFFA5151;
} // namespace Panel

// The dialogs: a text prompt, inviting friends, picking the new owner, the
// auto-clear period, switching admins.
namespace Dialogs {
inline constexpr QMargins kPromptPadding{24, 0, 24, 8};
inline constexpr int kPromptText = 14;
inline constexpr TextLook kRowName = TypeScale::kBody;
inline constexpr TextLook kInviteCount = TypeScale::kCaption;
inline constexpr QMargins kInviteCountPadding{20, 0, 20, 8};
inline constexpr QMargins kInviteRowPadding{20, 6, 20, 6};
inline constexpr int kRowSpacing = 12; // the avatar and the name
inline constexpr QMargins kOwnerRowPadding{16, 8, 16, 8};
inline constexpr QMargins kPeriodsPadding{0, 0, 0, 12};
inline constexpr QMargins kPeriodPadding{24, 12, 24, 12};
inline constexpr TextLook kPeriod = TypeScale::kBody.sized(14);
// Switching admins: the search over the members with their switches.
inline constexpr QSize kAdmins{360, 420};
inline constexpr int kAdminsSpacing = 8;
inline constexpr int kAdminsSearch = 34;
inline constexpr TextLook kAdminsEmpty = TypeScale::kCaption.sized(13);
inline constexpr QMargins kAdminRowPadding{4, 6, 4, 6};
inline constexpr int kAdminAvatar = 32;
inline constexpr QMargins kAdminsPadding{20, 0, 20, 0};
} // namespace Dialogs

// What the group shared: the notice, the tabs, the pictures and videos, the
// files and DApps.
namespace Share {
inline constexpr QMargins kNoticePadding{16, 12, 16, 8};
inline constexpr int kNoticeSpacing = 4;
inline constexpr TextLook kNoticeTitle = TypeScale::kCaption;
inline constexpr TextLook kNotice = TypeScale::kBody;
inline constexpr QMargins kTabsPadding{8, 0, 8, 0};
inline constexpr TextLook kLoadFailed = TypeScale::kCaption.sized(13);
inline constexpr QMargins kListPadding{0, 8, 0, 8};
inline constexpr int kTileImage = 100; // the size the pictures are fetched at
inline constexpr qreal kTileRadius = 4;
inline constexpr QMargins kRowPadding{16, 10, 16, 10};
inline constexpr int kRowSpacing = 16;
inline constexpr int kRowIcon = 40;
inline constexpr qreal kRowIconRadius = 8;
inline constexpr int kRowGlyph = 20;
inline constexpr int kRowTextSpacing = 2;
// A file or DApp row: the list's hover fill, a hairline under it from the
// texts on.
inline constexpr AppTapArea::Style kRow = KitLooks::kListRow;
inline constexpr int kRowSeparatorLeft = kRowPadding.left() + kRowIcon + kRowSpacing;
inline constexpr TextLook kRowTitle = TypeScale::kBody.sized(14);
inline constexpr TextLook kRowSubtitle = TypeScale::kCaption;
inline constexpr int kLoading = 120;
inline constexpr int kSpinner = 26;
} // namespace Share

} // namespace GroupsStyle
