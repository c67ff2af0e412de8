#pragma once

// RtcRoom over the LiveKit JavaScript client, run in a page of the web view
// layer: "qvapp://rtc/room.html" loads the client (compiled in from
// third_party/livekit-client, which scripts/setup fetches) and our own bridge
// script. The program drives the page with window.qvRtc.run(id, op, args);
// answers, room events and video pictures come back through the page's "rtc"
// handler, bound to the page's own origin. Camera and microphone requests of
// that page are granted, nobody else's.
//
// The page is made on the first prepareConnection()/connect() and torn down
// when the room disconnects or a connect fails: a room object serves one
// connection. Video pictures arrive as JPEG stills (at most ~15 a second, 640
// pixels wide) and are kept per track for latestFrame().
//
// UI thread only.

#include "app/rtc/rtc_room.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QUrl>

#include <memory>

namespace qv::webview {
class WebView;
}

class WebRtcPendingOp;

class WebRtcRoom : public RtcRoom
{
    Q_OBJECT
public:
    // `serverUrl`, when not empty, is used instead of the address each connect names.
    explicit WebRtcRoom(RtcRoomOptions options, QString serverUrl = {}, QObject *parent = nullptr);
    ~WebRtcRoom() override;

    // Rooms of this backend; the server address comes from the "livekit.url"
    // setting when it is set (QV_LIVEKIT_URL, the configuration file or --livekit-url).
    static RtcRoomFactory factory();
    // True when the LiveKit client was built in (scripts/setup had fetched it).
    static bool clientAvailable();

    QCoro::Task<RtcResult> prepareConnection(QString url, QString token) override;
    QCoro::Task<RtcResult> connect(QString url, QString token) override;
    QCoro::Task<void> disconnect() override;
    QCoro::Task<RtcResult> setMicrophoneEnabled(bool on) override;
    QCoro::Task<RtcResult> setCameraEnabled(bool on) override;
    RtcConnectionState connectionState() const override { return m_state; }
    RtcParticipant localParticipant() const override { return m_local; }
    QList<RtcParticipant> remoteParticipants() const override;
    QCoro::Task<QList<RtcTrackStats>> stats() override;
    QImage latestFrame(const QString &trackId) const override { return m_frames.value(trackId); }

    // True while the room's page exists.
    bool hasPage() const { return !m_view.isNull(); }
    // Tests: rooms made later load `page` (another "qvapp" page, e.g. with a
    // stand-in for the client) instead of the room page; empty restores it.
    static void setPageUrl(const QUrl &page);

private:
    friend struct WebRtcRoomFuzz; // feeds page messages as the bridge would (fuzz/)
    // The microphone or camera (`op`) switched on or off in the page.
    QCoro::Task<RtcResult> switchDevice(QString op, bool on);

    struct OpResult
    {
        bool ok = false;
        QString error;
        QJsonValue value;
    };

    QCoro::Task<RtcResult> ensurePage();
    QCoro::Task<OpResult> run(QString op, QJsonObject args, int timeoutMs);
    void onMessage(const QString &argsJson);
    // `replayed`: an event that came while the connect was under way, handed on
    // once it succeeded (the room's state is then already newer than its snapshot).
    void onEvent(const QJsonObject &message, bool replayed = false);
    void onFrame(const QJsonObject &message);
    void applySnapshot(const QJsonValue &snapshot);
    void setState(RtcConnectionState state);
    void tearDownPage();
    QJsonObject optionsJson() const;
    QString serverFor(const QString &url) const;

    RtcRoomOptions m_options;
    QString m_serverUrl;
    RtcConnectionState m_state = RtcConnectionState::Disconnected;
    bool m_used = false;
    QPointer<qv::webview::WebView> m_view;
    std::shared_ptr<WebRtcPendingOp> m_ready; // the page's start, while it runs or once it is up
    QHash<int, std::shared_ptr<WebRtcPendingOp>> m_pending;
    int m_nextOp = 1;
    RtcParticipant m_local;
    QList<RtcParticipant> m_remotes;
    QHash<QString, QImage> m_frames;
    QList<QJsonObject> m_early; // events of the connect under way
};
