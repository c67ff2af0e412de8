// The administration of the group info panel: all-member mute (owner and
// admins), and for the owner the adding-friend restriction, the admins, the
// auto-clear period, the transfer of ownership and the dismissal.
#include "app/social/groups/group_info_panel.h"

#include "app/core/l10n/app_strings.h"
#include "app/social/groups/admin_switch_dialog.h"
#include "app/social/groups/group_dialogs.h"
#include "app/social/groups/group_service.h"

namespace {

QCoro::Task<QList<GroupMemberInfo>> searchOthers(QPointer<GroupService> service, QString query)
{
    if (!service)
        co_return QList<GroupMemberInfo>();
    co_return co_await service->searchOtherMembers(query);
}

QCoro::Task<std::optional<QString>> setAdminOf(QPointer<GroupService> service, GroupMemberInfo member, bool value)
{
    if (!service)
        co_return std::nullopt;
    co_return co_await service->setAdmin(member, value);
}

} // namespace

QCoro::Task<void> GroupInfoPanel::toggleMuteAll(bool value)
{
    QPointer<GroupInfoPanel> self(this);
    if (!roles().manager || m_busy)
        co_return;
    m_muteAll = value;
    scheduleRebuild();
    const GroupService::Reply reply = co_await m_service->setMuteAll(value);
    if (!self)
        co_return;
    if (!GroupService::isDone(reply)) {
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
    if (!roles().owner || m_busy)
        co_return;
    m_noAddFriend = value;
    scheduleRebuild();
    const GroupService::Reply reply = co_await m_service->setNoAddFriend(value);
    if (!self)
        co_return;
    if (!GroupService::isDone(reply)) {
        m_noAddFriend = !value;
        scheduleRebuild();
        say(AppStrings::s(QStringLiteral("group.setFailed")));
    }
}

QCoro::Task<void> GroupInfoPanel::manageAdmins()
{
    QPointer<GroupInfoPanel> self(this);
    if (!roles().owner || m_busy)
        co_return;
    const QList<GroupMemberInfo> candidates = co_await m_service->otherMembers();
    if (!self)
        co_return;
    if (candidates.isEmpty()) {
        say(AppStrings::s(QStringLiteral("group.noOtherMembers")));
        co_return;
    }
    // The dialog's requests go through the service while it lives; afterwards they answer nothing.
    QPointer<GroupService> service = m_service;
    AdminSwitchDialog::Search search = [service](QString q) { return searchOthers(service, q); };
    AdminSwitchDialog::SetAdmin setAdmin = [service](GroupMemberInfo m, bool value) {
        return setAdminOf(service, m, value);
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
    if (!roles().owner || m_busy)
        co_return;
    const std::optional<int> picked = co_await pickAutoClearPeriod(this);
    if (!self || !picked || *picked == m_retentionDays)
        co_return;
    const GroupService::Reply reply = co_await m_service->setRetentionDays(*picked);
    if (!self)
        co_return;
    if (!GroupService::isDone(reply)) {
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
    if (!roles().owner || m_busy)
        co_return;
    const QList<GroupMemberInfo> candidates = co_await m_service->otherMembers();
    if (!self)
        co_return;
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
    if (!self || !confirmed || m_busy || !shown())
        co_return;
    m_busy = true;
    scheduleRebuild();
    const GroupService::Reply reply = co_await m_service->transferOwner(*picked);
    if (!self)
        co_return;
    if (handleResult(reply,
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
    if (!self || !confirmed || m_busy || !shown())
        co_return;
    m_busy = true;
    scheduleRebuild();
    const GroupService::Reply reply = co_await m_service->dismiss();
    if (!self)
        co_return;
    if (handleResult(reply, AppStrings::s(QStringLiteral("group.dismissed")),
                     AppStrings::s(QStringLiteral("group.onlyOwnerDismiss")))) {
        co_await m_service->refreshRoster();
        if (self && self->shown())
            self->popIfPresentedAsDialog();
    }
    if (!self)
        co_return;
    m_busy = false;
    scheduleRebuild();
}
