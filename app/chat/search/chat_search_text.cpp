/*
 * Derives what a result row shows from a hit, through free functions that keep no state between
 * calls. The current time is passed in, and highlightRanges returns positions in exactly the text
 * it is given, so a caller must pass the text as displayed.
 */
#include "app/chat/search/chat_search_text.h"

#include "app/core/l10n/app_strings.h"

#include <QHash>

namespace ChatSearchText {

QList<std::pair<int, int>> highlightRanges(const QString &content, const QString &query)
{
    // Matched on the content itself rather than on lower-cased copies: a
    // character whose lower case is longer (U+0130 becomes two) would shift
    // every later position of a lower-cased copy.
    QList<std::pair<int, int>> out;
    // An empty query would match without moving `from` forward, so the loop below would never end.
    if (query.isEmpty())
        return out;
    qsizetype from = 0;
    while (from <= content.size()) {
        const qsizetype at = content.indexOf(query, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        out.append({int(at), int(query.size())});
        // Continues after the match: "aa" in "aaaa" gives (0, 2) and (2, 2), not (1, 2).
        from = at + query.size();
    }
    return out;
}

QString formatTime(const QDateTime &time, const QDateTime &now)
{
    if (!time.isValid() || time.toMSecsSinceEpoch() <= 0)
        return {};
    // Both times are compared as local calendar days, so a message from 23:50 read at 00:10
    // already shows its date.
    const QDateTime local = time.toLocalTime();
    const QDate day = local.date();
    const QDate today = now.toLocalTime().date();
    const QString hm = local.toString(QStringLiteral("HH:mm"));
    if (day == today)
        return hm;
    const QString m = QString::number(day.month());
    const QString d = QString::number(day.day());
    if (day.year() == today.year())
        return AppStrings::f(QStringLiteral("dapp.md"), {{QStringLiteral("m"), m}, {QStringLiteral("d"), d}})
               + QLatin1Char(' ') + hm;
    return AppStrings::f(QStringLiteral("dapp.ymd"),
                         {{QStringLiteral("y"), QString::number(day.year())}, {QStringLiteral("m"), m},
                          {QStringLiteral("d"), d}});
}

QString titleOf(const ChatSearchHit &hit)
{
    const ChatMessage &m = hit.message;
    const QString nick = m.nickName.value_or(QString());
    if (hit.alarmType == AlarmType::Group && !m.isOutgoing && !nick.isEmpty())
        return hit.title + QStringLiteral(" · ") + nick;
    return hit.title;
}

QList<Group> group(const QList<ChatSearchHit> &hits)
{
    QList<Group> groups;
    QHash<QString, int> at;
    for (const ChatSearchHit &hit : hits) {
        const QString key = QString::number(hit.alarmType) + QLatin1Char(':') + hit.dataId;
        auto it = at.constFind(key);
        if (it == at.constEnd()) {
            // The map holds an index rather than a pointer, because appending to groups can move
            // its elements. The type in the key keeps equal ids of different types apart.
            it = at.insert(key, int(groups.size()));
            groups.append({key, hit.title, {}});
        }
        groups[*it].hits.append(hit);
    }
    return groups;
}

} // namespace ChatSearchText
