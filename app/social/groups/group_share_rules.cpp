/*
 * Keeps the paging state of a tab consistent and formats what the rows show. A tab goes through
 * beforeIdOf() before a request and takePage() after it; phaseOf() then reads the resulting flags.
 */
#include "app/social/groups/group_share_rules.h"

#include "app/media/file_open_rules.h"

#include <QDateTime>

namespace GroupShareRules {

QList<int> tabTypes()
{
    return {1, 6, 5, 12};
}

GroupShareTabPhase phaseOf(const Tab &tab)
{
    if (!tab.loaded)
        return GroupShareTabPhase::loading;
    if (!tab.items.isEmpty())
        return GroupShareTabPhase::content;
    return tab.failed ? GroupShareTabPhase::error : GroupShareTabPhase::empty;
}

qint64 beforeIdOf(const Tab &tab)
{
    // Pages are appended in the order received, so the last item holds the cursor for the next,
    // older page.
    return tab.items.isEmpty() ? 0 : tab.items.last().materialId;
}

bool takePage(Tab &tab, const std::optional<QList<GroupShareItem>> &page)
{
    tab.loaded = true;
    tab.loading = false;
    if (!page) {
        tab.failed = tab.items.isEmpty();
        // With nothing shown the error phase offers "Retry"; with items shown
        // the failure is reported and the next scroll asks again.
        tab.hasMore = !tab.items.isEmpty();
        // takePage() leaves `items` alone on failure, so the cursor is unchanged and the next try
        // asks for the same page.
        return !tab.items.isEmpty();
    }
    tab.items.append(*page);
    // A full page means there may be more: 64 items arrive as 32, 32 and 0, and the empty third
    // page ends the paging.
    tab.hasMore = page->size() >= 32;
    tab.failed = false;
    return false;
}

QString formatSize(qint64 bytes)
{
    if (bytes <= 0)
        return {};
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576)
        return QString::number(bytes / 1024.0, 'f', 1) + QStringLiteral(" KB");
    // 1048576 is 1024 * 1024; one byte less still takes the branch above and rounds to "1024.0
    // KB".
    return QString::number(bytes / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

QString formatTime(qint64 ms)
{
    if (ms <= 0)
        return {};
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString extensionOf(const QString &fileName)
{
    return FileOpenRules::extensionOf(fileName);
}

bool isVideoName(const QString &fileName)
{
    static const QStringList video{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("mkv"),
                                   QStringLiteral("webm"), QStringLiteral("avi"), QStringLiteral("m4v")};
    return video.contains(extensionOf(fileName));
}

bool noticeIsLong(const QString &notice)
{
    if (notice.contains(QLatin1Char('\n')) || notice.contains(QLatin1Char('\r')))
        return true;
    // Counts code points, not UTF-16 units, so an emoji stored as a surrogate pair counts once.
    return notice.toUcs4().size() > 72;
}

} // namespace GroupShareRules
