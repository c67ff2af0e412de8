#pragma once

// The right-hand pane of the main window for one conversation: the header
// with the peer and the conversation's actions, the message list with its time
// separators, and the composer. It opens the conversation through the
// window's SessionServices (which marks it read), follows the session while
// it is shown, and can open around one message and point it out.
//
// The home shell makes one page per conversation shown:
//
//   auto *page = new ChatPage(&window, session, conversation);   // or with a fingerprint to locate
//   page->onOpenFriendProfile = [..](const FriendEntity &f) { ... };
//   page->onLocateMessage = [..](const Conversation &c, const QString &fp) { ... };
//
// Pictures, videos, the image editor, the QR scan and "Save as" open the
// workspace's own pages by default (ChatPageMedia); what other parts show
// (group panels, calls, search) is handed in through the hooks below; the
// header and composer do not show an action whose hook is unset (set hooks
// before the first load, which starts on the next turn of the event loop).
//
// Main thread.

#include "app/chat/bubbles/message_bubble.h"
#include "app/core/models/chat_message.h"
#include "app/core/models/conversation.h"
#include "app/core/models/friend_entity.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AppLabel;
class ChatAvatarMenu;
class ChatComposer;
class ChatHeader;
class ChatMessageList;
class EmptyState;
class MessageMenu;
class QStackedWidget;
class QVBoxLayout;
class SessionServices;
class WindowContext;

class ChatPage : public QWidget
{
    Q_OBJECT
public:
    // `window` may be null (no search dialog then). The first load starts on
    // the next turn of the event loop, so hooks set right after construction
    // apply to it.
    ChatPage(WindowContext *window, SessionServices &session, Conversation conversation,
             std::optional<QString> locateFingerprint = std::nullopt, QWidget *parent = nullptr);
    ~ChatPage() override;

    // Shows another conversation in this page: the old draft is saved, the
    // panels close and the new one loads.
    void setConversation(const Conversation &conversation);
    const Conversation &conversation() const { return m_conversation; }

    // --- hooks of the shell and of the other parts ---------------------------------
    std::function<void(const FriendEntity &friendEntity)> onOpenFriendProfile;
    std::function<void(const Conversation &conversation, const QString &fingerprint)> onLocateMessage;
    // The image viewer with these pictures, starting at `index` (default: the viewer page).
    std::function<void(const QList<ChatMessage> &images, int index)> onOpenImages;
    std::function<void(const VideoOpenRequest &request)> onOpenVideo;
    std::function<void(const QString &groupId, const QString &title)> onOpenGroupInfo;
    std::function<void(const QString &groupId, const QString &title, bool isOwner)> onOpenGroupShare;
    std::function<void(bool video, const QString &peerUid, const QString &peerName)> onCall;
    // The chat search scoped to this conversation (unset: the search dialog of
    // the window's chats, when there is one).
    std::function<void(const Conversation &conversation)> onOpenSearch;
    // How the messages are read (tests slow it down); the session's own by default.
    std::function<QCoro::Task<QList<ChatMessage>>(Conversation conversation)> openConversation;

    // --- operations ---------------------------------------------------------------
    QCoro::Task<void> load();
    QCoro::Task<void> locateQuotedMessage(QString fingerprint);
    void openQuoteReader(const ChatMessage &message);
    void openImage(const ChatMessage &message);
    void openAlbumImage(const ChatMessage &message, int index);
    void openPeerProfile();

    // --- state ----------------------------------------------------------------------
    const QList<ChatMessage> &messages() const { return m_messages; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &highlightFingerprint() const { return m_highlight; }
    // "deleted", "loading", "empty" or "list".
    QString bodyState() const;
    // The user can no longer post here (a group left): the composer gives way
    // to a notice.
    bool readOnly() const;
    ChatComposer *composer() const { return m_composer; }
    ChatHeader *header() const { return m_header; }
    ChatMessageList *list() const { return m_list; }
    MessageMenu *menu() const { return m_menu; }
    // What the senders' avatars offer (a friend's profile, "@ name").
    ChatAvatarMenu &avatars() const { return *m_avatars; }

    int highlightClearMs = 2500;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // A chat that comes into view is ready for typing (once loaded).
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The constructor's steps.
    QWidget *buildBody();
    void buildFooter(QVBoxLayout &column, SessionServices &session);
    void wireMedia();
    void wireComposer();
    void wireList();
    void wireHeader();
    void followSession();

    // The roster changed: the rows again when the names they show did.
    void onRosterChanged();
    // The conversation list changed: the chrome, and the chat opened again
    // when the session no longer has it open (reopenIfLeft).
    void onConversationsChanged();
    void reopenIfLeft();
    // Stored messages changed: the open conversation's messages read again.
    void onMessagesChanged();
    // Every connection to the session and its services ends.
    void disconnectSession();
    QCoro::Task<void> readMessages();
    void mergeSentSince(QList<ChatMessage> &list, quint64 startedAt);
    QCoro::Task<QList<ChatMessage>> readNewest(Conversation conversation);
    void showMessages(const QList<ChatMessage> &messages);
    QHash<QString, QString> friendNames() const;
    void upsertOutgoing(const ChatMessage &message);
    void appendMessage(const ChatMessage &message);
    void scrollToHighlight(const QString &fingerprint);
    void refreshChrome();
    void hideUnavailableActions();
    void refreshUploadStates();
    bool conversationExists() const;
    QString myUid() const;
    std::optional<QString> token() const;
    QString title() const;
    void say(const QString &text);

    QPointer<WindowContext> m_windowContext;
    QPointer<SessionServices> m_session;
    Conversation m_conversation;
    QString m_conversationId;
    std::optional<QString> m_locate;
    QList<ChatMessage> m_messages;
    QHash<QString, QString> m_shownNames;
    bool m_loading = true;
    int m_lastRevision = -1;
    // The reads of the messages (readMessages): one at a time, another after
    // it when something changed meanwhile; a new conversation drops them.
    bool m_opening = false;
    bool m_deletedShown = false; // "Chat deleted" shows: the conversation left the list
    bool m_reading = false;
    bool m_readAgain = false;
    int m_readGeneration = 0;
    quint64 m_sendSequence = 0;
    QList<std::pair<quint64, ChatMessage>> m_sentWhileReading;
    std::optional<QString> m_highlight;
    int m_highlightGeneration = 0;

    ChatHeader *m_header;
    QStackedWidget *m_body;
    EmptyState *m_deleted;
    QWidget *m_skeleton;
    EmptyState *m_empty;
    ChatMessageList *m_list;
    ChatComposer *m_composer;
    AppLabel *m_readOnlyNotice;
    AppLabel *m_error;
    MessageMenu *m_menu;
    ChatAvatarMenu *m_avatars;
};
