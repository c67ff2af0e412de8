#pragma once

// The meeting service as the Live tab and its create dialog use it: the
// meetings the user can see, one meeting by number, creating a meeting and
// deleting one's own. The pane and the dialog render what this answers and
// report what the user asked for; the service holds the HTTP client.
//
// Main thread; several calls may run at once.

#include "app/im/rest/api_result.h"
#include "app/live/meeting/meeting_api.h"
#include "app/live/meeting/meeting_records.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class MeetingLobbyService : public QObject
{
    Q_OBJECT
public:
    // `apiBase`: the meeting service's REST base; empty takes the configured one.
    explicit MeetingLobbyService(QString apiBase = {}, QObject *parent = nullptr);
    Q_DISABLE_COPY(MeetingLobbyService)

    // The meetings `userId` can see: public ones and the user's own.
    QCoro::Task<ApiResult<QList<MeetingSummary>>> meetings(QString userId);
    QCoro::Task<MeetingFetchResult> meeting(QString meetingId);
    // The new meeting, or none when the service refused or failed.
    QCoro::Task<std::optional<MeetingSummary>> create(CreateMeetingRequest request);
    // True when the service deleted it.
    QCoro::Task<bool> remove(QString meetingId, QString hostId);

private:
    MeetingApi m_api;
};
