/*
 * Decides roles, names, removals, grid measures and texts for the group screens from the arguments
 * alone. Nothing is stored between calls, so the same input gives the same answer, apart from the
 * wording AppStrings supplies. Missing details and unset optional fields are read as empty
 * strings, which then fall through to the next best value.
 */
#include "app/social/groups/group_rules.h"

#include "app/core/l10n/app_strings.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace GroupRules {

Roles rolesOf(const std::optional<GroupInfo> &info, const QString &myUid)
{
    Roles roles;
    if (!info)
        return roles;
    // Without the test for an empty uid, a signed-out user and details lacking an owner uid would
    // both read as "" and match, making that user the owner.
    roles.owner = !myUid.isEmpty() && info->gOwnerUserUid.value_or(QString()) == myUid;
    roles.manager = roles.owner || info->myIsAdmin;
    return roles;
}

QString displayName(const GroupMemberInfo &member)
{
    const QString alias = member.nicknameInGroup.value_or(QString());
    return alias.isEmpty() ? member.nickname : alias;
}

QString shownName(const GroupMemberInfo &member, const QList<FriendEntity> &friends)
{
    const auto it = std::find_if(friends.cbegin(), friends.cend(),
                                 [&member](const FriendEntity &f) { return f.userUid == member.userUid; });
    if (it != friends.cend()) {
        const QString remark = it->remark.value_or(QString());
        // A remark equal to the friend's nickname says nothing new, so it does not outrank the
        // alias. With nickname "Ann" and alias "Coach", the remark "Ann" gives "Coach" while the
        // remark "Sis" gives "Sis".
        if (!remark.isEmpty() && remark != it->nickname)
            return remark;
    }
    const QString alias = member.nicknameInGroup.value_or(QString());
    if (!alias.isEmpty())
        return alias;
    if (it != friends.cend() && !it->nickname.isEmpty())
        return it->nickname;
    return member.nickname;
}

// Decides only whether the badge is drawn; removeCheck() decides again when a removal is about to
// start, and that is where the manager role and a running request count.
bool isRemovable(const GroupMemberInfo &member, bool editMode, const Roles &roles, const QString &myUid,
                 const QString &ownerUid)
{
    if (!editMode || member.userUid == myUid || member.userUid == ownerUid)
        return false;
    return roles.owner || !member.isAdmin;
}

// The order of the tests picks the message. An admin who is not the owner gets CannotRemoveAdmin
// for a row flagged as admin, even their own, while the owner's own row passes that test and ends
// at CannotRemoveSelf.
RemoveCheck removeCheck(const GroupMemberInfo &member, const Roles &roles, bool busy, const QString &myUid,
                        const QString &ownerUid)
{
    if (!roles.manager || busy)
        return RemoveCheck::Silent;
    if (!roles.owner && (member.isAdmin || member.userUid == ownerUid))
        return RemoveCheck::CannotRemoveAdmin;
    if (member.userUid == myUid)
        return RemoveCheck::CannotRemoveSelf;
    return RemoveCheck::Allowed;
}

GridLayout gridLayout(double width)
{
    GridLayout g;
    // A width of 400 gives 5.88, so 5 columns, cells of (400 - 48) / 5 = 70.4 and avatars of about
    // 50.7. A width of 200 would give 2 but is held at 4, with cells of 41 and avatars raised from
    // 29.5 to 40. From 544 on it stays at 8 columns.
    g.columns = std::clamp(int(std::floor(width / 68.0)), 4, 8);
    g.cellWidth = (width - (g.columns - 1) * 12.0) / g.columns;
    g.avatarSize = std::clamp(g.cellWidth * 0.72, 40.0, 52.0);
    return g;
}

// An absent result means that no reply came, which differs from a reply with a refusing code. Only
// "1" is ok; an empty tip selects the general text, and an unlisted code such as "7" is put into
// the failure message.
Feedback feedbackFor(const std::optional<QString> &result, const QString &successText, const QString &notOwnerTip,
                     const QString &notMemberTip)
{
    if (!result)
        return {false, AppStrings::s(QStringLiteral("group.networkError"))};
    if (*result == QLatin1String(kDone))
        return {true, successText};
    if (*result == QLatin1String("2"))
        return {false, notOwnerTip.isEmpty() ? AppStrings::s(QStringLiteral("group.ownerOnly")) : notOwnerTip};
    if (*result == QLatin1String("3"))
        return {false, notMemberTip.isEmpty() ? AppStrings::s(QStringLiteral("group.notMember")) : notMemberTip};
    return {false, AppStrings::f(QStringLiteral("group.opFailed"), {{QStringLiteral("code"), *result}})};
}

QString autoClearLabel(int days)
{
    if (days <= 0)
        return AppStrings::s(QStringLiteral("group.autoClearOff"));
    if (days == 3)
        return AppStrings::s(QStringLiteral("group.autoClear3"));
    if (days == 7)
        return AppStrings::s(QStringLiteral("group.autoClearWeek"));
    if (days == 30)
        return AppStrings::s(QStringLiteral("group.autoClearMonth"));
    return QString::number(days);
}

QList<int> autoClearPeriods()
{
    return {0, 3, 7, 30};
}

QString headerName(const std::optional<GroupInfo> &info, const QString &groupName)
{
    const QString name = info ? info->gName.value_or(QString()) : QString();
    return name.isEmpty() ? groupName : name;
}

QString countText(int total, const std::optional<GroupInfo> &info)
{
    // A negative total means not known yet, while 0 is a real count and shows as "0".
    if (total >= 0)
        return QString::number(total);
    return info ? info->gMemberCount.value_or(QString()) : QString();
}

QString myNicknameInGroup(const std::optional<GroupInfo> &info, const QString &myNickname)
{
    const QString alias = info ? info->nicknameInGroup.value_or(QString()) : QString();
    return alias.isEmpty() ? myNickname : alias;
}

QString withName(const QString &key, const QString &name)
{
    return AppStrings::f(key, {{QStringLiteral("name"), name}});
}

QString withCount(const QString &key, int n)
{
    return AppStrings::f(key, {{QStringLiteral("n"), QString::number(n)}});
}

QList<FriendEntity> inviteCandidates(const QList<FriendEntity> &friends, const QList<GroupMemberInfo> &members)
{
    // The uids are gathered into a set first, so each friend costs one lookup rather than a scan
    // of the members. Members a and b with friends b and c leave c; with no members loaded, all
    // friends are returned.
    QSet<QString> in;
    for (const GroupMemberInfo &m : members)
        in.insert(m.userUid);
    QList<FriendEntity> out;
    for (const FriendEntity &f : friends)
        if (!in.contains(f.userUid))
            out.append(f);
    return out;
}

QList<GroupMemberInfo> othersThan(const QList<GroupMemberInfo> &members, const QString &myUid)
{
    QList<GroupMemberInfo> out;
    for (const GroupMemberInfo &m : members)
        if (m.userUid != myUid)
            out.append(m);
    return out;
}

} // namespace GroupRules
