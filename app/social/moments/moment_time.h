#pragma once

#include <QDateTime>
#include <QString>

// The relative time label of the feed, the tiles, the friend panel and the
// notifications: "Just now", "5 min ago", "3 h ago" (same day), "Yesterday
// 23:30", "MM-dd HH:mm" this year, else "yyyy-MM-dd"; "" for a text
// parseMomentTime cannot read. `now` is the current local time (tests pass
// their own).
QString formatMomentTime(const QString &text, const QDateTime &now = QDateTime::currentDateTime());

// "m:ss" of a video length (whole seconds, truncated): 75400 ms is "1:15".
QString formatMomentDuration(qint64 durationMs);
