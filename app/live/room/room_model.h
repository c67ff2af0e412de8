#pragma once

// What the voice room's and the video live room's models share: one
// RoomVisit (meeting service client, snapshot, socket and polling, gift
// catalogue, chat) whose state they show and whose changes, toasts, chat
// growth and gift events they pass on; what the gift sheet and the audience
// panel read of a room; the error shown over the page; and the disposed
// state every wait checks. A model answers the session's refreshDue() with
// its own refreshSnapshot().
//
// Main thread.

#include "app/live/room/live_gift_event.h"
#include "app/live/room/live_room_interaction.h"
#include "app/live/meeting/meeting_records.h"
#include "app/live/room/room_visit.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class MeetingApi;

class RoomModel : public QObject, public LiveRoomInteraction
{
    Q_OBJECT
public:
    // `apiBase`: the meeting service's REST base (empty: the configured one);
    // `wsLogTag`: the tag of the room socket's log lines.
    RoomModel(MeetingSummary meeting, QString userId, QString nickname, QString avatarUrl, QString apiBase,
              QString wsLogTag, QObject *parent = nullptr);

    // --- what every room shows -------------------------------------------------------
    const MeetingSummary &meeting() const override { return m_session->meeting(); }
    const QString &userId() const override { return m_session->userId(); }
    const QString &nickname() const override { return m_session->nickname(); }
    const QString &avatarUrl() const override { return m_session->avatarUrl(); }
    const std::optional<VoiceRoomSnapshot> &snapshot() const override { return m_session->snapshot(); }
    // The gift catalogue read at start (the price list when the catalogue is unavailable).
    const QList<DesktopCatalogGift> &giftCatalog() const override { return m_session->giftCatalog(); }
    QCoro::Task<std::optional<VoiceRoomGiftCatalogPayload>> loadGiftCatalog() override
    {
        return m_session->fetchGiftCatalog();
    }
    QCoro::Task<VoiceRoomGiftSendResult> sendGift(QString giftId, QString giftName, QString receiverId) override
    {
        return m_session->sendGift(std::move(giftId), std::move(giftName), std::move(receiverId));
    }
    // The meeting service client of this visit.
    MeetingApi &api() { return m_session->api(); }
    QObject *roomObject() override { return this; }
    void giftSent() override { refreshSnapshot(); }
    // The socket, polling, catalogue and chat of this visit.
    RoomVisit &session() { return *m_session; }
    const std::optional<QString> &error() const { return m_error; }
    bool sendingChat() const { return m_session->sendingChat(); }
    bool wsConnected() const { return m_session->wsConnected(); }
    int pollIntervalMs() const { return m_session->pollIntervalMs(); }
    bool isHost() const { return hostId() == userId(); }
    bool isLive() const { return snapshot() && snapshot()->isLive(); }
    bool scheduleEnded() const { return meeting().computedStatus() == MeetingSummary::Ended; }

    virtual QCoro::Task<void> refreshSnapshot() = 0;

signals:
    void changed();
    void toast(const QString &text);
    // New chat messages arrived.
    void chatGrew();
    void giftEvent(const DesktopGiftEvent &event);
    // Leaving is done: the host controller closes the page.
    void closed();

protected:
    bool alive() const { return !m_disposed; }

    RoomVisit *m_session; // child
    std::optional<QString> m_error;
    bool m_disposed = false;
};
