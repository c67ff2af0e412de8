#pragma once

// What the gift sheet and the audience panel need of a room, whichever page
// shows it: who sends (id, nickname, avatar), the room and its host, the last
// snapshot (seats, listeners, rankings), the gift catalogue, loading the
// catalogue and sending a gift (the room's session asks the meeting service)
// and a refresh after a gift was sent. The voice room also lets the
// sender pick a seated receiver and its host invite listeners to a seat; the
// video live room always gives to the host and invites nobody.
//
// Main thread.

#include "app/live/meeting/meeting_records.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QObject;

class LiveRoomInteraction
{
public:
    virtual ~LiveRoomInteraction() = default;

    // The room's QObject: the dialogs stop when it is gone.
    virtual QObject *roomObject() = 0;
    virtual const MeetingSummary &meeting() const = 0;
    virtual const QString &userId() const = 0;
    virtual const QString &nickname() const = 0;
    virtual const QString &avatarUrl() const = 0;
    virtual QString hostId() const = 0;
    virtual const std::optional<VoiceRoomSnapshot> &snapshot() const = 0;
    virtual const QList<DesktopCatalogGift> &giftCatalog() const = 0;
    // The catalogue with its categories, read again from the service (the
    // bare price list when it has no catalogue); none when neither came.
    virtual QCoro::Task<std::optional<VoiceRoomGiftCatalogPayload>> loadGiftCatalog() = 0;
    // Sends one gift of the user to `receiverId`; the service's answer.
    virtual QCoro::Task<VoiceRoomGiftSendResult> sendGift(QString giftId, QString giftName, QString receiverId) = 0;
    // A gift was accepted by the service: re-read the room.
    virtual void giftSent() = 0;

    // The receiver can be chosen among the seated users (else always the host).
    virtual bool giftToSeats() const { return false; }
    // The audience panel offers "invite to seat" on each listener.
    virtual bool offersSeatInvites() const { return false; }
    virtual void inviteToSeat(const ListenerInfo &listener) { (void)listener; }
};
