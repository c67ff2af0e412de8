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

#include "app/im/api/api_records.h"
#include "app/social/groups/group_rules.h"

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
class GroupSession;
class QScrollArea;
class QVBoxLayout;

// What the shared materials dialog is opened with.
struct GroupShareRequest
{
    QString gid;
    QString groupName;
    bool isOwner = false;
    std::optional<QString> notice;
    std::function<void(QString)> onLocateMessage;
};

class GroupInfoPanel : public QWidget
{
    Q_OBJECT
public:
    struct Args
    {
        QString gid;
        QString groupName;
        // Opens the group's chat; unset: no "Message" action.
        std::function<void()> onSendMessage;
        // Shows one of the group's messages in its chat (from the shared materials).
        std::function<void(QString)> onLocateMessage;
        // Opens the shared materials; unset: the row does nothing.
        std::function<void(const GroupShareRequest &)> onOpenGroupShare;
        // The panel sits in a dialog: leaving or dismissing closes it.
        bool presentedAsDialog = false;
        // False: nothing is requested until load() (screenshots, tests).
        bool loadOnStart = true;
    };

    GroupInfoPanel(GroupSession &session, Args args, QWidget *parent = nullptr);
    ~GroupInfoPanel() override;

    // --- state --------------------------------------------------------------------
    const QString &gid() const { return m_args.gid; }
    const std::optional<GroupInfo> &info() const { return m_info; }
    const QList<GroupMemberInfo> &members() const { return m_members; }
    int total() const { return m_total; }
    bool loading() const { return m_loading; }
    bool loadingMembers() const { return m_loadingMembers; }
    bool loadingMore() const { return m_loadingMore; }
    bool editMode() const { return m_editMode; }
    bool busy() const { return m_busy; }
    bool muted() const { return m_muted; }
    GroupRules::Roles roles() const;
    QString myNicknameInGroup() const;
    GroupService &service() const { return *m_service; }
    // The administration rows and the settings they show.
    GroupAdminActions &admin() const { return *m_admin; }
    // Invitations, removals, leaving and the name, announcement and alias edits.
    GroupMemberEdits &edits() const { return *m_edits; }
    // The widget named `key` in the panel's content (rows, switches, cells).
    QWidget *part(const QString &key) const;

    // --- loading ------------------------------------------------------------------
    // Details, then the first page of members (the old content stays until then).
    QCoro::Task<void> load();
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
    friend class GroupAdminActions;
    friend class GroupMemberEdits;

    // What a successful management request leads to: the panel reloads, or
    // (leaving, dismissing) the roster is read again and a presented dialog
    // closes.
    enum class AfterSuccess { reload, leave };
    // One management request with the panel busy meanwhile: `request` is
    // sent, the reply's feedback shown (handleResult) and after "1" `after`
    // done; then the panel is idle again.
    QCoro::Task<void> manage(std::function<QCoro::Task<std::optional<QString>>()> request, AfterSuccess after,
                             QString successText, QString notOwnerTip = {}, QString notMemberTip = {});
    void rebuild();
    void scheduleRebuild();
    QWidget *buildContent();
    void say(const QString &text);
    QCoro::Task<bool> confirm(QString message, QString title, bool danger);
    void popIfPresentedAsDialog();
    bool shown() const;
    QString myUid() const;
    QString myToken() const;
    QHash<QString, QString> memberNames() const;

    Args m_args;
    GroupService *m_service;
    GroupAdminActions *m_admin;
    GroupMemberEdits *m_edits;
    std::optional<GroupInfo> m_info;
    QList<GroupMemberInfo> m_members;
    int m_total = -1;
    bool m_loading = true;
    bool m_loadingMembers = true;
    bool m_loadingMore = false;
    bool m_editMode = false;
    bool m_busy = false;
    bool m_muted = false;
    int m_loadGeneration = 0;
    // The names the member grid shows, by uid (see memberNames()).
    QHash<QString, QString> m_shownNames;

    QScrollArea *m_scroll;
    QPointer<QWidget> m_content;
    bool m_rebuildPending = false;
};

// Shows the panel of `gid` in a 420 x 620 dialog over the window of
// `context`, without the "Message" action. Completes when it closes.
QCoro::Task<void> showGroupInfoDialog(QWidget *context, GroupSession &session, QString groupName, QString gid,
                                      std::function<void(QString)> onLocateMessage,
                                      std::function<void(const GroupShareRequest &)> onOpenGroupShare);
