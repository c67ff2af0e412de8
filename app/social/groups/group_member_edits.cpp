/*
 * Runs each edit of a group as a coroutine along one path: check the shared panel data, ask the
 * user through a dialog, check again, then hand a request to the panel's manage step. The second
 * check is needed because the panel can go away, or another request can start, while the dialog is
 * open. The panel data is read here and never written; the request itself, its feedback and what
 * follows success belong to manage, which gets a lambda on the service, an AfterSuccess choice and
 * the success text.
 */
#include "app/social/groups/group_member_edits.h"

#include "app/social/groups/group_panel_data.h"
#include "app/core/l10n/app_strings.h"
#include "app/social/groups/group_dialogs.h"
#include "app/social/groups/group_service.h"

GroupMemberEdits::GroupMemberEdits(GroupPanelData &data, GroupPanelSteps &steps, QObject *parent)
    : QObject(parent), m_data(data), m_steps(steps)
{
}

QCoro::Task<void> GroupMemberEdits::inviteMembers()
{
    // Watches this object across the await. The data and the steps are references held by this
    // object, so after a dialog closes self has to be tested before either is touched.
    QPointer<GroupMemberEdits> self(this);
    if (m_data.busy)
        co_return;
    // Candidates come from the friends and the members loaded so far. When none remain, a notice
    // replaces an empty picker.
    const QList<FriendEntity> candidates = GroupRules::inviteCandidates(m_data.service->friends(), m_data.members);
    if (candidates.isEmpty()) {
        m_steps.say(AppStrings::s(QStringLiteral("group.allFriendsIn")));
        co_return;
    }
    const std::optional<QList<FriendEntity>> chosen = co_await pickFriendsToInvite(m_steps.dialogParent(), candidates, m_data.myToken());
    // The order matters: self first, then the optional, then its contents. A cancelled picker and
    // an empty choice both end here without a request.
    if (!self || !chosen || chosen->isEmpty() || m_data.busy || !m_steps.shown())
        co_return;
    GroupService *service = m_data.service;
    // The request holds the service pointer and its own copy of the chosen friends, not this
    // object, so it doesn't depend on the edits still being there when it runs.
    auto managing = m_steps.manage([service, friends = *chosen] { return service->invite(friends); },
                                   GroupPanelSteps::AfterSuccess::reload,
                                   GroupRules::withCount(QStringLiteral("group.invited"), int(chosen->size())));
    co_await managing;
}

QCoro::Task<void> GroupMemberEdits::removeMember(GroupMemberInfo member)
{
    QPointer<GroupMemberEdits> self(this);
    // Without loaded details, or without an owner in them, the owner id is empty; removeCheck
    // receives it like that.
    const QString ownerUid = m_data.info ? m_data.info->gOwnerUserUid.value_or(QString()) : QString();
    // The busy flag goes into the check too. Silent ends without a word, the two refusals tell the
    // user why, and only Allowed goes on to the question.
    switch (GroupRules::removeCheck(member, m_data.roles(), m_data.busy, m_data.myUid(), ownerUid)) {
    case GroupRules::RemoveCheck::Silent:
        co_return;
    case GroupRules::RemoveCheck::CannotRemoveAdmin:
        m_steps.say(AppStrings::s(QStringLiteral("group.cannotRemoveAdmin")));
        co_return;
    case GroupRules::RemoveCheck::CannotRemoveSelf:
        m_steps.say(AppStrings::s(QStringLiteral("group.ownerCannotRemoveSelf")));
        co_return;
    case GroupRules::RemoveCheck::Allowed:
        break;
    }
    // The name is resolved once, before the question, so the question and the success text show
    // the same one even if the member list changes in between.
    const QString name = m_data.service->memberName(member);
    const QString question = GroupRules::withName(QStringLiteral("group.removeConfirm"), name);
    const QString title = AppStrings::s(QStringLiteral("group.removeMember"));
    const bool confirmed = co_await m_steps.confirm(question, title, true);
    if (!self || !confirmed || m_data.busy || !m_steps.shown())
        co_return;
    GroupService *service = m_data.service;
    auto managing = m_steps.manage([service, member] { return service->remove(member); },
                                   GroupPanelSteps::AfterSuccess::reload,
                                   GroupRules::withName(QStringLiteral("group.removed"), name));
    co_await managing;
}

QCoro::Task<void> GroupMemberEdits::exitGroup()
{
    QPointer<GroupMemberEdits> self(this);
    // Tested before busy, so an owner is pointed to dismissing even while another request runs.
    if (m_data.roles().owner) {
        m_steps.say(AppStrings::s(QStringLiteral("group.ownerUseDismiss")));
        co_return;
    }
    if (m_data.busy)
        co_return;
    const QString question = AppStrings::s(QStringLiteral("group.leaveConfirm"));
    const QString title = AppStrings::s(QStringLiteral("group.leave"));
    const bool confirmed = co_await m_steps.confirm(question, title, true);
    if (!self || !confirmed || m_data.busy || !m_steps.shown())
        co_return;
    GroupService *service = m_data.service;
    // Passes leave instead of reload, unlike the other edits here, since the user is no longer a
    // member after success.
    auto managing = m_steps.manage([service] { return service->leave(); }, GroupPanelSteps::AfterSuccess::leave,
                                   AppStrings::s(QStringLiteral("group.left")));
    co_await managing;
}

QCoro::Task<void> GroupMemberEdits::editMyNickname()
{
    QPointer<GroupMemberEdits> self(this);
    if (m_data.busy)
        co_return;
    const QString current = m_data.info ? m_data.info->nicknameInGroup.value_or(QString()) : QString();
    const QString title = AppStrings::s(QStringLiteral("group.myAlias"));
    const QString hint = AppStrings::s(QStringLiteral("group.aliasHint"));
    const std::optional<QString> text = co_await promptGroupText(m_steps.dialogParent(), title, hint, current, GroupRules::kNameMaxLength);
    // Cancelling and confirming an empty text are treated alike: nothing is sent, so the alias
    // can't be cleared through this prompt.
    if (!self || !text || text->isEmpty() || m_data.busy)
        co_return;
    GroupService *service = m_data.service;
    auto managing = m_steps.manage([service, alias = *text] { return service->setMyAlias(alias); },
                                   GroupPanelSteps::AfterSuccess::reload,
                                   AppStrings::s(QStringLiteral("group.aliasUpdated")));
    co_await managing;
}

QCoro::Task<void> GroupMemberEdits::editGroupName()
{
    QPointer<GroupMemberEdits> self(this);
    // The roles are derived from the loaded details, so this also turns away a manager whose
    // details haven't arrived yet.
    if (!m_data.roles().manager) {
        m_steps.say(AppStrings::s(QStringLiteral("group.onlyManagerRename")));
        co_return;
    }
    if (m_data.busy)
        co_return;
    // Loaded details win even if they carry no name, in which case the prompt starts empty; the
    // name from the arguments serves only when there are no details.
    const QString current = m_data.info ? m_data.info->gName.value_or(QString()) : m_data.args.groupName;
    const QString title = AppStrings::s(QStringLiteral("group.rename"));
    const QString hint = AppStrings::s(QStringLiteral("group.renameHint"));
    const std::optional<QString> text = co_await promptGroupText(m_steps.dialogParent(), title, hint, current, GroupRules::kNameMaxLength);
    if (!self || !text || text->isEmpty() || m_data.busy)
        co_return;
    GroupService *service = m_data.service;
    auto managing = m_steps.manage([service, name = *text] { return service->rename(name); },
                                   GroupPanelSteps::AfterSuccess::reload,
                                   AppStrings::s(QStringLiteral("group.renamed")));
    co_await managing;
}

QCoro::Task<void> GroupMemberEdits::editGroupNotice()
{
    QPointer<GroupMemberEdits> self(this);
    // Unlike renaming, a user who is no manager gets no notice here; the call just ends.
    if (!m_data.roles().manager || m_data.busy)
        co_return;
    const QString current = m_data.info ? m_data.info->gNotice.value_or(QString()) : QString();
    const QString title = AppStrings::s(QStringLiteral("group.editNotice"));
    const QString hint = AppStrings::s(QStringLiteral("group.noticeHint"));
    const std::optional<QString> text =
        co_await promptGroupText(m_steps.dialogParent(), title, hint, current, GroupRules::kNoticeMaxLength, 5);
    // An empty announcement is sent: it clears the announcement.
    if (!self || !text || m_data.busy)
        co_return;
    GroupService *service = m_data.service;
    // The one edit here that supplies its own notOwnerTip, the fourth argument, for handling the
    // reply.
    auto managing = m_steps.manage([service, notice = *text] { return service->setNotice(notice); },
                                   GroupPanelSteps::AfterSuccess::reload,
                                   AppStrings::s(QStringLiteral("group.noticeUpdated")),
                                   AppStrings::s(QStringLiteral("group.onlyOwnerNotice")));
    co_await managing;
}
