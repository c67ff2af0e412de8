#pragma once

// RtcRoom over an in-process bus: rooms of one FakeRtcBus see each other as a
// LiveKit server would show them (everybody subscribed to everything), so two
// call windows or a host and an audience can be tested in one process without a
// server. The bus hands out tokens and takes scripted faults: a refused connect,
// a dropped connection, a reconnection, a participant's picture.
//
//   FakeRtcBus bus;
//   auto room = bus.makeRoom(RtcRoomOptions::forCall());
//   co_await room->connect(bus.url(), bus.issueToken("call_1_2", "1"));
//
// UI thread only. Events reach the rooms on a later turn of the event loop.

#include "app/rtc/rtc_room.h"

#include <QHash>
#include <QPointer>

#include <memory>

class FakeRtcRoom;

class FakeRtcBus : public QObject
{
    Q_OBJECT
public:
    explicit FakeRtcBus(QString url = QStringLiteral("wss://rtc.fake.invalid"), QObject *parent = nullptr);
    ~FakeRtcBus() override;

    const QString &url() const { return m_url; }
    // A token that lets `identity` join `room`.
    QString issueToken(const QString &room, const QString &identity, const QString &name = {});
    std::unique_ptr<RtcRoom> makeRoom(const RtcRoomOptions &options = {});
    RtcRoomFactory factory();

    // --- scripting ----------------------------------------------------------------
    // The next `times` connects fail with `error` (after the same delay as a success).
    void failConnects(int times, const QString &error = QStringLiteral("could not establish signal connection"));
    // Connects (and prepareConnection) of `identity` fail with `error` until cleared with "".
    void setConnectError(const QString &identity, const QString &error);
    // Milliseconds a connect takes (0: the next turn of the event loop).
    void setConnectDelayMs(int ms) { m_connectDelayMs = ms; }
    // Microphone and camera switches of `identity` fail with `error` until cleared with "".
    void setDeviceError(const QString &identity, const QString &error);
    // The server drops `identity`: its room gets disconnected, the others see it leave.
    void drop(const QString &identity, const QString &reason = QStringLiteral("signal connection lost"));
    // `identity`'s connection is being re-made, then is back.
    void startReconnecting(const QString &identity);
    void finishReconnecting(const QString &identity);
    // The newest picture of `identity`'s camera (enabling a camera gives a test picture).
    void pushFrame(const QString &identity, const QImage &picture);
    void setActiveSpeakers(const QString &room, const QStringList &identities);
    // Bytes counted for `identity`'s track of `source` (sent by it, received by the others).
    void addTraffic(const QString &identity, RtcTrackSource source, qint64 bytes);

    // --- observation --------------------------------------------------------------
    // The identities connected to `room`, in the order they joined.
    QStringList members(const QString &room) const;
    // Rooms with at least one member.
    QStringList rooms() const;
    int connectAttempts() const { return m_connectAttempts; }
    int roomsMade() const { return m_roomsMade; }
    // Options of the last room made.
    const RtcRoomOptions &lastOptions() const { return m_lastOptions; }

private:
    friend class FakeRtcRoom;
    struct Grant
    {
        QString room;
        QString identity;
        QString name;
    };
    struct Member
    {
        QPointer<FakeRtcRoom> room;
        QString roomName;
        QString identity;
        QString name;
        QString sid;
        QList<RtcPublication> publications; // as the member itself sees them
    };

    Member *member(const QString &identity);
    const Member *member(const QString &identity) const;
    QList<Member *> othersIn(const QString &roomName, const QString &identity);
    void join(FakeRtcRoom *room, const Grant &grant);
    void leave(const QString &identity);
    void publish(const QString &identity, const RtcPublication &publication, bool fresh);
    static QString trackIdOf(const QString &identity, RtcTrackSource source);
    static RtcPublication remoteView(const RtcPublication &own);
    void later(QObject *context, std::function<void()> task);

    QString m_url;
    QHash<QString, Grant> m_tokens;
    QList<Member> m_members;
    QHash<QString, QImage> m_frames;  // by track id
    QHash<QString, qint64> m_traffic; // by track id
    QHash<QString, QString> m_connectErrors;
    QHash<QString, QString> m_deviceErrors;
    int m_failConnects = 0;
    QString m_failConnectError;
    int m_connectDelayMs = 0;
    int m_connectAttempts = 0;
    int m_roomsMade = 0;
    int m_nextSid = 1;
    RtcRoomOptions m_lastOptions;
};

class FakeRtcRoom : public RtcRoom
{
    Q_OBJECT
public:
    FakeRtcRoom(FakeRtcBus *bus, RtcRoomOptions options);
    ~FakeRtcRoom() override;

    QCoro::Task<RtcResult> prepareConnection(QString url, QString token) override;
    QCoro::Task<RtcResult> connect(QString url, QString token) override;
    QCoro::Task<void> disconnect() override;
    QCoro::Task<RtcResult> setMicrophoneEnabled(bool on) override;
    QCoro::Task<RtcResult> setCameraEnabled(bool on) override;
    RtcConnectionState connectionState() const override { return m_state; }
    RtcParticipant localParticipant() const override;
    QList<RtcParticipant> remoteParticipants() const override;
    QCoro::Task<QList<RtcTrackStats>> stats() override;
    QImage latestFrame(const QString &trackId) const override;

    const RtcRoomOptions &options() const { return m_options; }
    const QString &identity() const { return m_identity; }

private:
    friend class FakeRtcBus;
    void setState(RtcConnectionState state);
    QCoro::Task<RtcResult> setDevice(RtcTrackSource source, bool on);

    QPointer<FakeRtcBus> m_bus;
    RtcRoomOptions m_options;
    RtcConnectionState m_state = RtcConnectionState::Disconnected;
    QString m_identity;
    bool m_used = false;
};
