/*
 * Creates the visit as a child object and wires its signals to the model's own, so pages listen to
 * the model alone.
 */
#include "app/live/room/room_model.h"

RoomModel::RoomModel(MeetingSummary meeting, QString userId, QString nickname, QString avatarUrl, QString apiBase,
                     QString wsLogTag, QObject *parent)
    : QObject(parent)
    , m_session(new RoomVisit(std::move(meeting), std::move(userId), std::move(nickname), std::move(avatarUrl),
                                std::move(apiBase), std::move(wsLogTag), this))
{
    // refreshSnapshot() is virtual and returns a task, so the lambda starts the derived model's
    // refresh and drops the task.
    connect(m_session, &RoomVisit::refreshDue, this, [this]() { refreshSnapshot(); });
    connect(m_session, &RoomVisit::changed, this, &RoomModel::changed);
    connect(m_session, &RoomVisit::toast, this, &RoomModel::toast);
    connect(m_session, &RoomVisit::chatGrew, this, &RoomModel::chatGrew);
    connect(m_session, &RoomVisit::giftEvent, this, &RoomModel::giftEvent);
}
