#pragma once

#include "app/im/chat_events.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// A login waiting for the server's answer.
class PendingLogin : public QObject
{
    Q_OBJECT
public:
    bool completed = false;
    int code = 0;
    void complete(int value);

Q_SIGNALS:
    void finished(int code);
};

// The application's only door to the IM transport (one per process, main
// window only). Results are the codes of im_codes.h.
class ImClient : public QObject
{
    Q_OBJECT
public:
    static ImClient &instance();

    // Takes the server address from the configuration ("im.host", "im.port")
    // and initialises the transport once (until logout()).
    void init();
    // Logs in as `id` (or `uid` when `id` is empty); the answer's code, or -1
    // when none came within loginTimeoutMs.
    QCoro::Task<int> login(QString id, QString token, QString uid);
    // Logs out and releases the transport; the sent packets still awaiting
    // the server's acknowledgement are reported lost first.
    void logout();
    // A logout that a new login follows at once (a manual reconnection): as
    // logout(), but the sent packets still awaiting the server's
    // acknowledgement stay queued and go again once logged in. True when
    // the transport was logged in, or logging in again by itself, before.
    bool logoutForReconnect();
    // After such a logout whose new login failed: the transport logs in
    // again by itself as `id` (or `uid`) with `token`, on the schedule of a
    // lost link (answers come as onRelogin or onReloginFailed), and sends
    // what stayed queued once it is in.
    void resumeRelogin(QString id, QString token, QString uid);
    // Gives up the packets still awaiting acknowledgement: reported lost.
    void giveUpUnacknowledged();

    int sendFriendMessage(const QString &content, const QString &from, const QString &to,
                          const std::optional<QString> &fingerprint = std::nullopt, int msgType = 0);
    int sendGroupMessage(const QString &content, const QString &from, const QString &groupId, const QString &nickName,
                         const std::optional<QStringList> &at = std::nullopt,
                         const std::optional<QString> &fingerprint = std::nullopt, int msgType = 0);
    int sendRawMessage(const QString &body, const QString &to, int typeu);
    void updateLoginToken(const QString &id, const QString &token);

    // A sent packet is still queued for resending, its acknowledgement not
    // yet come (an acknowledged, refused, lost or released one is not).
    bool awaitsAcknowledgement(const QString &fingerPrint) const;
    // Takes a sent packet out of the resend queue: it is neither sent again
    // nor reported lost.
    void forgetSent(const QString &fingerPrint);

    bool canSend() const;
    bool isLoggedIn() const;
    bool pcMode() const;
    std::optional<QString> loginId() const { return m_loginId; }
    bool isInitialised() const { return m_initialised; }

    int loginTimeoutMs = 15000;

    std::function<void(const QString &fingerPrint, const QString &from, const QString &content, qint64 typeu)> onMessage;
    std::function<void(int code)> onLinkClose;
    std::function<void(const QString &text)> onKickOut;
    std::function<void(int code, const QString &reason)> onKickOutInfo;
    std::function<void(int code)> onReloginFailed;
    // The transport logged in again on its own after the link was lost.
    std::function<void()> onRelogin;
    // The messages of one read from the link arrive between these two calls
    // and are acknowledged after the end call returned true: the receiver
    // may keep their writes in one transaction and commit it there.
    std::function<void()> onMessageBurstBegin;
    std::function<bool()> onMessageBurstEnd;

Q_SIGNALS:
    // For tools and tests that follow the link: a sent packet was acknowledged
    // or given up.
    void packetAcknowledged(const QString &fingerPrint);
    // Every login answer (the first login's and each automatic re-login's).
    void loginAnswered(int code);
    void packetsLost(const QStringList &fingerPrints);
    // The server refused a sent packet: a code of ImRefusal and its reason.
    void packetRefused(const QString &fingerPrint, int code, const QString &reason);

private:
    // Receives the transport's listener events.
    class Listener : public ChatBaseEvent, public ChatMessageEvent, public MessageQoSEvent
    {
    public:
        explicit Listener(ImClient &client) : m_client(client) {}
        void onLoginResponse(int code) override;
        void onLinkClose(int code) override;
        void onKickOut(const PKickoutInfo &info) override;
        void onReceiveMessage(const QString &fingerPrint, const QString &from, const QString &dataContent,
                              qint64 typeu) override;
        void onErrorResponse(int errorCode, const QString &errorMsg) override;
        void beginMessageBurst() override;
        bool endMessageBurst() override;
        void messagesLost(const QList<Protocol> &packets) override;
        void messagesBeReceived(const QString &fingerPrint) override;
        void messageRefused(const QString &fingerPrint, int errorCode, const QString &errorMsg) override;

    private:
        ImClient &m_client;
    };

    ImClient();
    void release(bool keepUnacknowledged);
    int sendCommon(QString body, const QString &fingerprint, QString to, int typeu);
    static QString newFingerprint();

    std::shared_ptr<PendingLogin> m_pendingLogin;
    std::optional<QString> m_loginId;
    bool m_initialised = false;
    Listener m_listener;
};
