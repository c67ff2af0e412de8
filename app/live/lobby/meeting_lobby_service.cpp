/*
 * Forwards the lobby's meeting operations to the MeetingApi it owns, moving the arguments on and
 * returning the answers unchanged. Failures are turned into results by MeetingApi and interpreted
 * by the callers; nothing is retried, cached or logged at this level.
 */
#include "app/live/lobby/meeting_lobby_service.h"

MeetingLobbyService::MeetingLobbyService(QString apiBase, QObject *parent)
    : QObject(parent), m_api(std::move(apiBase))
{
}

QCoro::Task<ApiResult<QList<MeetingSummary>>> MeetingLobbyService::meetings(QString userId)
{
    co_return co_await m_api.listMeetings(std::move(userId));
}

QCoro::Task<MeetingFetchResult> MeetingLobbyService::meeting(QString meetingId)
{
    co_return co_await m_api.fetchMeetingDetail(std::move(meetingId));
}

QCoro::Task<std::optional<MeetingSummary>> MeetingLobbyService::create(CreateMeetingRequest request)
{
    co_return co_await m_api.createMeeting(std::move(request));
}

QCoro::Task<bool> MeetingLobbyService::remove(QString meetingId, QString hostId)
{
    co_return co_await m_api.deleteMeeting(std::move(meetingId), std::move(hostId));
}
