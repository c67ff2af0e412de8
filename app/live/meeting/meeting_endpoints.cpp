/*
 * Derives the meeting service's addresses from one setting: the REST base is normalised, the
 * origin is cut from it, and the room socket address is built from the base the caller passes.
 */
#include "app/live/meeting/meeting_endpoints.h"

#include "platform/app_config.h"

#include <QUrlQuery>

QString MeetingEndpoints::apiBaseUrl()
{
    QString base = AppConfig::instance().text(QStringLiteral("meeting.base")).trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (!base.endsWith(QLatin1String("/api")))
        base += QStringLiteral("/api");
    return base;
}

QString MeetingEndpoints::origin()
{
    const QUrl base(apiBaseUrl());
    QString out = base.scheme() + QStringLiteral("://") + base.host();
    if (base.port() != -1)
        out += QLatin1Char(':') + QString::number(base.port());
    return out;
}

QUrl MeetingEndpoints::roomSocketUrl(const QString &apiBase, const QString &meetingId, const QString &userId)
{
    const QUrl base(apiBase);
    QUrl url;
    url.setScheme(base.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    url.setHost(base.host());
    if (base.port() != -1)
        url.setPort(base.port());
    // TolerantMode keeps the id's percent sequences; the default DecodedMode would escape each "%"
    // again.
    url.setPath(QStringLiteral("/ws/voice-rooms/") + QString::fromLatin1(QUrl::toPercentEncoding(meetingId)),
                QUrl::TolerantMode);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("user_id"), QString::fromLatin1(QUrl::toPercentEncoding(userId)));
    url.setQuery(query);
    return url;
}
