#pragma once

// One group shown to a member: avatar, name, id and member count; the member
// grid with invitation and removal; the settings (name, announcement, the
// user's alias, the local mute, the shared materials, the adding-friend
// restriction); the administration for the owner and the admins; and leave
// (members) or dismiss (owner). The contacts page embeds it with a "Message"
// action; a group chat opens it as a dialog (showGroupInfoDialog).
//
// The panel reads and changes the group through its GroupService, and
// reloads only after its own successful actions. Roles come from the loaded
// details alone: nobody is owner or admin before they arrive. Management
// requests are guarded by busy(): while one runs, the rows that would start
// another have no handler. Every result that arrives after the panel is gone
// is dropped.
//
//   auto *panel = new GroupInfoPanel(session, {.gid = gid, .groupName = name,
//                                              .onSendMessage = [..] { ... }});
//
// Main thread.

#include "app/social/groups/group_panel_data.h"

#include <QList>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class GroupAdminActions;
class GroupMemberEdits;
class GroupService;
class GroupPort;
class QScrollArea;
class QVBoxLayout;

class GroupInfoPanel : public QWidget, private GroupPanelSteps
{
    Q_OBJECT
public:
    using Args = GroupInfoPanelArgs;

    GroupInfoPanel(GroupPort &session, Args args, QWidget *parent = nullptr);
    ~GroupInfoPanel() override;

    // --- state --------------------------------------------------------------------
    const QString &gid() const { return m_data.args.gid; }
    const std::optional<GroupInfo> &info() const { return m_data.info; }
    const QList<GroupMemberInfo> &members() const { return m_data.members; }
    int total() const { return m_data.total; }
    bool loading() const { return m_data.loading; }
    bool loadingMembers() const { return m_data.loadingMembers; }
    bool loadingMore() const { return m_data.loadingMore; }
    bool editMode() const { return m_data.editMode; }
    bool busy() const { return m_data.busy; }
    bool muted() const { return m_data.muted; }
    GroupRules::Roles roles() const { return m_data.roles(); }
    QString myNicknameInGroup() const;
    GroupService &service() const { return *m_data.service; }
    // The administration rows and the settings they show.
    GroupAdminActions &admin() const { return *m_admin; }
    // Invitations, removals, leaving and the name, announcement and alias edits.
    GroupMemberEdits &edits() const { return *m_edits; }
    // The widget named `key` in the panel's content (rows, switches, cells).
    QWidget *part(const QString &key) const;

    // --- loading ------------------------------------------------------------------
    // Details, then the first page of members (the old content stays until then).
    QCoro::Task<void> load() override;
    QCoro::Task<void> loadMembers(int offset);
    void loadMore();
    // What load() and loadMembers() do with their answers.
    void applyDetails(const std::optional<GroupInfo> &info);
    void applyMembers(int offset, const GroupMemberPage &page);

    // --- the panel's own actions ----------------------------------------------------
    void setEditMode(bool on);
    QCoro::Task<void> toggleMuted(bool value);
    void openGroupShare();

    // The feedback of a management reply, shown as a snack bar; true for "1".
    bool handleResult(const std::optional<QString> &result, const QString &successText,
                      const QString &notOwnerTip = {}, const QString &notMemberTip = {});

signals:
    // After every change of what the panel shows.
    void stateChanged();
    // A presented dialog should close (after leaving or dismissing).
    void closeRequested();

private:
    // The steps the administration rows and the member edits run.
    QWidget *dialogParent() override { return this; }
    bool shown() const override;
    void say(const QString &text) override;
    QCoro::Task<bool> confirm(QString message, QString title, bool danger) override;
    QCoro::Task<void> manage(std::function<QCoro::Task<std::optional<QString>>()> request, AfterSuccess after,
                             QString successText, QString notOwnerTip = {}, QString notMemberTip = {}) override;
    void scheduleRebuild() override;

    void rebuild();
    QWidget *buildContent();
    void addLeftNote(QVBoxLayout *column);
    void addHeader(QVBoxLayout *column, const QString &name, const GroupRules::Roles &r);
    void addMembers(QVBoxLayout *column, const GroupRules::Roles &r);
    void addSettings(QVBoxLayout *column, const QString &name, const GroupRules::Roles &r, bool idle);
    void addAdministration(QVBoxLayout *column, const GroupRules::Roles &r, bool idle);
    // A row's tap that runs a member edit or an administration step while the
    // panel lives.
    template <class Method>
    std::function<void()> editTap(Method method);
    template <class Method>
    std::function<void()> adminTap(Method method);
    void popIfPresentedAsDialog();
    QHash<QString, QString> memberNames() const;

    GroupPanelData m_data;
    GroupAdminActions *m_admin;
    GroupMemberEdits *m_edits;

    QScrollArea *m_scroll;
    QPointer<QWidget> m_content;
    bool m_rebuildPending = false;
};

// Shows the panel of `gid` in a 420 x 620 dialog over the window of
// `context`, without the "Message" action. Completes when it closes.
QCoro::Task<void> showGroupInfoDialog(QWidget *context, GroupPort &session, QString groupName, QString gid,
                                      std::function<void(QString)> onLocateMessage,
                                      std::function<void(const GroupShareRequest &)> onOpenGroupShare);
