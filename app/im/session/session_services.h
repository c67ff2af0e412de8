#pragma once

// The messenger's session services of one window, made in dependency order
// over the window's SessionEnvironment and gone in reverse. Each is handed
// what it uses in its constructor, all of it made before it (the services'
// headers show the graph; a check in the tests fails on a cycle):
//   ServiceCommons          the environment, REST client, clock, notifications
//   SignInState             the signed-in user, booting, signing in, the error shown
//   ImTokenService          the IM token and its refresh
//   EmailSignInService      e-mail code sign-in at the providers, their tokens' validity
//   ImLinkService           the IM HTTP and TCP logins, link reports
//   RosterService           friends, groups, group creation, the user's profile
//   ConversationService     the conversation list, drafts, mutes, mention marks
//   MessageService          sending, uploads, acknowledgements
//   RevokeService           revoke, delete for everybody, local delete, take-backs received
//   CompanionDeviceService  QR login and companion-device mode
//   ReceiveService          received and offline messages, their notifications
//   CallRecordService       call records
//   SessionLifecycle        start-up, sign-in and what follows it, reconnection, sign-out
// A later service tells an earlier one nothing directly: the earlier one
// emits a signal the later one takes (a kick-out of the link, a confirmed QR
// login, the roster read again).
// The window's context holds the set (forWindow); tests, tools, fuzz targets
// and benchmarks make one directly over their own environment.
//
// How pages reach the session: a page that shows or edits what the session
// keeps (the chat list, contacts, groups, moments, profiles) goes through its
// feature's port (ChatsPort, ContactsPort, GroupPort, MomentsPort,
// ProfilePort: what the page reads and calls, served from this set by a
// session port and by a fake in tests and uishots). The open chat (ChatPage
// and its composer, menus and pickers) is the one part that takes the whole
// set: it sends, uploads, takes back, marks read and follows every kind of
// change at once, so a port would restate the set; its tests run it over the
// real services against the fake servers (SessionHarness). A new page takes a
// port.
//
// Each change has its own signal on the service it belongs to:
// SignInState::signInChanged(), ImLinkService::linkChanged(),
// ConversationService::conversationsChanged(), draftsChanged(), mutesChanged()
// and messagesChanged(), RosterService::changed() and
// MessageService::uploadsChanged(); partsChanged() comes once per notification
// with the mask of what changed, for listeners of several kinds.
//
// Main thread only.

#include "app/core/models/user_entity.h"
#include "app/im/rest/rest_client.h"
#include "app/im/session/service_commons.h"
#include "app/im/session/session_environment.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class CallRecordService;
class CompanionDeviceService;
class ConversationService;
class EmailSignInService;
class ImLinkService;
class ImTokenService;
class MessageService;
class ReceiveService;
class RevokeService;
class RosterService;
class SessionLifecycle;
class SignInState;
class WindowContext;

class SessionServices : public QObject
{
    Q_OBJECT
public:
    explicit SessionServices(SessionEnvironment env, QObject *parent = nullptr);
    ~SessionServices() override;
    Q_DISABLE_COPY(SessionServices)

    // The window's set, made on first use over the window's own objects
    // (secure storage, provider gate, and in the main window the IM client,
    // the chat database, the favorites and mute stores and the badge of the
    // window's notification service).
    static SessionServices &forWindow(WindowContext &window);
    static SessionEnvironment environmentFor(WindowContext &window);

    ServiceCommons &commons() { return *m_commons; }
    const SessionEnvironment &environment() const { return m_commons->environment(); }
    RestClient &restClient() { return m_commons->restClient(); }
    // The window's image cache, for dropping changed avatars (set by the
    // window's port; the session layer does not know the UI kit).
    void setCachedImageEviction(std::function<void(const QString &url)> evict)
    {
        m_commons->setCachedImageEviction(std::move(evict));
    }
    // The avatar picture of a message notification, from the window's image
    // cache (set by the window's port, as above).
    void setNotificationIcon(decltype(SessionEnvironment::notificationIcon) icon)
    {
        m_commons->setNotificationIcon(std::move(icon));
    }

    SignInState &signIn() { return *m_signIn; }
    const SignInState &signIn() const { return *m_signIn; }
    EmailSignInService &emailSignIn() { return *m_emailSignIn; }
    ImTokenService &tokens() { return *m_tokens; }
    ImLinkService &link() { return *m_link; }
    const ImLinkService &link() const { return *m_link; }
    RosterService &roster() { return *m_roster; }
    const RosterService &roster() const { return *m_roster; }
    ConversationService &conversations() { return *m_conversations; }
    const ConversationService &conversations() const { return *m_conversations; }
    ReceiveService &receive() { return *m_receive; }
    MessageService &messages() { return *m_messages; }
    RevokeService &revokes() { return *m_revokes; }
    CompanionDeviceService &companion() { return *m_companion; }
    CallRecordService &callRecords() { return *m_callRecords; }
    SessionLifecycle &lifecycle() { return *m_lifecycle; }

    // The signed-in user (SignInState's) and whether the IM link is up.
    const std::optional<UserEntity> &user() const;
    bool imOnline() const;

    qint64 nowMs() const;

    // What a change notification is about (ServiceCommons::Change).
    using Change = ServiceCommons::Change;
    using enum ServiceCommons::Change;
    // Emits the signal of each change in `what` on the service it belongs
    // to, then partsChanged(), then sets the badge to the unread total.
    void notifyListeners(unsigned what = Everything);
    // Stored messages changed: the conversations' revision() moves on and
    // listeners are told (of the messages, the conversations and the
    // changes in `also`).
    void noteMessagesChanged(unsigned also = 0);

Q_SIGNALS:
    // Once per notification, with the changes it is about (a listener of
    // several kinds tests the mask instead of taking each signal; each
    // service's own signal comes with it).
    void partsChanged(unsigned what);

private:
    // Made in this order; gone in reverse.
    std::unique_ptr<ServiceCommons> m_commons;
    std::unique_ptr<SignInState> m_signIn;
    std::unique_ptr<ImTokenService> m_tokens;
    std::unique_ptr<EmailSignInService> m_emailSignIn;
    std::unique_ptr<ImLinkService> m_link;
    std::unique_ptr<RosterService> m_roster;
    std::unique_ptr<ConversationService> m_conversations;
    std::unique_ptr<MessageService> m_messages;
    std::unique_ptr<RevokeService> m_revokes;
    std::unique_ptr<CompanionDeviceService> m_companion;
    std::unique_ptr<ReceiveService> m_receive;
    std::unique_ptr<CallRecordService> m_callRecords;
    std::unique_ptr<SessionLifecycle> m_lifecycle;
};
