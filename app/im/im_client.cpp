/*
 * Joins the application to the IM transport: calls go down to the sender and the QoS queue, and
 * the transport's events come back through the nested Listener as callbacks and signals. A login
 * stores a PendingLogin, sends the frame and suspends its coroutine; onLoginResponse() completes
 * that object, which wakes the coroutine unless the time-out came first. An answer with no login
 * waiting is taken as that of an automatic re-login. Sending needs an open link and a saved login,
 * both of which release() takes away, so init() and a login must come again after it.
 */
#include "app/im/im_client.h"

#include "app/im/auto_relogin_daemon.h"
#include "app/im/client_core_sdk.h"
#include "app/im/config_entity.h"
#include "app/im/im_codes.h"
#include "app/im/local_data_sender.h"
#include "app/im/qos4_send_daemon.h"
#include "platform/log.h"

#include <QTimer>
#include <QUuid>

#include <chrono>

namespace {
const QString kTag = QStringLiteral("IM ");

// Waits for the login answer or the time-out, whichever comes first. Both
// wake-ups are delivered to the long-lived client and hold only a weak
// reference to the wait, so the one that comes second (or after the waiting
// coroutine is gone) finds nothing to do.
struct LoginAnswerWait
{
    struct State
    {
        std::coroutine_handle<> waiter;
        int code = ImCode::LoginTimeout;
        bool settled = false;
        QMetaObject::Connection answer;
    };

    QObject *context;
    std::shared_ptr<PendingLogin> pending;
    int timeoutMs;
    std::shared_ptr<State> state = std::make_shared<State>();

    bool await_ready() const noexcept { return pending->completed; }

    void await_suspend(std::coroutine_handle<> waiter)
    {
        state->waiter = waiter;
        const std::weak_ptr<State> weak = state;
        // `settled` is set before the coroutine resumes, so the other wake-up returns early. The
        // local `s` keeps the state alive during resume(), in which the coroutine may finish and
        // destroy this awaiter.
        auto settle = [weak](std::optional<int> code) {
            const std::shared_ptr<State> s = weak.lock();
            if (!s || s->settled)
                return;
            s->settled = true;
            QObject::disconnect(s->answer);
            if (code)
                s->code = *code;
            s->waiter.resume();
        };
        // Queued, so the coroutine does not resume inside complete(): onLoginResponse() runs to
        // its end, loginAnswered included, before the caller of login() goes on.
        state->answer = QObject::connect(pending.get(), &PendingLogin::finished, context,
                                         [settle](int code) { settle(code); }, Qt::QueuedConnection);
        QTimer::singleShot(timeoutMs, context, [settle]() { settle(std::nullopt); });
    }

    // If the coroutine never suspended, nothing was settled and the code comes from the pending
    // login. Otherwise the wake-up that came first decides: the answer's code, or the initial
    // LoginTimeout when the timer won.
    int await_resume() const { return pending->completed && !state->settled ? pending->code : state->code; }
};

} // namespace

// Only the first value counts. Both fields are set before the signal, so a slot that reads them
// finds the final state.
void PendingLogin::complete(int value)
{
    if (completed)
        return;
    completed = true;
    code = value;
    Q_EMIT finished(value);
}

ImClient &ImClient::instance()
{
    static auto *client = new ImClient;
    return *client;
}

ImClient::ImClient()
    : m_listener(*this)
{
}

void ImClient::init()
{
    ConfigEntity &config = ConfigEntity::instance();
    config.loadFromAppConfig();
    qv::log::line(qv::log::im(), kTag, QStringLiteral("endpoint %1:%2").arg(config.serverHost).arg(config.serverPort));
    // Later calls stop here, but they have already read the server address again.
    if (m_initialised)
        return;
    ClientCoreSDK &sdk = ClientCoreSDK::instance();
    sdk.init();
    // The field's initial value is true, so it is cleared here before canSend() relies on it.
    sdk.connectedToServer = false;
    sdk.baseListener = &m_listener;
    sdk.messageListener = &m_listener;
    sdk.qosListener = &m_listener;
    m_initialised = true;
}

QCoro::Task<int> ImClient::login(QString id, QString token, QString uid)
{
    init();
    auto pending = std::make_shared<PendingLogin>();
    // Stored before the frame is sent, so an answer finds it however early it comes. It also
    // replaces the completer of an earlier login still waiting; that one then gets no answer and
    // ends with LoginTimeout.
    m_pendingLogin = pending;
    m_loginId = id.isEmpty() ? uid : id;

    PLoginInfo info;
    info.loginUserId = *m_loginId;
    info.loginToken = token;
    info.firstLoginTime = 0;
    const int code = LocalDataSender::instance().sendLogin(info);
    if (code != ImCode::Accepted) {
        // Drops only this call's own completer; one that another login has stored meanwhile stays.
        if (m_pendingLogin == pending)
            m_pendingLogin.reset();
        co_return code;
    }
    if (pending->completed)
        co_return pending->code;
    // The time-out leaves the completer pending: a late answer still completes it.
    // Named, not a temporary: g++ 12 destroys a temporary awaiter twice.
    LoginAnswerWait wait{this, pending, loginTimeoutMs};
    const int answer = co_await wait;
    co_return answer;
}

void ImClient::logout()
{
    // What the server has not acknowledged does not go after this: it is
    // reported lost, not dropped without a word.
    giveUpUnacknowledged();
    release(false);
}

bool ImClient::logoutForReconnect()
{
    const ClientCoreSDK &sdk = ClientCoreSDK::instance();
    // A kick-out released the transport already: nothing logs in by itself.
    const bool relogging = m_initialised && sdk.initialised && sdk.currentLogin.has_value();
    // This forgets the saved login and the initialised flags, so `relogging` has to be worked out
    // before it.
    release(true);
    return relogging;
}

void ImClient::release(bool keepUnacknowledged)
{
    // The logout goes out while the link and the saved login still exist; the next call drops
    // both.
    LocalDataSender::instance().sendLogout();
    ClientCoreSDK::instance().release(keepUnacknowledged);
    m_initialised = false;
    m_loginId.reset();
}

void ImClient::resumeRelogin(QString id, QString token, QString uid)
{
    init();
    // The login that failed is over for its caller: an answer from now on
    // is that of the re-login.
    m_pendingLogin.reset();
    m_loginId = id.isEmpty() ? uid : id;
    PLoginInfo info;
    info.loginUserId = *m_loginId;
    info.loginToken = token;
    info.firstLoginTime = 0;
    // The re-login daemon sends whatever login is saved here, so it must be in place before the
    // daemon starts.
    ClientCoreSDK::instance().currentLogin = info;
    // True only leaves out the first delay: one reloginPeriod still passes, so by default the
    // first attempt comes about 3000 ms from now.
    AutoReLoginDaemon::instance().start(true);
}

void ImClient::giveUpUnacknowledged()
{
    const QList<Protocol> packets = QoS4SendDaemon::instance().takeAll();
    // Goes through the listener, so these packets are logged and signalled like those the
    // transport itself reports lost; an empty queue signals nothing.
    if (!packets.isEmpty())
        m_listener.messagesLost(packets);
}

int ImClient::sendFriendMessage(const QString &content, const QString &from, const QString &to,
                                const std::optional<QString> &fingerprint, int msgType)
{
    Json body = Json::object();
    body["f"] = qv::json::utf8(from);
    body["t"] = qv::json::utf8(to);
    body["m"] = qv::json::utf8(content);
    body["ty"] = msgType;
    body["cy"] = 0;
    // Only a missing fingerprint is replaced; an empty string from the caller is used as it is.
    const QString fp = fingerprint.value_or(newFingerprint());
    return sendCommon(qv::json::dumpText(body), fp, to, 3);
}

int ImClient::sendGroupMessage(const QString &content, const QString &from, const QString &groupId,
                               const QString &nickName, const std::optional<QStringList> &at,
                               const std::optional<QString> &fingerprint, int msgType)
{
    // Made before the body, which carries the same value as "parentFp" that the packet has as its
    // fingerprint.
    const QString fp = fingerprint.value_or(newFingerprint());
    Json body = Json::object();
    body["f"] = qv::json::utf8(from);
    body["t"] = qv::json::utf8(groupId);
    body["m"] = qv::json::utf8(content);
    body["ty"] = msgType;
    body["cy"] = 2;
    body["nickName"] = qv::json::utf8(nickName);
    body["parentFp"] = qv::json::utf8(fp);
    if (at && !at->isEmpty()) {
        Json list = Json::array();
        for (const QString &uid : *at)
            list.push_back(qv::json::utf8(uid));
        body["at"] = list;
    }
    // The packet is addressed to "0"; the group id travels only in the body's "t". The address
    // also keeps sendCommon() from wrapping it in PC mode.
    return sendCommon(qv::json::dumpText(body), fp, QStringLiteral("0"), 44);
}

int ImClient::sendRawMessage(const QString &body, const QString &to, int typeu)
{
    // The new fingerprint is not returned, so the caller cannot ask awaitsAcknowledgement() about
    // this packet.
    return sendCommon(body, newFingerprint(), to, typeu);
}

void ImClient::updateLoginToken(const QString &id, const QString &token)
{
    auto &login = ClientCoreSDK::instance().currentLogin;
    if (!login)
        return;
    // The id "u1" matches a saved login of "u1" as well as "u1#pc". Only the saved copy changes;
    // the new token is used when that login is sent again.
    if (login->loginUserId == id || login->loginUserId == id + QStringLiteral("#pc"))
        login->loginToken = token;
}

bool ImClient::awaitsAcknowledgement(const QString &fingerPrint) const
{
    return QoS4SendDaemon::instance().exist(fingerPrint);
}

void ImClient::forgetSent(const QString &fingerPrint)
{
    QoS4SendDaemon::instance().removeByFp(fingerPrint);
}

bool ImClient::canSend() const
{
    const ClientCoreSDK &sdk = ClientCoreSDK::instance();
    return sdk.connectedToServer && sdk.currentLogin.has_value();
}

bool ImClient::isLoggedIn() const
{
    return ClientCoreSDK::instance().loggedIn;
}

bool ImClient::pcMode() const
{
    return m_loginId && m_loginId->endsWith(QStringLiteral("#pc"));
}

int ImClient::sendCommon(QString body, const QString &fingerprint, QString to, int typeu)
{
    // Returns before the sender sees the message, so it is not kept for a later login: the caller
    // has to send it again.
    if (!canSend()) {
        qv::log::line(qv::log::im(), kTag, QStringLiteral("send skipped: offline"));
        return ImCode::Offline;
    }
    // In PC mode a packet for a user is wrapped and sent to "0". A friend message to "u2" of type
    // 3 leaves as type 53 with "to" = "u2", "ou" = 3 and the whole original body as text in "d".
    // The fingerprint stays the same, so acknowledgements still match.
    if (pcMode() && to != QStringLiteral("0")) {
        Json relay = Json::object();
        relay["to"] = qv::json::utf8(to);
        relay["ou"] = typeu;
        relay["d"] = qv::json::utf8(body);
        body = qv::json::dumpText(relay);
        to = QStringLiteral("0");
        typeu = 53;
    }
    const int code = LocalDataSender::instance().sendCommonData(body, to, fingerprint, typeu);
    if (code == ImCode::SendException)
        qv::log::line(qv::log::im(), kTag, QStringLiteral("send failed: no current login"));
    return code;
}

QString ImClient::newFingerprint()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// --- listener events ---------------------------------------------------------

void ImClient::Listener::onLoginResponse(int code)
{
    qv::log::line(qv::log::im(), kTag, QStringLiteral("onLoginResponse code=%1").arg(code));
    ClientCoreSDK &sdk = ClientCoreSDK::instance();
    if (code == 0) {
        sdk.loggedIn = true;
        sdk.connectedToServer = true;
    }
    const std::shared_ptr<PendingLogin> pending = m_client.m_pendingLogin;
    // A login that timed out still counts as waiting. Its late answer raises neither onRelogin nor
    // onReloginFailed; only loginAnswered tells of it.
    const bool waiting = pending && !pending->completed;
    if (code != 0 && !waiting && m_client.onReloginFailed)
        m_client.onReloginFailed(code);
    if (code == 0 && !waiting && m_client.onRelogin)
        m_client.onRelogin();
    if (pending) {
        // Cleared before complete(), so a login started by a slot of `finished` keeps its own
        // completer. The local `pending` holds the object alive while it emits.
        m_client.m_pendingLogin.reset();
        pending->complete(code);
    }
    Q_EMIT m_client.loginAnswered(code);
}

void ImClient::Listener::onLinkClose(int code)
{
    qv::log::line(qv::log::im(), kTag, QStringLiteral("onLinkClose code=%1").arg(code));
    if (m_client.onLinkClose)
        m_client.onLinkClose(code);
}

void ImClient::Listener::onKickOut(const PKickoutInfo &info)
{
    const QString text = info.toText();
    qv::log::line(qv::log::im(), kTag, QStringLiteral("onKickOut ") + text);
    if (m_client.onKickOut)
        m_client.onKickOut(text);
    if (m_client.onKickOutInfo)
        m_client.onKickOutInfo(info.code, info.reason);
}

void ImClient::Listener::onReceiveMessage(const QString &fingerPrint, const QString &from,
                                          const QString &dataContent, qint64 typeu)
{
    if (m_client.onMessage)
        m_client.onMessage(fingerPrint, from, dataContent, typeu);
}

void ImClient::Listener::beginMessageBurst()
{
    if (m_client.onMessageBurstBegin)
        m_client.onMessageBurstBegin();
}

bool ImClient::Listener::endMessageBurst()
{
    // Without an end callback the burst counts as stored, and its messages may be acknowledged.
    return !m_client.onMessageBurstEnd || m_client.onMessageBurstEnd();
}

void ImClient::Listener::onErrorResponse(int errorCode, const QString &errorMsg)
{
    qv::log::line(qv::log::im(), kTag, QStringLiteral("onErrorResponse %1 %2").arg(errorCode).arg(errorMsg));
}

void ImClient::Listener::messagesLost(const QList<Protocol> &packets)
{
    qv::log::line(qv::log::im(), kTag, QStringLiteral("QoS lost count=%1").arg(packets.size()));
    QStringList fps;
    // A packet without a fingerprint adds an empty string, so the list is as long as the number of
    // lost packets.
    for (const Protocol &p : packets)
        fps.append(p.fp.value_or(QString()));
    Q_EMIT m_client.packetsLost(fps);
}

void ImClient::Listener::messagesBeReceived(const QString &fingerPrint)
{
    qv::log::line(qv::log::im(), kTag, QStringLiteral("QoS ACK ") + fingerPrint);
    Q_EMIT m_client.packetAcknowledged(fingerPrint);
}

void ImClient::Listener::messageRefused(const QString &fingerPrint, int errorCode, const QString &errorMsg)
{
    qv::log::line(qv::log::im(), kTag, QStringLiteral("refused %1 code=%2 %3").arg(fingerPrint).arg(errorCode).arg(errorMsg));
    Q_EMIT m_client.packetRefused(fingerPrint, errorCode, errorMsg);
}
