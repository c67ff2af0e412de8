/*
 * Formats post times as labels relative to `now`, and video lengths as minutes and seconds. The
 * label tests run from the most recent to the oldest, and later ones rely on the earlier ones
 * having failed.
 */
#include "app/social/moments/moment_time.h"

#include "app/core/l10n/app_strings.h"
#include "app/social/moments/moments_api.h"

QString formatMomentTime(const QString &text, const QDateTime &now)
{
    const std::optional<QDateTime> parsed = MomentsApi::parseMomentTime(text);
    if (!parsed)
        return {};
    const QDateTime when = parsed->toLocalTime();
    const QDateTime local = now.toLocalTime();
    const qint64 ms = when.msecsTo(local);
    const qint64 minutes = ms / 60000; // truncated towards zero
    const qint64 hours = ms / 3600000;
    // A time in the future gives a negative difference and lands here too.
    if (minutes < 1)
        return AppStrings::s(QStringLiteral("moments.justNow"));
    if (hours < 1)
        return AppStrings::f(QStringLiteral("moments.minutesAgo"), {{QStringLiteral("n"), QString::number(minutes)}});
    // Comparing the day of the month is enough, since under 24 hours an equal day means the same
    // date. At 01:00, a post from 23:30 fails this and becomes yesterday's.
    if (hours < 24 && when.date().day() == local.date().day())
        return AppStrings::f(QStringLiteral("moments.hoursAgo"), {{QStringLiteral("n"), QString::number(hours)}});
    if (when.date() == local.addSecs(-24 * 3600).date())
        return AppStrings::f(QStringLiteral("moments.yesterday"),
                             {{QStringLiteral("time"), when.toString(QStringLiteral("HH:mm"))}});
    if (when.date().year() == local.date().year())
        return when.toString(QStringLiteral("MM-dd HH:mm"));
    return when.toString(QStringLiteral("yyyy-MM-dd"));
}

QString formatMomentDuration(qint64 durationMs)
{
    // A negative length shows as 0:00; an hour shows as 60:00.
    const qint64 seconds = std::max<qint64>(0, durationMs / 1000);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
