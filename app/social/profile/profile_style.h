#pragma once

// The profile pages' looks as data: sizes, margins, text looks and colour
// roles (palette roles, app/core/theme, except where the design has its own).

#include "app/ui/style_entries.h"

namespace ProfileStyle {

// A text of the field dialogs (remark, nickname, signature) and the crop.
namespace Dialogs {
inline constexpr QMargins kPadding{24, 0, 24, 8};
inline constexpr int kFieldSpacing = 16;
inline constexpr int kCropSpacing = 12;
inline constexpr TextLook kCropError = TypeScale::kCaption.sized(13);
inline constexpr int kCropErrorHeight = 280; // as high as the crop area
inline constexpr TextLook kCropHint = TypeScale::kCaption;
inline constexpr int kFieldLabelSpacing = 6;
inline constexpr TextLook kFieldLabel = TypeScale::kTitle.sized(12);
} // namespace Dialogs

// Adding a friend: the search, then the user found (or why not) and the
// greeting to send.
namespace AddFriend {
inline constexpr QMargins kPadding{20, 0, 20, 20};
inline constexpr int kSpacing = 16;
inline constexpr int kSearchSpacing = 8;
inline constexpr int kResultSpacing = 12;
inline constexpr int kNotFoundHeight = 160;
inline constexpr QMargins kCardPadding{16, 14, 16, 14};
inline constexpr int kCardSpacing = 12;
inline constexpr int kAvatar = 48;
inline constexpr int kTextSpacing = 4;
inline constexpr TextLook kName = TypeScale::kSubtitle;
inline constexpr TextLook kAccount = TypeScale::kCaption;
inline constexpr TextLook kNote = TypeScale::kCaption.sized(13);
} // namespace AddFriend

// A friend's profile in the contacts page: avatar, names and account over
// the friend's info, moments, more info, mute and the quick actions.
namespace Detail {
inline constexpr int kDragHeight = 28;
inline constexpr QMargins kPadding{56, 28, 48, 40};
inline constexpr int kHeaderSpacing = 16;
inline constexpr int kAvatar = 64;
inline constexpr TextLook kName = TypeScale::kTitle;
inline constexpr int kNicknameGap = 4;
inline constexpr int kAccountGap = 2;
inline constexpr TextLook kSubtitle = TypeScale::kCaption;
inline constexpr int kMoreIcon = 22;
inline constexpr int kFirstSectionGap = 28; // above the first rule
inline constexpr int kSectionGap = 16;      // above the other rules
inline constexpr int kSectionTitleGap = 20; // under a rule
inline constexpr TextLook kSectionTitle = TypeScale::kCaption;
inline constexpr int kSectionBodyGap = 8;
inline constexpr int kMomentsGap = 10; // under the moments' title
inline constexpr int kThumbSpacing = 8;
inline constexpr int kThumb = 52;
inline constexpr qreal kThumbRadius = 4;
inline constexpr TextLook kMomentsEmpty = TypeScale::kCaption.sized(13);
inline constexpr QMargins kFieldPadding{0, 6, 0, 6};
inline constexpr int kFieldSpacing = 8;
inline constexpr TextLook kFieldLabel = TypeScale::kCaption.sized(13);
inline constexpr int kFieldLabelWidth = 64; // at least
inline constexpr TextLook kFieldValue{13, 400, &AppTheme::textPrimary, 1.35};
inline constexpr QMargins kMutePadding{0, 8, 0, 8};
inline constexpr TextLook kMute = TypeScale::kBody;
inline constexpr int kQuickGap = 36; // above the quick actions
inline constexpr int kQuickWidth = 88;
inline constexpr int kQuickIcon = 22;
inline constexpr int kQuickLabelGap = 6;
inline constexpr int kQuickLabelHeight = 20;
inline constexpr TextLook kQuickLabel = TypeScale::kCaption;
inline constexpr QMargins kPrivacyPadding{8, 0, 8, 8};
inline constexpr QMargins kRelationPadding{16, 10, 16, 10};
inline constexpr TextLook kRelation = TypeScale::kSubtitle;
inline constexpr int kMenuLeft = 176; // the menu's left edge from the window's right
inline constexpr int kMenuTop = 72;
} // namespace Detail

// A friend's card: the avatar, name, account, nickname and signature, the
// round actions, the rows (account, remark, moments) and the switches.
namespace Card {
inline constexpr QMargins kIdentityPadding{32, 16, 32, 4};
inline constexpr int kAvatar = 88;
inline constexpr int kNameGap = 12;
inline constexpr TextLook kName{20, 600, &AppTheme::textPrimary, 0, -0.2};
inline constexpr int kLineGap = 4;
inline constexpr int kAccountSpacing = 4;
inline constexpr TextLook kAccount = TypeScale::kCaption.sized(13);
inline constexpr int kCopyIcon = 12;
inline constexpr TextLook kSubtitle = TypeScale::kCaption;
inline constexpr int kSignatureGap = 6;
inline constexpr QMargins kActionsPadding{32, 20, 32, 8};
inline constexpr int kActionsGap = 16; // under the actions
inline constexpr int kRowsGap = 12;    // under the rows
inline constexpr int kChevron = 16;
// The moments' pictures in their row, as many as fit.
inline constexpr int kThumb = 40;
inline constexpr int kThumbSpacing = 4;
inline constexpr qreal kThumbRadius = 4;
inline constexpr TextLook kMomentsEmpty = TypeScale::kCaption;
// The row around them: its padding, the label's gap, the chevron's room.
inline constexpr int kRowLeft = 16;
inline constexpr int kRowRight = 12;
inline constexpr int kRowLabelGap = 12;
inline constexpr int kRowChevronRoom = 2 + 16;
} // namespace Card

// The user's own profile: the avatar, name, account and mail, the rows and
// the moments' settings.
namespace Mine {
inline constexpr QMargins kHeaderPadding{32, 16, 32, 8};
inline constexpr int kNameGap = 12;
inline constexpr TextLook kName{20, 600, &AppTheme::textPrimary, 0, -0.2};
inline constexpr TextLook kAccount = TypeScale::kBody;
inline constexpr QMargins kAccountPadding{0, 4, 0, 0};
inline constexpr int kLineGap = 4;
inline constexpr TextLook kMail = TypeScale::kCaption;
inline constexpr int kHeaderGap = 16; // under the header
inline constexpr int kRowsGap = 12;   // under the rows
inline constexpr int kChevron = 16;
inline constexpr TextLook kSection = TypeScale::kCaption.weighted(500);
inline constexpr QMargins kSectionPadding{16, 12, 16, 4};
inline constexpr QMargins kLoadingPadding{20, 20, 20, 20};
inline constexpr int kSpinner = 18;
// The avatar with its badge: green, ringed in the panel's colour, a camera
// or the spinner while the new picture goes up.
inline constexpr int kAvatar = 88;
inline constexpr int kAvatarBadge = 24;
inline constexpr int kBadgeRing = 2;
inline constexpr QRgb kBadgeGreen = 0xFF07C160;
inline constexpr int kBadgeIcon = 13;
inline constexpr int kBadgeSpinner = 11;
inline constexpr qreal kBadgeSpinnerStroke = 1.5;
// A settings option: its text, the tick when chosen.
inline constexpr TextLook kOption = TypeScale::kBody;
} // namespace Mine

// The friend requests: a tile per request (avatar with the new dot, name,
// "wants to add you", the message; the time over accept and reject).
namespace Requests {
inline constexpr QMargins kPadding{20, 0, 20, 16};
inline constexpr QMargins kListPadding{0, 4, 0, 4};
inline constexpr QMargins kTilePadding{16, 12, 16, 12};
inline constexpr int kTileSpacing = 12;
inline constexpr int kAvatar = 44;
inline constexpr int kNewDot = 8;
inline constexpr QRgb kNewDotRed = 0xFFFA5151;
inline constexpr int kTextSpacing = 2;
inline constexpr int kSkeletonSpacing = 8;
inline constexpr TextLook kName = TypeScale::kSubtitle;
inline constexpr TextLook kText = TypeScale::kCaption;
inline constexpr int kMessageGap = 4;
inline constexpr int kSideSpacing = 6;
inline constexpr TextLook kTime = TypeScale::kCaption.in(&AppTheme::textPreview);
inline constexpr int kButtonSpacing = 8;
inline constexpr int kButtonHeight = 28;
inline constexpr int kAcceptPadding = 12;
inline constexpr int kRejectPadding = 8;
inline constexpr qreal kButtonText = 13;
} // namespace Requests

// The live dot on a friend's avatar.
inline constexpr int kLiveDot = 14;

} // namespace ProfileStyle
