#pragma once

// Fakes of what the call controller works with: a session per user whose raw
// IM messages go through one loopback relay to the other user's controller, a
// window host that opens and closes windows by id, and the call window's end
// of the window channel.

#include "app/call/call_controller.h"
#include "platform/window_channel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <functional>
#include <memory>

struct SentRaw
{
    QString from;
    QString to;
    int typeu = 0;
    QString content;
    bool operator==(const SentRaw &) const = default;
};

struct StoredRecord
{
    QString owner;   // whose chat stores it
    QString peer;
    bool sent = false; // sent to the peer (own record) or stored as received
    int voipType = 0;
    int recordType = 0;
    qint64 duration = 0;
    bool operator==(const StoredRecord &) const = default;
};

inline QDebug operator<<(QDebug d, const SentRaw &s)
{
    return d << "SentRaw(" << s.from << "->" << s.to << s.typeu << s.content << ")";
}
inline QDebug operator<<(QDebug d, const StoredRecord &r)
{
    return d << "Record(" << r.owner << "peer" << r.peer << (r.sent ? "sent" : "local") << r.voipType << r.recordType
             << r.duration << ")";
}

// The IM server between the users of a test: messages arrive on a later turn.
class LoopbackRelay : public QObject
{
public:
    QList<SentRaw> log;
    QList<StoredRecord> records;
    QHash<QString, CallController *> controllers; // by uid
    bool deliver = true;
    // A sent call record also lands in the peer's chat (as the IM message would).
    bool deliverRecords = false;

    int send(const SentRaw &m)
    {
        log.append(m);
        if (!deliver)
            return 0;
        QTimer::singleShot(0, this, [this, m] {
            if (CallController *c = controllers.value(m.to))
                c->handleSignal(m.content, m.from, m.typeu);
        });
        return 0;
    }
};

class FakeCallPort : public CallPort
{
public:
    FakeCallPort(LoopbackRelay &relay, QString uid) : m_relay(relay), uid(std::move(uid)) {}
    QString ownUid() const override { return signedIn ? uid : QString(); }
    bool imOnline() const override { return online; }
    bool pcMode() const override { return companion; }
    int sendRaw(const QString &content, const QString &toUid, int typeu) override
    {
        if (sendFails)
            return sendFails;
        return m_relay.send({uid, toUid, typeu, content});
    }
    std::optional<QString> friendName(const QString &u) const override
    {
        return friends.contains(u) ? std::optional<QString>(friends.value(u)) : std::nullopt;
    }
    QCoro::Task<void> sendVoipRecordMessage(QString peerUid, VoipRecordMeta meta) override
    {
        m_relay.records.append({uid, peerUid, true, meta.voipType, meta.recordType, meta.duration});
        if (m_relay.deliverRecords)
            m_relay.records.append({peerUid, uid, false, meta.voipType, meta.recordType, meta.duration});
        co_return;
    }
    QCoro::Task<void> recordVoipLocally(VoipRecordMeta meta, QString peerUid) override
    {
        m_relay.records.append({uid, peerUid, false, meta.voipType, meta.recordType, meta.duration});
        co_return;
    }
    QCoro::Task<void> recordOwnVoipLocally(VoipRecordMeta meta, QString peerUid) override
    {
        m_relay.records.append({uid, peerUid, true, meta.voipType, meta.recordType, meta.duration});
        co_return;
    }

    LoopbackRelay &m_relay;
    QString uid;
    bool signedIn = true;
    bool online = true;
    bool companion = false;
    int sendFails = 0;
    QHash<QString, QString> friends;
};

// The window side of one call: the arguments it was opened with and its end of the
// window channel, which records what the controller tells it.
struct FakeCallWindow
{
    QString id;
    QJsonObject args;
    QString argsText;
    bool open = true;
    std::unique_ptr<WindowChannel> channel;
    QList<QPair<QString, QVariantMap>> received;

    QString callId() const { return args.value("callId").toString(); }
    // Makes the window's end of the channel and answers the controller's calls,
    // as the real window does once it is set up.
    void bind()
    {
        channel = std::make_unique<WindowChannel>(CallController::channelName(callId()));
        channel->setMethodCallHandler([this](const MethodCall &call, MethodReply reply) {
            received.append({call.method, call.arguments.toMap()});
            reply(MethodResult::success());
        });
    }
    // Calls the controller and delivers the answer.
    void send(const QString &method, const QVariantMap &arguments = {})
    {
        channel->invokeMethod(method, arguments, [](MethodResult) {});
    }
    QStringList methods() const
    {
        QStringList out;
        for (const auto &r : received)
            out.append(r.first);
        return out;
    }
};

class FakeWindowHost : public CallWindowHost
{
public:
    explicit FakeWindowHost(QString prefix) : m_prefix(std::move(prefix)) {}
    QString createWindow(const QString &argumentsJson) override
    {
        auto w = std::make_shared<FakeCallWindow>();
        w->id = m_prefix + QString::number(++m_next);
        w->args = QJsonDocument::fromJson(argumentsJson.toUtf8()).object();
        w->argsText = argumentsJson;
        if (!bindsLater)
            w->bind();
        windows.append(w);
        emit windowsChanged();
        return w->id;
    }
    QStringList windowIds() const override
    {
        QStringList ids;
        for (const auto &w : windows)
            if (w->open)
                ids.append(w->id);
        return ids;
    }
    void close(int index)
    {
        windows[index]->open = false;
        windows[index]->channel.reset();
        emit windowsChanged();
    }
    FakeCallWindow &last() { return *windows.last(); }

    QList<std::shared_ptr<FakeCallWindow>> windows;
    // Windows bind their end of the channel only when the test calls bind().
    bool bindsLater = false;

private:
    QString m_prefix;
    int m_next = 0;
};
