#include "app/social/groups/group_member_edits.h"

#include "app/social/groups/group_info_panel.h"
#include "app/core/l10n/app_strings.h"
#include "app/social/groups/group_dialogs.h"
#include "app/social/groups/group_service.h"

GroupMemberEdits::GroupMemberEdits(GroupInfoPanel &panel) : QObject(&panel), m_panel(panel)
{
}

QCoro::Task<void> GroupMemberEdits::inviteMembers()
{
    QPointer<GroupMemberEdits> self(this);
    if (m_panel.m_busy)
        co_return;
    const QList<FriendEntity> candidates = GroupRules::inviteCandidates(m_panel.m_service->friends(), m_panel.m_members);
    if (candidates.isEmpty()) {
        m_panel.say(AppStrings::s(QStringLiteral("group.allFriendsIn")));
        co_return;
    }
    const std::optional<QList<FriendEntity>> chosen = co_await pickFriendsToInvite(&m_panel, candidates, m_panel.myToken());
    if (!self || !chosen || chosen->isEmpty() || m_panel.m_busy || !m_panel.shown())
        co_return;
    GroupService *service = m_panel.m_service;
    auto managing = m_panel.manage([service, friends = *chosen] { return service->invite(friends); },
                                   GroupInfoPanel::AfterSuccess::reload,
                                   GroupRules::withCount(QStringLiteral("group.invited"), int(chosen->size())));
    co_await managing;
}

QCoro::Task<void> GroupMemberEdits::removeMember(GroupMemberInfo member)
{
    QPointer<GroupMemberEdits> self(this);
    const QString ownerUid = m_panel.m_info ? m_panel.m_info->gOwnerUserUid.value_or(QString()) : QString();
    switch (GroupRules::removeCheck(member, m_panel.roles(), m_panel.m_busy, m_panel.myUid(), ownerUid)) {
    case GroupRules::RemoveCheck::Silent:
        co_return;
    case GroupRules::RemoveCheck::CannotRemoveAdmin:
        m_panel.say(AppStrings::s(QStringLiteral("group.cannotRemoveAdmin")));
        co_return;
    case GroupRules::RemoveCheck::CannotRemoveSelf:
        m_panel.say(AppStrings::s(QStringLiteral("group.ownerCannotRemoveSelf")));
        co_return;
    case GroupRules::RemoveCheck::Allowed:
        break;
    }
    const QString name = m_panel.m_service->memberName(member);
    const QString question = GroupRules::withName(QStringLiteral("group.removeConfirm"), name);
    const QString title = AppStrings::s(QStringLiteral("group.removeMember"));
    const bool confirmed = co_await m_panel.confirm(question, title, true);
    if (!self || !confirmed || m_panel.m_busy || !m_panel.shown())
        co_return;
    GroupService *service = m_panel.m_service;
    auto managing = m_panel.manage([service, member] { return service->remove(member); },
                                   GroupInfoPanel::AfterSuccess::reload,
                                   GroupRules::withName(QStringLiteral("group.removed"), name));
    co_await managing;
}

QCoro::Task<void> GroupMemberEdits::exitGroup()
{
    QPointer<GroupMemberEdits> self(this);
    if (m_panel.roles().owner) {
        m_panel.say(AppStrings::s(QStringLiteral("group.ownerUseDismiss")));
        co_return;
    }
    if (m_panel.m_busy)
        co_return;
    const QString question = AppStrings::s(QStringLiteral("group.leaveConfirm"));
    const QString title = AppStrings::s(QStringLiteral("group.leave"));
    const bool confirmed = co_await m_panel.confirm(question, title, true);
    if (!self || !confirmed || m_panel.m_busy || !m_panel.shown())
        co_return;
    GroupService *service = m_panel.m_service;
    auto managing = m_panel.manage([service] { return service->leave(); }, GroupInfoPanel::AfterSuccess::leave,
                                   AppStrings::s(QStringLiteral("group.left")));
    co_await managing;
}

QCoro::Task<void> GroupMemberEdits::editMyNickname()
{
    QPointer<GroupMemberEdits> self(this);
    if (m_panel.m_busy)
        co_return;
    const QString current = m_panel.m_info ? m_panel.m_info->nicknameInGroup.value_or(QString()) : QString();
    const QString title = AppStrings::s(QStringLiteral("group.myAlias"));
    const QString hint = AppStrings::s(QStringLiteral("group.aliasHint"));
    const std::optional<QString> text = co_await promptGroupText(&m_panel, title, hint, current, GroupRules::kNameMaxLength);
    if (!self || !text || text->isEmpty() || m_panel.m_busy)
        co_return;
    GroupService *service = m_panel.m_service;
    auto managing = m_panel.manage([service, alias = *text] { return service->setMyAlias(alias); },
                                   GroupInfoPanel::AfterSuccess::reload,
                                   AppStrings::s(QStringLiteral("group.aliasUpdated")));
    co_await managing;
}

QCoro::Task<void> GroupMemberEdits::editGroupName()
{
    QPointer<GroupMemberEdits> self(this);
    if (!m_panel.roles().manager) {
        m_panel.say(AppStrings::s(QStringLiteral("group.onlyManagerRename")));
        co_return;
    }
    if (m_panel.m_busy)
        co_return;
    const QString current = m_panel.m_info ? m_panel.m_info->gName.value_or(QString()) : m_panel.m_args.groupName;
    const QString title = AppStrings::s(QStringLiteral("group.rename"));
    const QString hint = AppStrings::s(QStringLiteral("group.renameHint"));
    const std::optional<QString> text = co_await promptGroupText(&m_panel, title, hint, current, GroupRules::kNameMaxLength);
    if (!self || !text || text->isEmpty() || m_panel.m_busy)
        co_return;
    GroupService *service = m_panel.m_service;
    auto managing = m_panel.manage([service, name = *text] { return service->rename(name); },
                                   GroupInfoPanel::AfterSuccess::reload,
                                   AppStrings::s(QStringLiteral("group.renamed")));
    co_await managing;
}

QCoro::Task<void> GroupMemberEdits::editGroupNotice()
{
    QPointer<GroupMemberEdits> self(this);
    if (!m_panel.roles().manager || m_panel.m_busy)
        co_return;
    const QString current = m_panel.m_info ? m_panel.m_info->gNotice.value_or(QString()) : QString();
    const QString title = AppStrings::s(QStringLiteral("group.editNotice"));
    const QString hint = AppStrings::s(QStringLiteral("group.noticeHint"));
    const std::optional<QString> text =
        co_await promptGroupText(&m_panel, title, hint, current, GroupRules::kNoticeMaxLength, 5);
    // An empty announcement is sent: it clears the announcement.
    if (!self || !text || m_panel.m_busy)
        co_return;
    GroupService *service = m_panel.m_service;
    auto managing = m_panel.manage([service, notice = *text] { return service->setNotice(notice); },
                                   GroupInfoPanel::AfterSuccess::reload,
                                   AppStrings::s(QStringLiteral("group.noticeUpdated")),
                                   AppStrings::s(QStringLiteral("group.onlyOwnerNotice")));
    co_await managing;
}
