#include "app/live/room/room_model.h"

RoomModel::RoomModel(MeetingSummary meeting, QString userId, QString nickname, QString avatarUrl, QString apiBase,
                     QString wsLogTag, QObject *parent)
    : QObject(parent)
    , m_session(new RoomSession(std::move(meeting), std::move(userId), std::move(nickname), std::move(avatarUrl),
                                std::move(apiBase), std::move(wsLogTag), this))
{
    connect(m_session, &RoomSession::refreshDue, this, [this]() { refreshSnapshot(); });
    connect(m_session, &RoomSession::changed, this, &RoomModel::changed);
    connect(m_session, &RoomSession::toast, this, &RoomModel::toast);
    connect(m_session, &RoomSession::chatGrew, this, &RoomModel::chatGrew);
    connect(m_session, &RoomSession::giftEvent, this, &RoomModel::giftEvent);
}
