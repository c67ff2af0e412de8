#pragma once

// What the group info panel shares with its parts, the administration rows and
// the member edits: the group as loaded, the panel's flags and its service. The
// panel owns it and hands it to each part together with the panel's steps a
// part may run (GroupPanelSteps). Main thread.

#include "app/im/api/api_records.h"
#include "app/social/groups/group_rules.h"

#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class GroupService;
class QWidget;

// What the shared materials dialog is opened with.
struct GroupShareRequest
{
    QString gid;
    QString groupName;
    bool isOwner = false;
    std::optional<QString> notice;
    std::function<void(QString)> onLocateMessage;
};

struct GroupInfoPanelArgs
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

struct GroupPanelData
{
    GroupRules::Roles roles() const;
    QString myUid() const;
    QString myToken() const;

    GroupInfoPanelArgs args;
    GroupService *service = nullptr;
    std::optional<GroupInfo> info;
    QList<GroupMemberInfo> members;
    int total = -1;
    bool loading = true;
    bool loadingMembers = true;
    bool loadingMore = false;
    bool editMode = false;
    // A management request is running: rows that would start another have no handler.
    bool busy = false;
    bool muted = false;
    int loadGeneration = 0;
    // The names the member grid shows, by uid (see GroupInfoPanel::memberNames()).
    QHash<QString, QString> shownNames;
};

// The panel's steps its parts run.
class GroupPanelSteps
{
public:
    // What a successful management request leads to: the panel reloads, or
    // (leaving, dismissing) the roster is read again and a presented dialog
    // closes.
    enum class AfterSuccess { reload, leave };

    // The widget the parts' dialogs open over.
    virtual QWidget *dialogParent() = 0;
    // The panel is on screen (feedback and follow-up dialogs only then).
    virtual bool shown() const = 0;
    virtual void say(const QString &text) = 0;
    virtual QCoro::Task<bool> confirm(QString message, QString title, bool danger) = 0;
    // One management request with the panel busy meanwhile: `request` is
    // sent, the reply's feedback shown and after "1" `after` done; then the
    // panel is idle again.
    virtual QCoro::Task<void> manage(std::function<QCoro::Task<std::optional<QString>>()> request,
                                     AfterSuccess after, QString successText, QString notOwnerTip = {},
                                     QString notMemberTip = {}) = 0;
    virtual void scheduleRebuild() = 0;
    virtual QCoro::Task<void> load() = 0;

protected:
    ~GroupPanelSteps() = default;
};
