#pragma once

// A LiveKit room as calls, meetings and live rooms use it: connect with a server
// address and an access token, switch the local microphone and camera, read the
// participants and their track publications, follow the room's events, read
// transport statistics and paint video tracks.
//
// Backends: WebRtcRoom (the LiveKit JavaScript client in a web page of the
// web-view layer) and FakeRtcRoom (an in-process bus, for tests and screenshots).
// A room object is used for one connection: after disconnect() or a failed
// connect(), make a new one.
//
// UI thread only. Events are signals; "disposing the listener" is
// disconnecting from them.

#include <QImage>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

struct RtcVideoCapture
{
    int width = 1280;
    int height = 720;
    int fps = 30;
    int maxBitrate = 1'700'000;
    bool frontCamera = true;
};

struct RtcRoomOptions
{
    bool adaptiveStream = false;
    bool dynacast = false;
    bool stopLocalTrackOnUnpublish = false;
    RtcVideoCapture camera{1280, 720, 30, 1'700'000, true};
    RtcVideoCapture screenShare{1920, 1080, 15, 2'500'000, false};
    QString videoCodec = QStringLiteral("vp8");
    bool simulcast = true;
    QString backupCodec = QStringLiteral("vp8");
    int audioBitrate = 48'000;
    bool dtx = true;
    bool red = true;

    // One-to-one calls: no simulcast, DTX and RED on.
    static RtcRoomOptions forCall();
    // Voice and video live rooms: adaptive stream, dynacast and stop-on-unpublish on.
    static RtcRoomOptions forRooms();
};

enum class RtcTrackKind { Audio, Video };
enum class RtcTrackSource { Unknown, Camera, Microphone, ScreenShare, ScreenShareAudio };
enum class RtcConnectionState { Disconnected, Connecting, Connected, Reconnecting };

// A track source by its LiveKit name ("camera", "microphone", "screen_share",
// "screen_share_audio"; "unknown" for anything else) and back.
QString rtcTrackSourceName(RtcTrackSource source);
RtcTrackSource rtcTrackSourceFrom(QStringView name);

// One track publication of a participant.
struct RtcPublication
{
    QString sid;
    RtcTrackKind kind = RtcTrackKind::Audio;
    RtcTrackSource source = RtcTrackSource::Unknown;
    bool muted = false;
    bool subscribed = false;          // remote: subscribed; local: always true
    bool subscriptionAllowed = true;  // remote: the server allows the subscription
    QString trackId;                  // the track when one is there (subscribed or published), else empty

    bool hasTrack() const { return !trackId.isEmpty(); }
    bool isVideo() const { return kind == RtcTrackKind::Video; }
    bool isCameraVideo() const { return kind == RtcTrackKind::Video && source != RtcTrackSource::ScreenShare; }
    bool operator==(const RtcPublication &) const = default;
};

struct RtcParticipant
{
    QString identity; // the user id the token names
    QString sid;
    QString name;
    QList<RtcPublication> publications;
    bool operator==(const RtcParticipant &) const = default;
};

// Transport statistics of one track.
struct RtcTrackStats
{
    QString trackId;
    RtcTrackKind kind = RtcTrackKind::Audio;
    RtcTrackSource source = RtcTrackSource::Unknown;
    bool local = false;
    bool subscribed = false;
    qint64 bytesSent = 0;
    qint64 bytesReceived = 0;
};

// The outcome of an operation that may fail: ok, or the error's text.
struct RtcResult
{
    bool ok = true;
    QString error;
    static RtcResult success() { return {}; }
    static RtcResult failure(QString text) { return {false, std::move(text)}; }
};

class RtcRoom : public QObject
{
    Q_OBJECT
public:
    explicit RtcRoom(QObject *parent = nullptr) : QObject(parent) {}
    ~RtcRoom() override = default;
    Q_DISABLE_COPY(RtcRoom)

    // Resolves and warms the connection; may do nothing. Fails only on bad input.
    virtual QCoro::Task<RtcResult> prepareConnection(QString url, QString token) = 0;
    // Completes when the room is joined, or with the error text; a failed connect
    // leaves the room disconnected with nothing left on the server.
    virtual QCoro::Task<RtcResult> connect(QString url, QString token) = 0;
    // Leaves the room (and unpublishes the local tracks); never fails.
    virtual QCoro::Task<void> disconnect() = 0;

    // The first enable creates and publishes the track; disabling mutes it.
    virtual QCoro::Task<RtcResult> setMicrophoneEnabled(bool on) = 0;
    virtual QCoro::Task<RtcResult> setCameraEnabled(bool on) = 0;

    virtual RtcConnectionState connectionState() const = 0;
    virtual RtcParticipant localParticipant() const = 0;
    // In the order they joined.
    virtual QList<RtcParticipant> remoteParticipants() const = 0;
    // Transport statistics of the local and the subscribed remote tracks.
    virtual QCoro::Task<QList<RtcTrackStats>> stats() = 0;
    // The newest picture of a video track (local or remote), or a null image.
    virtual QImage latestFrame(const QString &trackId) const = 0;

    bool hasRemoteParticipant() const { return !remoteParticipants().isEmpty(); }
    // The first camera (not screen-share) video track among `participants`'
    // publications, in their order; empty when there is none.
    static QString firstCameraTrack(const QList<RtcParticipant> &participants);

signals:
    void connectionStateChanged(RtcConnectionState state);
    void reconnecting();
    void reconnected();
    void disconnected(const QString &reason);
    void participantConnected(const QString &identity);
    void participantDisconnected(const QString &identity);
    void trackSubscribed(const QString &identity, const RtcPublication &publication);
    void trackUnsubscribed(const QString &identity, const RtcPublication &publication);
    void trackMuted(const QString &identity, const RtcPublication &publication);
    void trackUnmuted(const QString &identity, const RtcPublication &publication);
    void localTrackPublished(const RtcPublication &publication);
    void localTrackUnpublished(const RtcPublication &publication);
    void activeSpeakersChanged(const QStringList &identities);
    // A video track has a new picture (latestFrame()).
    void frameAvailable(const QString &trackId);
};

// Makes a room with the given options (the window's backend, or a fake in tests).
using RtcRoomFactory = std::function<std::unique_ptr<RtcRoom>(const RtcRoomOptions &options)>;

Q_DECLARE_METATYPE(RtcPublication)
