#pragma once

// The contacts tab of the home shell. A 280-wide left pane holds the search
// field with the add-friend button and the virtual list of the new-friend
// requests, the groups and the friends under their letters A-Z and "#" (or
// the flat search results); the right pane shows the profile of the selected
// friend, the information panel of the selected group, or a hint.
//
// The shell connects openConversation and locateMessage (they switch to the
// chat tab). The page rebuilds whenever the session notifies, keeping its
// selection on the session's current record and dropping one that vanished.
//
// Main thread.

#include "app/chat/contacts/contacts_profiles.h"
#include "app/chat/contacts/contacts_rows.h"
#include "app/core/models/conversation.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class ContactsDelegate;
class ContactsHover;
class ContactsListModel;
class ContactsPort;
class EmptyState;
class QLineEdit;
class QListView;
class QStackedWidget;
class WindowContext;

class ContactsPage : public QWidget
{
    Q_OBJECT
public:
    // Over the window's contacts port, with the stand-in profile panels.
    explicit ContactsPage(WindowContext *window, QWidget *parent = nullptr);
    // Over the window's contacts port with these profile panels.
    ContactsPage(WindowContext *window, std::unique_ptr<ContactsProfiles> profiles, QWidget *parent = nullptr);
    // `session` must outlive the page; `profiles` null: the stand-in panels.
    ContactsPage(ContactsPort *session, std::unique_ptr<ContactsProfiles> profiles, QWidget *parent = nullptr);
    ~ContactsPage() override;

    // --- state (tests and shots read it) ----------------------------------------------
    const QString &query() const { return m_query; }
    const QList<FriendRequestEntity> &friendRequests() const { return m_friendRequests; }
    int friendReqUnread() const { return m_friendReqUnread; }
    const std::optional<FriendEntity> &selectedFriend() const { return m_selectedFriend; }
    const std::optional<GroupEntity> &selectedGroup() const { return m_selectedGroup; }
    bool sectionExpanded(ContactsRows::Section section) const;

    ContactsListModel *model() const { return m_model; }
    QListView *listView() const { return m_list; }
    QLineEdit *searchField() const { return m_search; }
    // The right pane's current content: the hint, the friend profile
    // ("detail-<uid>") or the group column ("group-detail-<gid>").
    QWidget *detail() const;

    // --- actions (the rows, buttons and menus call these) ----------------------------
    void selectFriend(const FriendEntity &friendEntity);
    void selectGroup(const GroupEntity &group);
    void toggleSection(ContactsRows::Section section);
    // What a click on the list row `row` does.
    void activateRow(int row);
    // The group menu ("Message", "View group") at `globalPosition`.
    QCoro::Task<void> showGroupMenu(GroupEntity group, QPoint globalPosition);
    QCoro::Task<void> refreshFriendReqUnread();
    // The roster, offline messages, then the friend requests.
    QCoro::Task<void> refreshAll();
    // The friend-request dialog; the requests are read again after it closes.
    QCoro::Task<void> openFriendRequests();
    QCoro::Task<void> openFriendConversation(FriendEntity friendEntity);
    QCoro::Task<void> openGroupConversation(GroupEntity group);

signals:
    // Switch to the chat tab with this conversation.
    void openConversation(const Conversation &conversation);
    // Switch to the chat tab at the message `fingerprint` of the conversation.
    void locateMessage(const Conversation &conversation, const QString &fingerprint);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    QWidget *buildHeader();
    void rebuild();
    void refreshSelection();
    void showDetail();
    ContactsRows::State state() const;
    int hoverRowAt(QPoint viewportPos) const;

    static QCoro::Task<void> requestsFlow(QPointer<ContactsPage> page);
    static QCoro::Task<void> refreshAllFlow(QPointer<ContactsPage> page);
    static QCoro::Task<void> friendRequestsDialogFlow(QPointer<ContactsPage> page);
    static QCoro::Task<void> groupMenuFlow(QPointer<ContactsPage> page, GroupEntity group, QPoint globalPosition);
    static QCoro::Task<void> friendConversationFlow(QPointer<ContactsPage> page, FriendEntity friendEntity);
    static QCoro::Task<void> groupConversationFlow(QPointer<ContactsPage> page, GroupEntity group,
                                                   std::optional<QString> fingerprint);

    QPointer<ContactsPort> m_session;
    std::unique_ptr<ContactsProfiles> m_profiles;

    QString m_query;
    int m_friendReqUnread = 0;
    QList<FriendRequestEntity> m_friendRequests;
    bool m_newFriendsExpanded = true;
    bool m_groupsExpanded = true;
    bool m_peopleExpanded = true;
    std::optional<FriendEntity> m_selectedFriend;
    std::optional<GroupEntity> m_selectedGroup;
    int m_requestGeneration = 0;

    QLineEdit *m_search = nullptr;
    QWidget *m_clear = nullptr;
    QStackedWidget *m_leftBody = nullptr;
    QListView *m_list = nullptr;
    EmptyState *m_empty = nullptr;
    ContactsListModel *m_model = nullptr;
    ContactsDelegate *m_delegate = nullptr;
    ContactsHover *m_hover = nullptr;
    QStackedWidget *m_right = nullptr;
    QWidget *m_pick = nullptr;
    QWidget *m_shownDetail = nullptr;
    std::optional<FriendEntity> m_shownFriend; // what the detail was built from
    std::optional<GroupEntity> m_shownGroup;
};
