// The administration of the group info panel: all-member mute (owner and
// admins), and for the owner the adding-friend restriction, the admins, the
// auto-clear period, the transfer of ownership and the dismissal.
#include "app/social/groups/group_info_panel.h"

#include "app/core/l10n/app_strings.h"
#include "app/im/api/group_api.h"
#include "app/social/groups/admin_switch_dialog.h"
#include "app/social/groups/group_dialogs.h"
#include "app/social/groups/group_session.h"

namespace {

std::optional<QString> replyOf(const GroupApi::TextResult &result)
{
    return result.ok() ? *result : std::nullopt;
}

bool isDone(const GroupApi::TextResult &result)
{
    return replyOf(result).value_or(QString()) == QLatin1String(GroupRules::kDone);
}

// The admin dialog's search: pages of 50 matching members (the user left
// out) until a short page, the total, or 200 collected before a request.
QCoro::Task<QList<GroupMemberInfo>> searchMembers(QPointer<GroupSession> session, QString gid, QString me, QString q)
{
    QList<GroupMemberInfo> results;
    int offset = 0;
    while (session && results.size() < GroupRules::kSearchCap) {
        const GroupMemberPage p =
            co_await GroupApi(session->restClient()).queryGroupMembers(gid, GroupRules::kSearchPageSize, offset, q);
        results.append(GroupRules::othersThan(p.members, me));
        const int size = int(p.members.size());
        if (size < GroupRules::kSearchPageSize || offset + size >= p.totalCount)
            break;
        offset += size;
    }
    co_return results;
}

QCoro::Task<std::optional<QString>> setAdminOf(QPointer<GroupSession> session, QString gid, QString me,
                                               GroupMemberInfo member, bool value)
{
    if (!session)
        co_return std::nullopt;
    const GroupApi::TextResult r = co_await GroupApi(session->restClient())
                                       .setGroupAdmin(me, gid, member.userUid, GroupRules::displayName(member), value);
    co_return replyOf(r);
}

} // namespace

QCoro::Task<void> GroupInfoPanel::toggleMuteAll(bool value)
{
    QPointer<GroupInfoPanel> self(this);
    if (!roles().manager || m_busy || !m_session)
        co_return;
    m_muteAll = value;
    scheduleRebuild();
    GroupApi api(m_session->restClient());
    const GroupApi::TextResult reply = co_await api.setMuteAll(myUid(), m_args.gid, value);
    if (!self)
        co_return;
    if (!isDone(reply)) {
        m_muteAll = !value;
        scheduleRebuild();
        say(AppStrings::s(QStringLiteral("group.setFailed")));
        co_return;
    }
    say(AppStrings::s(value ? QStringLiteral("group.muteAllOn") : QStringLiteral("group.muteAllOff")));
}

QCoro::Task<void> GroupInfoPanel::toggleNoAddFriend(bool value)
{
    QPointer<GroupInfoPanel> self(this);
    if (!roles().owner || m_busy || !m_session)
        co_return;
    m_noAddFriend = value;
    scheduleRebuild();
    GroupApi api(m_session->restClient());
    const GroupApi::TextResult reply = co_await api.setNoAddFriend(myUid(), m_args.gid, value);
    if (!self)
        co_return;
    if (!isDone(reply)) {
        m_noAddFriend = !value;
        scheduleRebuild();
        say(AppStrings::s(QStringLiteral("group.setFailed")));
    }
}

QCoro::Task<void> GroupInfoPanel::manageAdmins()
{
    QPointer<GroupInfoPanel> self(this);
    if (!roles().owner || m_busy || !m_session)
        co_return;
    QPointer<GroupSession> session = m_session;
    const QString gid = m_args.gid;
    const QString me = myUid();
    const GroupMemberPage page = co_await GroupApi(session->restClient()).queryGroupMembers(gid, GroupRules::kAdminPageSize);
    if (!self || !session)
        co_return;
    const QList<GroupMemberInfo> candidates = GroupRules::othersThan(page.members, me);
    if (candidates.isEmpty()) {
        say(AppStrings::s(QStringLiteral("group.noOtherMembers")));
        co_return;
    }
    AdminSwitchDialog::Search search = [session, gid, me](QString q) { return searchMembers(session, gid, me, q); };
    AdminSwitchDialog::SetAdmin setAdmin = [session, gid, me](GroupMemberInfo m, bool value) {
        return setAdminOf(session, gid, me, m, value);
    };
    const std::optional<bool> changed =
        co_await showAdminSwitchDialog(this, candidates, myToken(), search, setAdmin, adminSearchDebounceMs);
    if (!self || !changed.value_or(false) || !shown())
        co_return;
    say(AppStrings::s(QStringLiteral("group.adminSet")));
    co_await load();
}

QCoro::Task<void> GroupInfoPanel::pickAutoClear()
{
    QPointer<GroupInfoPanel> self(this);
    if (!roles().owner || m_busy || !m_session)
        co_return;
    const std::optional<int> picked = co_await pickAutoClearPeriod(this);
    if (!self || !picked || *picked == m_retentionDays || !m_session)
        co_return;
    GroupApi api(m_session->restClient());
    const GroupApi::TextResult reply = co_await api.setMsgRetentionDays(myUid(), m_args.gid, *picked);
    if (!self)
        co_return;
    if (!isDone(reply)) {
        say(AppStrings::s(QStringLiteral("group.setFailed")));
        co_return;
    }
    m_retentionDays = *picked;
    scheduleRebuild();
    say(AppStrings::s(QStringLiteral("group.autoClearSet")));
}

QCoro::Task<void> GroupInfoPanel::transferOwner()
{
    QPointer<GroupInfoPanel> self(this);
    if (!roles().owner || m_busy || !m_session)
        co_return;
    const GroupMemberPage page =
        co_await GroupApi(m_session->restClient()).queryGroupMembers(m_args.gid, GroupRules::kAdminPageSize);
    if (!self)
        co_return;
    const QList<GroupMemberInfo> candidates = GroupRules::othersThan(page.members, myUid());
    if (candidates.isEmpty()) {
        say(AppStrings::s(QStringLiteral("group.noOtherMembers")));
        co_return;
    }
    const std::optional<GroupMemberInfo> picked = co_await pickNewOwner(this, candidates, myToken());
    if (!self || !picked || m_busy || !shown())
        co_return;
    const QString name = GroupRules::displayName(*picked);
    const QString question = GroupRules::withName(QStringLiteral("group.transferConfirm"), name);
    const QString title = AppStrings::s(QStringLiteral("group.transfer"));
    const bool confirmed = co_await confirm(question, title, false);
    if (!self || !confirmed || m_busy || !shown() || !m_session)
        co_return;
    m_busy = true;
    scheduleRebuild();
    GroupApi api(m_session->restClient());
    const GroupApi::TextResult reply = co_await api.transferGroupOwner(myUid(), picked->userUid, name, m_args.gid);
    if (!self)
        co_return;
    if (handleResult(replyOf(reply),
                     GroupRules::withName(QStringLiteral("group.transferred"), name),
                     AppStrings::s(QStringLiteral("group.onlyOwnerTransfer")),
                     AppStrings::s(QStringLiteral("group.alreadyLeft"))))
        co_await load();
    if (!self)
        co_return;
    m_busy = false;
    scheduleRebuild();
}

QCoro::Task<void> GroupInfoPanel::dismissGroup()
{
    QPointer<GroupInfoPanel> self(this);
    if (!roles().owner || m_busy)
        co_return;
    const QString question = AppStrings::s(QStringLiteral("group.dismissConfirm"));
    const QString title = AppStrings::s(QStringLiteral("group.dismiss"));
    const bool confirmed = co_await confirm(question, title, true);
    if (!self || !confirmed || m_busy || !shown() || !m_session)
        co_return;
    m_busy = true;
    scheduleRebuild();
    GroupApi api(m_session->restClient());
    const GroupApi::TextResult reply = co_await api.dismissGroup(myUid(), myNicknameInGroup(), m_args.gid);
    if (!self)
        co_return;
    if (handleResult(replyOf(reply), AppStrings::s(QStringLiteral("group.dismissed")),
                     AppStrings::s(QStringLiteral("group.onlyOwnerDismiss"))) && m_session) {
        QPointer<GroupSession> session = m_session;
        co_await session->refreshRosterAndOffline();
        if (self && self->shown())
            self->popIfPresentedAsDialog();
    }
    if (!self)
        co_return;
    m_busy = false;
    scheduleRebuild();
}
