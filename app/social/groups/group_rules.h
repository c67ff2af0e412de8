#pragma once

// The rules of the group screens that depend on nothing but their inputs:
// roles, who may be removed, the member grid's layout, the feedback of a
// management reply, labels and the invite candidates.

#include "app/core/models/friend_entity.h"
#include "app/im/api/api_records.h"

#include <QList>
#include <QString>

#include <optional>

namespace GroupRules {

// The management replies: "1" done, "2" not the owner, "3" not a member.
inline constexpr auto kDone = "1";
inline constexpr int kAlarmTypeGroup = 9;
inline constexpr int kMemberPageSize = 20;
inline constexpr int kAdminPageSize = 200;
inline constexpr int kSearchPageSize = 50;
inline constexpr int kSearchCap = 200;
inline constexpr int kAdminSearchDebounceMs = 280;
inline constexpr int kNameMaxLength = 30;
inline constexpr int kNoticeMaxLength = 500;

struct Roles
{
    bool owner = false;
    bool manager = false;
};

// Owner: the signed-in uid is not empty and is the owner uid of the details;
// manager: the owner or an admin by the details. No details: a plain member.
Roles rolesOf(const std::optional<GroupInfo> &info, const QString &myUid);

// The alias in the group when set, else the nickname.
QString displayName(const GroupMemberInfo &member);

// The name a member goes by in the grid: a remark the user gave the member
// as a friend, else the alias in the group, else the friend's nickname as
// the roster has it now, else the nickname the member list carried. The
// member list names a member as the server knew them at the last load; the
// friends list follows remarks and renames.
QString shownName(const GroupMemberInfo &member, const QList<FriendEntity> &friends);

// Whether a member cell carries the remove badge: only in remove mode, never
// on the user or the owner, and an admin's only when the user is the owner.
bool isRemovable(const GroupMemberInfo &member, bool editMode, const Roles &roles, const QString &myUid,
                 const QString &ownerUid);

// Why a removal does not start.
enum class RemoveCheck { Allowed, Silent, CannotRemoveAdmin, CannotRemoveSelf };
RemoveCheck removeCheck(const GroupMemberInfo &member, const Roles &roles, bool busy, const QString &myUid,
                        const QString &ownerUid);

// The member grid at `width`: w / 68 columns, at least 4 and at most 8, cells
// with 12 between them, avatars of 0.72 of a cell within 40..52.
struct GridLayout
{
    int columns = 4;
    double cellWidth = 0;
    double avatarSize = 40;
};
GridLayout gridLayout(double width);

// The snack bar and outcome of a management reply (none: the request failed).
struct Feedback
{
    bool ok = false;
    QString text;
};
Feedback feedbackFor(const std::optional<QString> &result, const QString &successText,
                     const QString &notOwnerTip = {}, const QString &notMemberTip = {});

// The auto-clear row's value: "Off", "3 days", "1 week", "1 month" or the days.
QString autoClearLabel(int days);
// The auto-clear periods offered, in order.
QList<int> autoClearPeriods();

// The header's name: the details' name when set, else the caller's.
QString headerName(const std::optional<GroupInfo> &info, const QString &groupName);
// The member count: the loaded total when known, else the details' count, else "".
QString countText(int total, const std::optional<GroupInfo> &info);
// The operator nickname of management requests: the alias in the group, else
// the user's nickname, else "".
QString myNicknameInGroup(const std::optional<GroupInfo> &info, const QString &myNickname);

// The text of `key` with "{name}" or "{n}" filled in.
QString withName(const QString &key, const QString &name);
QString withCount(const QString &key, int n);

// Friends not among the loaded member rows, in roster order.
QList<FriendEntity> inviteCandidates(const QList<FriendEntity> &friends, const QList<GroupMemberInfo> &members);
// The rows of `members` other than the user's.
QList<GroupMemberInfo> othersThan(const QList<GroupMemberInfo> &members, const QString &myUid);

} // namespace GroupRules
