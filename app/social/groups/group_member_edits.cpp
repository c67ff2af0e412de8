// The membership and profile edits of the group info panel: invite, remove,
// leave, the user's alias, the group's name and its announcement. Each sends
// one management request, reports the reply and reloads after success.
#include "app/social/groups/group_info_panel.h"

#include "app/core/l10n/app_strings.h"
#include "app/social/groups/group_dialogs.h"
#include "app/social/groups/group_service.h"

QCoro::Task<void> GroupInfoPanel::inviteMembers()
{
    QPointer<GroupInfoPanel> self(this);
    if (m_busy)
        co_return;
    const QList<FriendEntity> candidates = GroupRules::inviteCandidates(m_service->friends(), m_members);
    if (candidates.isEmpty()) {
        say(AppStrings::s(QStringLiteral("group.allFriendsIn")));
        co_return;
    }
    const std::optional<QList<FriendEntity>> chosen = co_await pickFriendsToInvite(this, candidates, myToken());
    if (!self || !chosen || chosen->isEmpty() || m_busy || !shown())
        co_return;
    m_busy = true;
    scheduleRebuild();
    const GroupService::Reply reply = co_await m_service->invite(*chosen);
    if (!self)
        co_return;
    const bool ok = handleResult(reply, GroupRules::withCount(QStringLiteral("group.invited"), int(chosen->size())));
    if (ok)
        co_await load();
    if (!self)
        co_return;
    m_busy = false;
    scheduleRebuild();
}

QCoro::Task<void> GroupInfoPanel::removeMember(GroupMemberInfo member)
{
    QPointer<GroupInfoPanel> self(this);
    const QString ownerUid = m_info ? m_info->gOwnerUserUid.value_or(QString()) : QString();
    switch (GroupRules::removeCheck(member, roles(), m_busy, myUid(), ownerUid)) {
    case GroupRules::RemoveCheck::Silent:
        co_return;
    case GroupRules::RemoveCheck::CannotRemoveAdmin:
        say(AppStrings::s(QStringLiteral("group.cannotRemoveAdmin")));
        co_return;
    case GroupRules::RemoveCheck::CannotRemoveSelf:
        say(AppStrings::s(QStringLiteral("group.ownerCannotRemoveSelf")));
        co_return;
    case GroupRules::RemoveCheck::Allowed:
        break;
    }
    const QString name = GroupRules::displayName(member);
    const QString question = GroupRules::withName(QStringLiteral("group.removeConfirm"), name);
    const QString title = AppStrings::s(QStringLiteral("group.removeMember"));
    const bool confirmed = co_await confirm(question, title, true);
    if (!self || !confirmed || m_busy || !shown())
        co_return;
    m_busy = true;
    scheduleRebuild();
    const GroupService::Reply reply = co_await m_service->remove(member);
    if (!self)
        co_return;
    if (handleResult(reply, GroupRules::withName(QStringLiteral("group.removed"), name)))
        co_await load();
    if (!self)
        co_return;
    m_busy = false;
    scheduleRebuild();
}

QCoro::Task<void> GroupInfoPanel::exitGroup()
{
    QPointer<GroupInfoPanel> self(this);
    if (roles().owner) {
        say(AppStrings::s(QStringLiteral("group.ownerUseDismiss")));
        co_return;
    }
    if (m_busy)
        co_return;
    const QString question = AppStrings::s(QStringLiteral("group.leaveConfirm"));
    const QString title = AppStrings::s(QStringLiteral("group.leave"));
    const bool confirmed = co_await confirm(question, title, true);
    if (!self || !confirmed || m_busy || !shown())
        co_return;
    m_busy = true;
    scheduleRebuild();
    const GroupService::Reply reply = co_await m_service->leave();
    if (!self)
        co_return;
    if (handleResult(reply, AppStrings::s(QStringLiteral("group.left")))) {
        co_await m_service->refreshRoster();
        if (self && self->shown())
            self->popIfPresentedAsDialog();
    }
    if (!self)
        co_return;
    m_busy = false;
    scheduleRebuild();
}

QCoro::Task<void> GroupInfoPanel::editMyNickname()
{
    QPointer<GroupInfoPanel> self(this);
    if (m_busy)
        co_return;
    const QString current = m_info ? m_info->nicknameInGroup.value_or(QString()) : QString();
    const QString title = AppStrings::s(QStringLiteral("group.myAlias"));
    const QString hint = AppStrings::s(QStringLiteral("group.aliasHint"));
    const std::optional<QString> text = co_await promptGroupText(this, title, hint, current, GroupRules::kNameMaxLength);
    if (!self || !text || text->isEmpty() || m_busy)
        co_return;
    m_busy = true;
    scheduleRebuild();
    const GroupService::Reply reply = co_await m_service->setMyAlias(*text);
    if (!self)
        co_return;
    if (handleResult(reply, AppStrings::s(QStringLiteral("group.aliasUpdated"))))
        co_await load();
    if (!self)
        co_return;
    m_busy = false;
    scheduleRebuild();
}

QCoro::Task<void> GroupInfoPanel::editGroupName()
{
    QPointer<GroupInfoPanel> self(this);
    if (!roles().manager) {
        say(AppStrings::s(QStringLiteral("group.onlyManagerRename")));
        co_return;
    }
    if (m_busy)
        co_return;
    const QString current = m_info ? m_info->gName.value_or(QString()) : m_args.groupName;
    const QString title = AppStrings::s(QStringLiteral("group.rename"));
    const QString hint = AppStrings::s(QStringLiteral("group.renameHint"));
    const std::optional<QString> text = co_await promptGroupText(this, title, hint, current, GroupRules::kNameMaxLength);
    if (!self || !text || text->isEmpty() || m_busy)
        co_return;
    m_busy = true;
    scheduleRebuild();
    const GroupService::Reply reply = co_await m_service->rename(*text);
    if (!self)
        co_return;
    if (handleResult(reply, AppStrings::s(QStringLiteral("group.renamed"))))
        co_await load();
    if (!self)
        co_return;
    m_busy = false;
    scheduleRebuild();
}

QCoro::Task<void> GroupInfoPanel::editGroupNotice()
{
    QPointer<GroupInfoPanel> self(this);
    if (!roles().manager || m_busy)
        co_return;
    const QString current = m_info ? m_info->gNotice.value_or(QString()) : QString();
    const QString title = AppStrings::s(QStringLiteral("group.editNotice"));
    const QString hint = AppStrings::s(QStringLiteral("group.noticeHint"));
    const std::optional<QString> text =
        co_await promptGroupText(this, title, hint, current, GroupRules::kNoticeMaxLength, 5);
    // An empty announcement is sent: it clears the announcement.
    if (!self || !text || m_busy)
        co_return;
    m_busy = true;
    scheduleRebuild();
    const GroupService::Reply reply = co_await m_service->setNotice(*text);
    if (!self)
        co_return;
    if (handleResult(reply, AppStrings::s(QStringLiteral("group.noticeUpdated")),
                     AppStrings::s(QStringLiteral("group.onlyOwnerNotice"))))
        co_await load();
    if (!self)
        co_return;
    m_busy = false;
    scheduleRebuild();
}
