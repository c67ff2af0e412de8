#pragma once

// The messenger's session of one window as the pages see it: a thin facade
// over the window's SessionServices (session_services.h lists them), which
// the window's context owns. Pages read the state and the services through
// it, start and end the session (SessionLifecycle) and listen to the
// per-change signals of the services or to partsChanged().
//
// Main thread only. The facade may go before the services; a page's
// asynchronous step re-checks it after each wait.

#include "app/core/models/chat_message.h"
#include "app/core/models/conversation.h"
#include "app/core/models/friend_entity.h"
#include "app/core/models/group_entity.h"
#include "app/core/models/voip_record_meta.h"
#include "app/im/account/halvento_auth_api.h"
#include "app/im/account/quorvex_auth_api.h"
#include "app/im/api/api_records.h"
#include "app/im/session/session_services.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

class SessionController : public QObject
{
    Q_OBJECT
public:
    explicit SessionController(SessionServices &services, QObject *parent = nullptr);
    // The window's controller, made on first use over the window's
    // SessionServices (SessionServices::forWindow). Call bootstrap() (main
    // window) or restoreForSubWindow() once after making it.
    static SessionController &instance(WindowContext &window);
    static SessionEnvironment environmentFor(WindowContext &window)
    {
        return SessionServices::environmentFor(window);
    }
    ~SessionController() override;
    Q_DISABLE_COPY(SessionController)

    SessionServices &services() { return m_services; }

    // --- state read by the pages (the sign-in state's and the link's) ----------------
    const std::optional<UserEntity> &user() const { return m_services.user(); }
    const std::optional<QString> &lastError() const;
    bool reconnecting() const;
    bool imOnline() const { return m_services.imOnline(); }

    RestClient &restClient() { return m_services.restClient(); }
    const SessionEnvironment &environment() const { return m_services.environment(); }
    void setCachedImageEviction(std::function<void(const QString &url)> evict)
    {
        m_services.setCachedImageEviction(std::move(evict));
    }

    // --- start-up, sign-out, reconnection (SessionLifecycle's) -----------------------
    QCoro::Task<void> bootstrap();
    QCoro::Task<void> restoreForSubWindow();
    QCoro::Task<void> logout(bool remote = true);
    QCoro::Task<void> forceLocalLogout(QString reason);
    // Drops and re-creates the IM login (SessionLifecycle::reconnect).
    QCoro::Task<bool> reconnect();
    QCoro::Task<void> refreshRosterAndOffline();

    // --- change notifications (SessionServices') ---------------------------------------
    using Change = SessionServices::Change;
    using enum ServiceCommons::Change;
    void notifyListeners(unsigned what = Everything) { m_services.notifyListeners(what); }
    void noteMessagesChanged(unsigned also = 0) { m_services.noteMessagesChanged(also); }

    SignInState &signIn() { return m_services.signIn(); }
    const SignInState &signIn() const { return m_services.signIn(); }
    EmailSignInService &emailSignIn() { return m_services.emailSignIn(); }
    ImTokenService &tokens() { return m_services.tokens(); }
    ImLinkService &link() { return m_services.link(); }
    RosterService &roster() { return m_services.roster(); }
    const RosterService &roster() const { return m_services.roster(); }
    ConversationService &conversations() { return m_services.conversations(); }
    const ConversationService &conversations() const { return m_services.conversations(); }
    ReceiveService &receive() { return m_services.receive(); }
    MessageService &messages() { return m_services.messages(); }
    RevokeService &revokes() { return m_services.revokes(); }
    CompanionDeviceService &companion() { return m_services.companion(); }
    CallRecordService &callRecords() { return m_services.callRecords(); }
    SessionLifecycle &lifecycle() { return m_services.lifecycle(); }

    qint64 nowMs() const { return m_services.nowMs(); }
    static QDateTime localTimeAt(qint64 ms) { return SessionServices::localTimeAt(ms); }

Q_SIGNALS:
    // The services' partsChanged(): once per notification, with the changes
    // it is about.
    void partsChanged(unsigned what);

private:
    SessionServices &m_services;
};
