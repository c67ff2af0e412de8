/*
 * Shows a group's details, members and settings in a scrolling column that is thrown away and
 * built anew whenever the state changes. The state sits in m_data, which the panel shares with its
 * two helpers for member edits and administration; they also get the panel itself for messages,
 * confirmations and requests. A tap runs a helper or the panel, which changes m_data and calls
 * scheduleRebuild, and the next build reads the new values. Widgets therefore hold no state of
 * their own that must survive. Since the panel can be destroyed during a wait, coroutines that
 * touch it after one check a QPointer first.
 */
#include "app/social/groups/group_info_panel.h"

#include "app/core/async/signal_wait.h"
#include "app/social/groups/group_admin_actions.h"
#include "app/social/groups/group_member_edits.h"
#include "app/core/l10n/app_strings.h"
#include "app/social/groups/group_members_block.h"
#include "app/social/groups/group_panel_parts.h"
#include "app/social/groups/group_service.h"
#include "app/social/groups/groups_style.h"
#include "app/ui/app_confirm_dialog.h"
#include "app/ui/app_label.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/app_switch.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/profile_chrome_widgets.h"
#include "app/ui/theme_look.h"
#include "app/ui/user_avatar.h"

#include <QCoroSignal>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace GroupPanelParts;

// The order matters: the arguments are stored first because the service needs the gid, and the
// helpers, the scroll area and the mute state must exist before the first rebuild reads them. The
// service and helpers are children of the panel and are deleted with it.
GroupInfoPanel::GroupInfoPanel(GroupPort &session, Args args, QWidget *parent)
    : QWidget(parent)
{
    m_data.args = std::move(args);
    m_data.service = new GroupService(session, m_data.args.gid, this);
    m_admin = new GroupAdminActions(m_data, *this, this);
    m_edits = new GroupMemberEdits(m_data, *this, this);
    setObjectName(QStringLiteral("group-detail-") + m_data.args.gid);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("group-info-scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Not a Tab stop of its own (it would show nothing): Tab goes from one
    // control to the next and the area scrolls each into view.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll);
    m_data.muted = m_data.service->isMuted();
    ThemeLook::follow(this, [this] { scheduleRebuild(); });
    // A roster read brings remarks and renames: the grid follows them.
    connect(m_data.service, &GroupService::sessionChanged, this, [this] {
        // Compares with the names used in the last build, so a session change that renames nobody
        // here costs no rebuild.
        if (memberNames() != m_data.shownNames)
            scheduleRebuild();
    });
    // The server told the group's chat of a change: names, members and
    // rights are read again (a former member's panel only shows that).
    connect(m_data.service, &GroupService::groupChanged, this, [this] {
        if (m_data.service->hasLeft())
            scheduleRebuild();
        else
            load();
    });
    // Built directly, not scheduled, so the panel has content as soon as it is constructed; the
    // details follow when load gets its reply.
    rebuild();
    if (m_data.args.loadOnStart)
        load();
}

GroupInfoPanel::~GroupInfoPanel() = default;

// --- state -------------------------------------------------------------------------------

GroupRules::Roles GroupPanelData::roles() const
{
    // Worked out anew at each call from the current details, so a change of owner or admins counts
    // as soon as `info` is replaced.
    return GroupRules::rolesOf(info, myUid());
}

QString GroupPanelData::myUid() const
{
    return service->myUid();
}

QString GroupPanelData::myToken() const
{
    return service->myToken();
}

QString GroupInfoPanel::myNicknameInGroup() const
{
    const std::optional<UserEntity> user = m_data.service->user();
    // Without a signed-in user the fallback nickname is an empty string.
    return GroupRules::myNicknameInGroup(m_data.info, user ? user->nickname : QString());
}

// Maps each loaded member's uid to the name shown for them. Should a uid occur twice, the later
// entry wins, as QHash::insert replaces the value.
QHash<QString, QString> GroupInfoPanel::memberNames() const
{
    QHash<QString, QString> names;
    for (const GroupMemberInfo &m : m_data.members)
        names.insert(m.userUid, m_data.service->memberName(m));
    return names;
}

// Finds a widget of the current content by its object name, or null. The next rebuild discards
// that content, so the pointer must not be kept.
QWidget *GroupInfoPanel::part(const QString &key) const
{
    return m_content ? m_content->findChild<QWidget *>(key) : nullptr;
}

bool GroupInfoPanel::shown() const
{
    return isVisible();
}

// A message is dropped when the panel is not visible, as when a reply arrives after the user has
// moved on.
void GroupInfoPanel::say(const QString &text)
{
    if (shown())
        AppSnackBar::show(this, text);
}

// Closing the dialog without an answer counts as a no. Nothing of the panel is used after the
// wait, so no check that it still exists is needed here.
QCoro::Task<bool> GroupInfoPanel::confirm(QString message, QString title, bool danger)
{
    AppConfirmOptions options;
    options.tone = danger ? AppConfirmTone::Danger : AppConfirmTone::Primary;
    options.icon = danger ? 0xF02A0 : 0xF7E4;
    options.dialogKey = QStringLiteral("group-confirm");
    options.confirmKey = QStringLiteral("group-confirm-ok");
    const std::optional<bool> answer = co_await showAppConfirmDialog(this, title, message, options);
    co_return answer.value_or(false);
}

void GroupInfoPanel::popIfPresentedAsDialog()
{
    if (m_data.args.presentedAsDialog)
        emit closeRequested();
}

// Shows the feedback in both cases and returns whether the request succeeded, which decides what
// manage does next.
bool GroupInfoPanel::handleResult(const std::optional<QString> &result, const QString &successText,
                                  const QString &notOwnerTip, const QString &notMemberTip)
{
    const GroupRules::Feedback feedback = GroupRules::feedbackFor(result, successText, notOwnerTip, notMemberTip);
    say(feedback.text);
    return feedback.ok;
}

// Runs one change on the server from start to end: marks the panel busy, awaits the request,
// reports the outcome, follows up on success and clears the busy state. While busy, the rebuilt
// rows that depend on it have no handler, so a second change cannot be started from them.
// `request` is taken by value, which keeps the function and its captures alive while the task it
// made is running.
QCoro::Task<void> GroupInfoPanel::manage(std::function<QCoro::Task<std::optional<QString>>()> request,
                                         AfterSuccess after, QString successText, QString notOwnerTip,
                                         QString notMemberTip)
{
    QPointer<GroupInfoPanel> self(this);
    m_data.busy = true;
    scheduleRebuild();
    auto requesting = request();
    const std::optional<QString> reply = co_await requesting;
    if (!self)
        co_return;
    if (handleResult(reply, successText, notOwnerTip, notMemberTip)) {
        // The reload is awaited while still busy, so the rows normally become usable again with
        // the new details in place.
        if (after == AfterSuccess::reload) {
            co_await load();
        } else {
            // For actions that end the panel's use: the roster is refreshed first, then the dialog
            // is asked to close. A panel that was destroyed or hidden in the meantime asks for
            // nothing.
            co_await m_data.service->refreshRoster();
            if (self && shown())
                popIfPresentedAsDialog();
        }
    }
    // Checked again because either follow-up above has waited too.
    if (!self)
        co_return;
    // Reached after a failed request as well; otherwise the rows would stay without handlers.
    m_data.busy = false;
    scheduleRebuild();
}

// --- loading -----------------------------------------------------------------------------

QCoro::Task<void> GroupInfoPanel::load()
{
    QPointer<GroupInfoPanel> self(this);
    // Numbers the loads so that only the newest one applies its details. If load 1 is still
    // waiting when a group change starts load 2, the reply to load 1 finds the counter at 2 and is
    // dropped.
    const int generation = ++m_data.loadGeneration;
    const std::optional<GroupInfo> info = co_await m_data.service->details();
    if (!self || generation != m_data.loadGeneration)
        co_return;
    // Details go in before the members are requested, so the header and settings can appear
    // without waiting for the first page.
    applyDetails(info);
    co_await loadMembers(0);
}

// A failed read arrives as none and replaces the earlier details too. Loading ends either way, so
// the notice row stops saying that it is loading.
void GroupInfoPanel::applyDetails(const std::optional<GroupInfo> &info)
{
    m_data.info = info;
    m_data.loading = false;
    m_admin->apply(info);
    scheduleRebuild();
}

// Reads one page starting at `offset`; 0 means starting over. The panel may be gone when the page
// arrives, hence the check.
QCoro::Task<void> GroupInfoPanel::loadMembers(int offset)
{
    QPointer<GroupInfoPanel> self(this);
    const GroupMemberPage page = co_await m_data.service->members(offset);
    if (!self)
        co_return;
    applyMembers(offset, page);
}

// A page at offset 0 replaces the list, a later one is added to its end: with 50 members shown, a
// page of 20 read at offset 50 makes 70. Both loading flags are cleared whichever kind of page it
// was.
void GroupInfoPanel::applyMembers(int offset, const GroupMemberPage &page)
{
    if (offset == 0) {
        m_data.members = page.members;
    } else {
        QList<GroupMemberInfo> merged = m_data.members;
        merged.append(page.members);
        m_data.members = merged;
    }
    m_data.total = page.totalCount;
    m_data.loadingMembers = false;
    m_data.loadingMore = false;
    scheduleRebuild();
}

void GroupInfoPanel::loadMore()
{
    // Stops a second tap from asking for the same offset again and adding the same page twice.
    if (m_data.loadingMore)
        return;
    m_data.loadingMore = true;
    scheduleRebuild();
    // The number of members held is the offset of the next page. The task is not awaited: a QCoro
    // task starts at once and runs on when its handle is dropped.
    loadMembers(int(m_data.members.size()));
}

// --- own actions -------------------------------------------------------------------------

void GroupInfoPanel::setEditMode(bool on)
{
    // The members block receives the flag as input, so the change shows with the next build.
    m_data.editMode = on;
    scheduleRebuild();
}

QCoro::Task<void> GroupInfoPanel::toggleMuted(bool value)
{
    // The switch shows the new value at once and the service is told afterwards. Nothing of the
    // panel is used after the wait.
    m_data.muted = value;
    scheduleRebuild();
    co_await m_data.service->setMuted(value);
}

void GroupInfoPanel::openGroupShare()
{
    if (!m_data.args.onOpenGroupShare)
        return;
    GroupShareRequest request;
    request.gid = m_data.args.gid;
    request.groupName = m_data.args.groupName;
    request.isOwner = roles().owner;
    request.notice = m_data.info ? m_data.info->gNotice : std::nullopt;
    request.onLocateMessage = m_data.args.onLocateMessage;
    if (m_data.args.presentedAsDialog) {
        // The shared materials open over this dialog and, closed, come back
        // to it; a message they jump to must be seen in the chat, so this
        // dialog goes first then.
        QPointer<GroupInfoPanel> self(this);
        // Closes the dialog first and then jumps. `locate` is a copy of the callback, so the jump
        // still happens if the panel is already gone.
        request.onLocateMessage = [self, locate = m_data.args.onLocateMessage](QString fingerprint) {
            if (self)
                emit self->closeRequested();
            if (locate)
                locate(std::move(fingerprint));
        };
    }
    m_data.args.onOpenGroupShare(request);
}

// --- layout ------------------------------------------------------------------------------

void GroupInfoPanel::scheduleRebuild()
{
    emit stateChanged();
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    // With the panel as context the call is dropped if the panel is destroyed first. The flag is
    // cleared before building, so a change made during the build can schedule another.
    QTimer::singleShot(0, this, [this] {
        m_rebuildPending = false;
        rebuild();
    });
}

// Replaces the whole content and keeps the scroll position, which has to be read before the old
// widget is taken out.
void GroupInfoPanel::rebuild()
{
    const int scroll = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    // takeWidget hands ownership back, so the old content must be deleted here. It is hidden now
    // and deleted later, because one of its handlers may still be on the call stack. On the first
    // build there is none.
    if (QWidget *old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_content = buildContent();
    m_scroll->setWidget(m_content);
    // Has to follow setWidget, which turns this property on.
    m_content->setAutoFillBackground(false);
    // The bar limits the value to its range, so shorter content ends up at its own last position.
    m_scroll->verticalScrollBar()->setValue(scroll);
}

// Turns a method of the edits helper into a tap handler. The handler checks that the panel still
// exists, and the task the method returns runs on without being awaited.
template <class Method>
std::function<void()> GroupInfoPanel::editTap(Method method)
{
    QPointer<GroupInfoPanel> self(this);
    return [self, method] {
        if (self)
            (self->m_edits->*method)();
    };
}

template <class Method>
std::function<void()> GroupInfoPanel::adminTap(Method method)
{
    QPointer<GroupInfoPanel> self(this);
    return [self, method] {
        if (self)
            (self->m_admin->*method)();
    };
}

// Builds the column from the state as it is now; the widgets do not follow later changes, so
// whoever changes m_data has to schedule a rebuild. Managers get the administration section as
// well. The last row depends on the role: the owner's is the dismissal inside that section, while
// others, admins included, can leave.
QWidget *GroupInfoPanel::buildContent()
{
    auto *content = new PanelSurface;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, m_data.args.presentedAsDialog ? 0 : GroupsStyle::Panel::kTopGap, 0,
                               GroupsStyle::Panel::kBottomGap);
    column->setSpacing(0);

    // A former member sees the group's last name and that they left: no
    // members, settings or actions of a member.
    if (m_data.service->hasLeft()) {
        addLeftNote(column);
        column->addStretch(1);
        return content;
    }

    const GroupRules::Roles r = roles();
    // While a request is running, rows given no handler stay visible but do nothing.
    const bool idle = !m_data.busy;
    const QString name = GroupRules::headerName(m_data.info, m_data.args.groupName);
    addHeader(column, name, r);
    addMembers(column, r);
    addSettings(column, name, r, idle);
    if (r.manager)
        addAdministration(column, r, idle);
    if (!r.owner)
        column->addWidget(dangerRow(QStringLiteral("group-row-leave"), AppStrings::s(QStringLiteral("group.leave")),
                                    idle ? editTap(&GroupMemberEdits::exitGroup) : nullptr));
    column->addStretch(1);
    return content;
}

void GroupInfoPanel::addLeftNote(QVBoxLayout *column)
{
    // The empty count and the false owner flag leave out what no longer applies to a former
    // member; the name falls back on the one the panel was opened with.
    column->addWidget(new GroupHeader(m_data.args.gid, GroupRules::headerName(m_data.info, m_data.args.groupName), QString(),
                                      false, m_data.myToken()));
    auto *left = AppLabel::key(QStringLiteral("chat.groupLeft"), GroupsStyle::Panel::kLeftNote);
    left->setObjectName(QStringLiteral("group-left-note"));
    left->setAlignment(Qt::AlignCenter);
    left->setWordWrap(true);
    left->setContentsMargins(GroupsStyle::Panel::kLeftNotePadding);
    column->addWidget(left);
}

// The group's avatar, name and count, and the "Message" action where the
// panel offers it.
void GroupInfoPanel::addHeader(QVBoxLayout *column, const QString &name, const GroupRules::Roles &r)
{
    const QString count = GroupRules::countText(m_data.total, m_data.info);
    column->addWidget(new GroupHeader(m_data.args.gid, name, count, r.owner, m_data.myToken()));

    if (m_data.args.onSendMessage) {
        // The callback is copied into the handler. In a dialog the request to close goes out
        // before it runs, so the order here decides what the user sees first.
        auto send = m_data.args.onSendMessage;
        QPointer<GroupInfoPanel> self(this);
        column->addWidget(blueAction([self, send] {
            if (!self)
                return;
            self->popIfPresentedAsDialog();
            send();
        }));
    }
}

void GroupInfoPanel::addMembers(QVBoxLayout *column, const GroupRules::Roles &r)
{
    column->addWidget(sectionLabel(QStringLiteral("group.members")));
    GroupMembersBlock::Input input;
    input.loadingMembers = m_data.loadingMembers;
    input.members = m_data.members;
    input.myUid = m_data.myUid();
    input.token = m_data.myToken();
    input.editMode = m_data.editMode;
    input.roles = r;
    // Empty until the details are there, or when they name no owner.
    input.ownerUid = m_data.info ? m_data.info->gOwnerUserUid.value_or(QString()) : QString();
    input.loadingMore = m_data.loadingMore;
    input.total = m_data.total;
    // Remembers the names this build shows. The session handler compares against them, so they
    // must be stored with each build of the grid.
    m_data.shownNames = memberNames();
    input.names = m_data.shownNames;
    GroupMembersBlock::Callbacks callbacks;
    QPointer<GroupInfoPanel> self(this);
    callbacks.invite = [self] { if (self) self->m_edits->inviteMembers(); };
    // Reads the mode at the time of the tap, not the one at build time.
    callbacks.toggleEditMode = [self] { if (self) self->setEditMode(!self->m_data.editMode); };
    callbacks.remove = [self](const GroupMemberInfo &m) { if (self) self->m_edits->removeMember(m); };
    callbacks.loadMore = [self] { if (self) self->loadMore(); };
    column->addWidget(new GroupMembersBlock(input, callbacks));
}

// Name, notice, my alias, mute, share and (for the owner) the friend-adding
// switch.
void GroupInfoPanel::addSettings(QVBoxLayout *column, const QString &name, const GroupRules::Roles &r, bool idle)
{
    QPointer<GroupInfoPanel> self(this);
    column->addWidget(hairline());
    column->addWidget(sectionLabel(QStringLiteral("group.settings")));
    // Name and alias can be tapped by any member while idle; the notice below also needs a
    // manager.
    column->addWidget(infoRow(QStringLiteral("group-row-name"), AppStrings::s(QStringLiteral("group.name")), name,
                              idle ? editTap(&GroupMemberEdits::editGroupName) : nullptr));
    // Three cases in this order: still loading, a text that is not empty, and otherwise "not set".
    // An empty notice thus reads the same as a missing one, but neither shows before the details
    // have been read.
    QString notice;
    if (m_data.loading)
        notice = AppStrings::s(QStringLiteral("group.loading"));
    else if (m_data.info && !m_data.info->gNotice.value_or(QString()).isEmpty())
        notice = *m_data.info->gNotice;
    else
        notice = AppStrings::s(QStringLiteral("common.notSet"));
    column->addWidget(infoRow(QStringLiteral("group-row-notice"), AppStrings::s(QStringLiteral("group.notice")), notice,
                              idle && r.manager ? editTap(&GroupMemberEdits::editGroupNotice) : nullptr));
    const QString alias = m_data.info ? m_data.info->nicknameInGroup.value_or(QString()) : QString();
    column->addWidget(infoRow(QStringLiteral("group-row-alias"), AppStrings::s(QStringLiteral("group.myAlias")),
                              alias.isEmpty() ? AppStrings::s(QStringLiteral("common.notSet")) : alias,
                              idle ? editTap(&GroupMemberEdits::editMyNickname) : nullptr));
    // Does not depend on `idle`: muting is the user's own setting and does not go through manage,
    // so it stays usable during a request.
    column->addWidget(switchRow(QStringLiteral("group-row-mute"), AppStrings::s(QStringLiteral("group.mute")), m_data.muted,
                                [self](bool v) { if (self) self->toggleMuted(v); }));
    column->addWidget(infoRow(QStringLiteral("group-info-share"), AppStrings::s(QStringLiteral("group.share")), {},
                              [self] { if (self) self->openGroupShare(); }));
    // An empty OnChanged gives the switch no handler while busy, yet it still shows the current
    // value.
    if (r.owner)
        column->addWidget(switchRow(QStringLiteral("group-row-no-add-friend"),
                                    AppStrings::s(QStringLiteral("group.noAddFriend")), m_admin->noAddFriend(),
                                    idle ? AppSwitch::OnChanged([self](bool v) { if (self) self->m_admin->toggleNoAddFriend(v); })
                                         : AppSwitch::OnChanged()));
}

// For managers: mute all; for the owner also admins, auto-clear, transfer and
// dismiss.
void GroupInfoPanel::addAdministration(QVBoxLayout *column, const GroupRules::Roles &r, bool idle)
{
    QPointer<GroupInfoPanel> self(this);
    column->addWidget(hairline());
    column->addWidget(sectionLabel(QStringLiteral("group.manage")));
    column->addWidget(switchRow(QStringLiteral("group-row-mute-all"), AppStrings::s(QStringLiteral("group.muteAll")),
                                m_admin->muteAll(),
                                idle ? AppSwitch::OnChanged([self](bool v) { if (self) self->m_admin->toggleMuteAll(v); })
                                     : AppSwitch::OnChanged()));
    // Admins stop here, with the mute switch as their one administration row.
    if (!r.owner)
        return;
    column->addWidget(infoRow(QStringLiteral("group-row-admins"), AppStrings::s(QStringLiteral("group.admins")), {},
                              idle ? adminTap(&GroupAdminActions::manageAdmins) : nullptr));
    // Shows the period kept by the admin helper, which is 0 days until details have been applied.
    column->addWidget(infoRow(QStringLiteral("group-row-auto-clear"), AppStrings::s(QStringLiteral("group.autoClear")),
                              GroupRules::autoClearLabel(m_admin->retentionDays()),
                              idle ? adminTap(&GroupAdminActions::pickAutoClear) : nullptr));
    column->addWidget(infoRow(QStringLiteral("group-row-transfer"), AppStrings::s(QStringLiteral("group.transfer")), {},
                              idle ? adminTap(&GroupAdminActions::transferOwner) : nullptr));
    column->addWidget(dangerRow(QStringLiteral("group-row-dismiss"), AppStrings::s(QStringLiteral("group.dismiss")),
                                idle ? adminTap(&GroupAdminActions::dismissGroup) : nullptr));
}

// --- dialog ------------------------------------------------------------------------------

QCoro::Task<void> showGroupInfoDialog(QWidget *context, GroupPort &session, QString groupName, QString gid,
                                      std::function<void(QString)> onLocateMessage,
                                      std::function<void(const GroupShareRequest &)> onOpenGroupShare)
{
    GroupInfoPanel::Args args;
    args.gid = gid;
    args.groupName = groupName;
    args.onLocateMessage = std::move(onLocateMessage);
    args.onOpenGroupShare = std::move(onOpenGroupShare);
    // Makes popIfPresentedAsDialog emit closeRequested, which the connection below turns into
    // closing the frame.
    args.presentedAsDialog = true;
    auto *panel = new GroupInfoPanel(session, std::move(args));
    QPointer<ProfileChromeDialogFrame> frame = ProfileChromeDialogFrame::open(context, QString(), panel, 420, 620);
    frame->setObjectName(QStringLiteral("group-info-dialog"));
    QObject::connect(panel, &GroupInfoPanel::closeRequested, frame, &ProfileChromeDialogFrame::closeDialog);
    // Same check as in the small dialogs: a frame that has already closed would leave nothing to
    // wait for.
    if (frame && !frame->isClosed()) {
        auto signalled = qv::signalOrGone(frame.data(), &ProfileChromeDialogFrame::closed);
        co_await signalled;
    }
}
