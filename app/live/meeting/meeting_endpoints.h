#pragma once

// Where the meeting service is: its REST base (the configured `meeting.base`
// origin with the path "/api"), the origin that gift resource paths are
// completed against, and the room WebSocket address derived from the same
// setting.

#include <QString>
#include <QUrl>

namespace MeetingEndpoints {

// "https://host[:port]/api" from `meeting.base` (a trailing "/" or "/api" of
// the setting is not doubled).
QString apiBaseUrl();
// scheme "://" host [":" port] of the REST base.
QString origin();
// "wss" for an "https" base, else "ws"; the base's host and port; the path
// "/ws/voice-rooms/<meeting id>" (the id percent-encoded) and `user_id`.
QUrl roomSocketUrl(const QString &apiBase, const QString &meetingId, const QString &userId);

} // namespace MeetingEndpoints
