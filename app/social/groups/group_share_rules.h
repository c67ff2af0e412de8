#pragma once

// The rules of the group's shared materials that depend on nothing but their
// inputs: a tab's paging state and phase, sizes, times, file names and the
// announcement's length.

#include "app/core/models/group_share_item.h"

#include <QList>
#include <QString>

namespace GroupShareRules {

// The message types of the four tabs, in order: photos, videos, files, DApps.
QList<int> tabTypes();

// One tab of the shared materials.
struct Tab
{
    int msgType = 1;
    QList<GroupShareItem> items;
    bool loaded = false;  // a load has finished
    bool loading = false;
    bool hasMore = true;
    bool failed = false;
};

// loading until a load finished; then content with items, error when failed, else empty.
GroupShareTabPhase phaseOf(const Tab &tab);

// The cursor of the next page: the last item's material id, 0 for the newest.
qint64 beforeIdOf(const Tab &tab);

// Takes a page's answer (none: the query failed). Answers whether the failure
// should be reported (it failed while items are shown; the tab then keeps
// paging, so a later scroll tries again).
bool takePage(Tab &tab, const std::optional<QList<GroupShareItem>> &page);

// "" for 0 or less; "512 B", "1.5 KB", "2.0 MB".
QString formatSize(qint64 bytes);
// "" for 0 or less; else the local time "yyyy-MM-dd HH:mm".
QString formatTime(qint64 ms);
// The text after the last dot, lower-cased ("" without one).
QString extensionOf(const QString &fileName);
// mp4, mov, mkv, webm, avi or m4v, in any case.
bool isVideoName(const QString &fileName);
// More than 72 code points, or a line break: the announcement gets "Expand".
bool noticeIsLong(const QString &notice);

} // namespace GroupShareRules
