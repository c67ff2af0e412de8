#pragma once

// What a voice room and a video live room share during one visit, without
// widgets: the meeting service client, the room snapshot with the count of
// chat messages already seen, the room WebSocket with snapshot polling (the
// interval follows the socket: one while it is up, another while it is down)
// and one refresh shortly after a burst of room events, the gift catalogue
// (the price list when the catalogue is unavailable), and sending room chat.
//
// The room model owns one visit, starts it, reads its state, and answers
// refreshDue() with its own refresh (which fetches through fetchSnapshot()
// and stores through applySnapshot()). After every wait the visit checks
// that it is still alive and not disposed.
//
// Main thread.

#include "app/live/room/live_gift_event.h"
#include "app/live/meeting/meeting_records.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class MeetingApi;
class VoiceRoomRealtimeService;

class RoomVisit : public QObject
{
    Q_OBJECT
public:
    struct Timing
    {
        int pollConnectedMs = 6000;
        int pollDisconnectedMs = 4000;
        int refreshDebounceMs = 120;
    };

    // `apiBase`: the meeting service's REST base (empty: the configured one).
    // `wsLogTag`: the tag of the socket's log lines.
    RoomVisit(MeetingSummary meeting, QString userId, QString nickname, QString avatarUrl, QString apiBase,
                QString wsLogTag, QObject *parent = nullptr);
    ~RoomVisit() override;

    Timing timing;

    const MeetingSummary &meeting() const { return m_meeting; }
    const QString &userId() const { return m_userId; }
    const QString &nickname() const { return m_nickname; }
    const QString &avatarUrl() const { return m_avatar; }
    MeetingApi &api() { return *m_api; }

    // --- the snapshot ------------------------------------------------------------
    const std::optional<VoiceRoomSnapshot> &snapshot() const { return m_snapshot; }
    // Replaces the snapshot; `seenMessages`, when given, becomes the count of chat messages already seen.
    void setSnapshot(std::optional<VoiceRoomSnapshot> snapshot, std::optional<int> seenMessages = std::nullopt);
    // Stores a fetched snapshot: changed(), then chatGrew() when it holds more messages than were seen.
    void applySnapshot(VoiceRoomSnapshot next);
    // The room's current snapshot, or none (failed, or the session is gone).
    QCoro::Task<std::optional<VoiceRoomSnapshot>> fetchSnapshot();

    // --- the socket and polling --------------------------------------------------------
    // Opens the room socket (a previous one is closed).
    void connectSocket();
    // (Re)starts polling at the interval for the socket's state.
    void startPolling();
    void stopPolling();
    bool wsConnected() const { return m_wsConnected; }
    int pollIntervalMs() const { return m_pollTimer.isActive() ? m_pollTimer.interval() : -1; }
    VoiceRoomRealtimeService *socket() const;
    // Leaving began: the socket is closed and room events no longer ask for refreshes
    // (gift events are still reported).
    void beginLeaving();
    // The page is gone: timers and socket are released; nothing more is reported.
    void dispose();
    bool alive() const { return !m_disposed; }

    // --- gifts and chat ------------------------------------------------------------------
    const QList<DesktopCatalogGift> &giftCatalog() const { return m_giftCatalog; }
    void setGiftCatalog(QList<DesktopCatalogGift> gifts) { m_giftCatalog = std::move(gifts); }
    std::optional<DesktopCatalogGift> resolveCatalogGift(const QString &giftId) const;
    // The catalogue read again and kept (giftCatalogChanged()).
    QCoro::Task<void> loadGiftCatalog();
    // The catalogue with its categories, else one made from the bare price
    // list (no categories); none when neither came or the session went away.
    QCoro::Task<std::optional<VoiceRoomGiftCatalogPayload>> fetchGiftCatalog();
    // Sends one gift of the user to `receiverId`; the service's answer.
    QCoro::Task<VoiceRoomGiftSendResult> sendGift(QString giftId, QString giftName, QString receiverId);
    // Whether the gift sheet may open (a toast when the room has gifts off).
    bool mayOpenGiftSheet();
    bool sendingChat() const { return m_sendingChat; }
    // Sends `text` (trimmed; a toast when chat is muted for a non-host or the send fails).
    // True when sent; the caller refreshes.
    QCoro::Task<bool> sendChat(QString text, bool asHost);

signals:
    void changed();
    void toast(const QString &text);
    void chatGrew();
    void giftEvent(const DesktopGiftEvent &event);
    // The catalogue was loaded.
    void giftCatalogChanged();
    // Time to re-read the snapshot (a poll, a burst of room events, the socket came up).
    void refreshDue();

private:
    void releaseSocket();
    void onWsEvent(const QString &event, const Json *payload);

    MeetingSummary m_meeting;
    QString m_userId;
    QString m_nickname;
    QString m_avatar;
    QString m_wsTag;
    std::unique_ptr<MeetingApi> m_api;
    QPointer<VoiceRoomRealtimeService> m_ws;
    QTimer m_pollTimer;
    QTimer m_refreshDebounce;

    std::optional<VoiceRoomSnapshot> m_snapshot;
    int m_seenMessages = 0;
    QList<DesktopCatalogGift> m_giftCatalog;
    bool m_wsConnected = false;
    bool m_leaving = false;
    bool m_disposed = false;
    bool m_sendingChat = false;
};
