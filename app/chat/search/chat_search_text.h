#pragma once

// What the search results say: the groups of hits, a hit's title and time,
// and the highlighted parts of its text.

#include "app/core/models/chat_search_hit.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <utility>

namespace ChatSearchText {

// The found parts of `content`: every occurrence of `query`, ignoring case,
// left to right and not overlapping, as (start, length) in `content`. None for
// an empty query.
QList<std::pair<int, int>> highlightRanges(const QString &content, const QString &query);

// "" for no time, "HH:mm" today, "m/d HH:mm" this year, "y/m/d" before.
QString formatTime(const QDateTime &time, const QDateTime &now);

// The hit's title, with " · " and the sender's nickname for a message
// received in a group.
QString titleOf(const ChatSearchHit &hit);

// The hits of one conversation (key: alarm type ":" data id).
struct Group
{
    QString key;
    QString title;
    QList<ChatSearchHit> hits;
};
// Groups in the order of their first hit; hits keep their order.
QList<Group> group(const QList<ChatSearchHit> &hits);

} // namespace ChatSearchText
