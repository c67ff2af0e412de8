/*
 * Runs the group settings and actions reserved for managers and the owner. Each action checks the
 * role and the busy flag, asks the user where needed, sends the request through the group service,
 * and reports the outcome through the panel's steps. The object, and where a dialog was open also
 * the panel's state, is checked again after each wait before members are used. The two toggles
 * show their new value at once and undo it on failure, while the retention period changes only
 * after success.
 */
#include "app/social/groups/group_admin_actions.h"

#include "app/social/groups/group_panel_data.h"
#include "app/core/l10n/app_strings.h"
#include "app/social/groups/admin_switch_dialog.h"
#include "app/social/groups/group_dialogs.h"
#include "app/social/groups/group_service.h"

namespace {

// The service is a by-value parameter of a named coroutine, so it lives in the coroutine's own
// frame and does not depend on the calling lambda. Once the service is gone the search finds
// nobody.
QCoro::Task<QList<GroupMemberInfo>> searchOthers(QPointer<GroupService> service, QString query)
{
    if (!service)
        co_return QList<GroupMemberInfo>();
    co_return co_await service->searchOtherMembers(query);
}

QCoro::Task<std::optional<QString>> setAdminOf(QPointer<GroupService> service, GroupMemberInfo member, bool value)
{
    // None is not the "done" reply, so the dialog leaves the row unchanged.
    if (!service)
        co_return std::nullopt;
    co_return co_await service->setAdmin(member, value);
}

} // namespace

GroupAdminActions::GroupAdminActions(GroupPanelData &data, GroupPanelSteps &steps, QObject *parent)
    : QObject(parent), m_data(data), m_steps(steps)
{
}

void GroupAdminActions::apply(const std::optional<GroupInfo> &info)
{
    // Without group info all three settings fall back to off, off and 0 days.
    m_muteAll = info && info->muteAll;
    m_noAddFriend = info && info->noAddFriend;
    m_retentionDays = info ? info->msgRetentionDays : 0;
}

QCoro::Task<void> GroupAdminActions::toggleMuteAll(bool value)
{
    QPointer<GroupAdminActions> self(this);
    // Managers may mute the group; the other actions here require the owner.
    if (!m_data.roles().manager || m_data.busy)
        co_return;
    // The switch moves before the request is sent, so the panel responds at once.
    m_muteAll = value;
    m_steps.scheduleRebuild();
    const GroupService::Reply reply = co_await m_data.service->setMuteAll(value);
    if (!self)
        co_return;
    if (!GroupService::isDone(reply)) {
        // The value before the toggle was the opposite one, so a failed change from off to on goes
        // back to off.
        m_muteAll = !value;
        m_steps.scheduleRebuild();
        m_steps.say(AppStrings::s(QStringLiteral("group.setFailed")));
        co_return;
    }
    m_steps.say(AppStrings::s(value ? QStringLiteral("group.muteAllOn") : QStringLiteral("group.muteAllOff")));
}

QCoro::Task<void> GroupAdminActions::toggleNoAddFriend(bool value)
{
    QPointer<GroupAdminActions> self(this);
    if (!m_data.roles().owner || m_data.busy)
        co_return;
    m_noAddFriend = value;
    m_steps.scheduleRebuild();
    const GroupService::Reply reply = co_await m_data.service->setNoAddFriend(value);
    if (!self)
        co_return;
    // Only a failure is announced here; on success the moved switch is the only feedback.
    if (!GroupService::isDone(reply)) {
        m_noAddFriend = !value;
        m_steps.scheduleRebuild();
        m_steps.say(AppStrings::s(QStringLiteral("group.setFailed")));
    }
}

QCoro::Task<void> GroupAdminActions::manageAdmins()
{
    QPointer<GroupAdminActions> self(this);
    if (!m_data.roles().owner || m_data.busy)
        co_return;
    const QList<GroupMemberInfo> candidates = co_await m_data.service->otherMembers();
    if (!self)
        co_return;
    // With nobody else in the group there is no one to appoint, so the dialog is not opened.
    if (candidates.isEmpty()) {
        m_steps.say(AppStrings::s(QStringLiteral("group.noOtherMembers")));
        co_return;
    }
    // The dialog's requests go through the service while it lives; afterwards they answer nothing.
    QPointer<GroupService> service = m_data.service;
    AdminSwitchDialog::Search search = [service](QString q) { return searchOthers(service, q); };
    AdminSwitchDialog::SetAdmin setAdmin = [service](GroupMemberInfo m, bool value) {
        return setAdminOf(service, m, value);
    };
    // Names come from the service while it exists, and otherwise from the member record alone.
    AdminSwitchDialog::NameOf nameOf = [service](const GroupMemberInfo &m) {
        return service ? service->memberName(m) : GroupRules::displayName(m);
    };
    const std::optional<bool> changed =
        co_await showAdminSwitchDialog(m_steps.dialogParent(), candidates, m_data.myToken(), search, setAdmin, nameOf,
                                       adminSearchDebounceMs);
    // None, from closing the dialog without "Done", counts as unchanged. The reload runs only when
    // a switch succeeded and the panel is still shown.
    if (!self || !changed.value_or(false) || !m_steps.shown())
        co_return;
    m_steps.say(AppStrings::s(QStringLiteral("group.adminSet")));
    co_await m_steps.load();
}

QCoro::Task<void> GroupAdminActions::pickAutoClear()
{
    QPointer<GroupAdminActions> self(this);
    if (!m_data.roles().owner || m_data.busy)
        co_return;
    const std::optional<int> picked = co_await pickAutoClearPeriod(m_steps.dialogParent());
    // Choosing the current period sends nothing: with 7 days set, picking 7 ends here.
    if (!self || !picked || *picked == m_retentionDays)
        co_return;
    const GroupService::Reply reply = co_await m_data.service->setRetentionDays(*picked);
    if (!self)
        co_return;
    if (!GroupService::isDone(reply)) {
        m_steps.say(AppStrings::s(QStringLiteral("group.setFailed")));
        co_return;
    }
    // The stored period follows the server's confirmation, so a failed request leaves nothing to
    // undo.
    m_retentionDays = *picked;
    m_steps.scheduleRebuild();
    m_steps.say(AppStrings::s(QStringLiteral("group.autoClearSet")));
}

QCoro::Task<void> GroupAdminActions::transferOwner()
{
    QPointer<GroupAdminActions> self(this);
    if (!m_data.roles().owner || m_data.busy)
        co_return;
    const QList<GroupMemberInfo> candidates = co_await m_data.service->otherMembers();
    if (!self)
        co_return;
    if (candidates.isEmpty()) {
        m_steps.say(AppStrings::s(QStringLiteral("group.noOtherMembers")));
        co_return;
    }
    // A named function, not a temporary lambda inside the co_await.
    QPointer<GroupService> names = m_data.service;
    std::function<QString(const GroupMemberInfo &)> nameOf = [names](const GroupMemberInfo &m) {
        return names ? names->memberName(m) : GroupRules::displayName(m);
    };
    QCoro::Task<std::optional<GroupMemberInfo>> picking = pickNewOwner(m_steps.dialogParent(), candidates, m_data.myToken(), nameOf);
    const std::optional<GroupMemberInfo> picked = co_await picking;
    // The dialog may have been open for long, so the busy flag and the panel's visibility are
    // checked again: another action may have started meanwhile. The same checks follow the
    // confirmation below.
    if (!self || !picked || m_data.busy || !m_steps.shown())
        co_return;
    const QString name = m_data.service->memberName(*picked);
    const QString question = GroupRules::withName(QStringLiteral("group.transferConfirm"), name);
    const QString title = AppStrings::s(QStringLiteral("group.transfer"));
    const bool confirmed = co_await m_steps.confirm(question, title, false);
    if (!self || !confirmed || m_data.busy || !m_steps.shown())
        co_return;
    GroupService *service = m_data.service;
    // The chosen member is copied into the request, so it does not depend on this coroutine's
    // variables. After success the panel is reloaded, because the group remains but the user's
    // role in it has changed.
    auto managing = m_steps.manage([service, owner = *picked] { return service->transferOwner(owner); },
                                   GroupPanelSteps::AfterSuccess::reload,
                                   GroupRules::withName(QStringLiteral("group.transferred"), name),
                                   AppStrings::s(QStringLiteral("group.onlyOwnerTransfer")),
                                   AppStrings::s(QStringLiteral("group.alreadyLeft")));
    co_await managing;
}

QCoro::Task<void> GroupAdminActions::dismissGroup()
{
    QPointer<GroupAdminActions> self(this);
    if (!m_data.roles().owner || m_data.busy)
        co_return;
    const QString question = AppStrings::s(QStringLiteral("group.dismissConfirm"));
    const QString title = AppStrings::s(QStringLiteral("group.dismiss"));
    const bool confirmed = co_await m_steps.confirm(question, title, true);
    // The first checks are repeated because the state may have changed while the question was
    // open.
    if (!self || !confirmed || m_data.busy || !m_steps.shown())
        co_return;
    GroupService *service = m_data.service;
    // Unlike a transfer, success leaves the panel instead of reloading it, as the group no longer
    // exists.
    auto managing = m_steps.manage([service] { return service->dismiss(); }, GroupPanelSteps::AfterSuccess::leave,
                                   AppStrings::s(QStringLiteral("group.dismissed")),
                                   AppStrings::s(QStringLiteral("group.onlyOwnerDismiss")));
    co_await managing;
}
