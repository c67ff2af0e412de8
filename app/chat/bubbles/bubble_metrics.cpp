/*
 * Works out sizes, labels and gesture results for bubbles and the album stack from plain values,
 * and keeps no changing state between calls. The album sizes build on each other: the item count
 * gives the visible back cards, these give the fan's overhang, and the overhang is added to one
 * card.
 */
#include "app/chat/bubbles/bubble_metrics.h"

#include "app/core/l10n/app_strings.h"
#include "app/core/models/file_meta.h"
#include "app/core/models/image_album.h"
#include "app/core/models/red_packet_meta.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace BubbleMetrics {

QSize pictureDisplaySize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {kPictureBox, kPictureBox};
    const qreal scale = std::min({qreal(kPictureBox) / width, qreal(kPictureBox) / height, 1.0});
    // Truncation can reach 0 for long, thin pictures: 4000 x 10 scales by 0.05, so its height of
    // 0.5 is raised to 1.
    return {std::max(1, int(width * scale)), std::max(1, int(height * scale))};
}

qreal voiceWidth(int seconds)
{
    const int s = std::clamp(seconds, 1, 60);
    // The 59 steps from 1 s to 60 s share 120 px: 30 s gives about 169 px.
    return 110.0 + (s - 1) * 120.0 / 59.0;
}

QString voiceLabel(bool playing, qint64 positionMs, int seconds)
{
    const QString total = seconds > 0 ? QString::number(seconds) + QStringLiteral("''") : QString();
    // Whole seconds only: at 999 ms the label is still the total alone.
    const qint64 elapsed = positionMs / 1000;
    if (playing && elapsed > 0)
        return QString::number(elapsed) + QStringLiteral("''/") + (total.isEmpty() ? QStringLiteral("--") : total);
    return total;
}

qreal waveBarHeight(qreal t, int index)
{
    // The bars run a third of a cycle apart on a triangle wave: at t = 0, bar 0 is 4 high and bars
    // 1 and 2 about 10.7.
    const qreal phase = std::fmod(t + index / 3.0, 1.0);
    return std::clamp(4.0 + (1.0 - std::abs(2.0 * phase - 1.0)) * 10.0, 4.0, 14.0);
}

TextContent textContentOf(const QString &content)
{
    // This cheap test spares ordinary text the file parsing. It also comes before the album test,
    // so content that fits both is a file.
    if (content.startsWith(QLatin1Char('{')) && content.contains(QLatin1String("fileName"))
        && content.contains(QLatin1String("fileMd5"))) {
        const QString name = FileMeta::tryParse(content).fileName;
        if (name.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive)
            || name.endsWith(QLatin1String(".mov"), Qt::CaseInsensitive))
            return TextContent::ShortVideo;
        return TextContent::File;
    }
    if (ImageAlbum::tryParse(content))
        return TextContent::Album;
    return TextContent::Text;
}

QString redPacketAmountLine(const RedPacketMeta &meta)
{
    const QString amount = meta.amount.value_or(QString());
    if (amount.isEmpty())
        return {};
    return (meta.currency.value_or(QString()) + QLatin1Char(' ') + amount).trimmed();
}

QString extensionOf(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == fileName.size() - 1)
        return {};
    const QString ext = fileName.mid(dot + 1).toLower();
    // A separator after the last dot means the dot was in a folder name, as in "dir.d/file".
    if (ext.contains(QLatin1Char('/')) || ext.contains(QLatin1Char('\\')))
        return {};
    return ext;
}

bool isVideoFileName(const QString &fileName)
{
    static const QStringList video = {QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("mkv"),
                                      QStringLiteral("webm"), QStringLiteral("avi"), QStringLiteral("m4v")};
    return video.contains(extensionOf(fileName));
}

} // namespace BubbleMetrics

namespace AlbumMetrics {

int backCount(int items)
{
    return std::min(2, std::max(0, items - 1));
}

int frontIndex(int stored, int items)
{
    if (items <= 0)
        return 0;
    // The remainder keeps the sign of the stored index: -1 of 5 items gives -1, which wraps to 4.
    const int m = stored % items;
    return m < 0 ? m + items : m;
}

int fanTop(int back)
{
    return back == 0 ? 0 : int(std::ceil(std::sin(qDegreesToRadians(back * 5.0)) * 66.0)) + 1;
}

int fanExtraWidth(int back)
{
    return back == 0 ? 0 : int(std::ceil(std::sin(qDegreesToRadians(back * 5.0)) * 168.0)) + 2;
}

QSize stackSize(int items)
{
    const int back = backCount(items);
    // Three items have two back cards: 132 + 32 wide and 168 + 2 * 13 high, so 164 x 194.
    return {kCardWidth + fanExtraWidth(back), kCardHeight + 2 * fanTop(back)};
}

qreal dragAngle(qreal offset)
{
    return std::clamp(offset / kCardWidth, -1.0, 1.0) * 10.0;
}

int dragOutcome(qreal offset, qreal velocityX)
{
    if (offset == 0)
        return 0;
    // A fling counts only in the direction of the offset: 20 px at 900 px/s sends the card, at
    // -900 it snaps back. Beyond 39.6 px the speed no longer matters.
    const bool fling = std::abs(velocityX) > kFlingVelocity && ((velocityX < 0) == (offset < 0));
    if (std::abs(offset) > kSendThreshold || fling)
        return offset < 0 ? -1 : 1;
    return 0;
}

QString badgeText(int front, int items)
{
    if (front == 0)
        return AppStrings::f(QStringLiteral("chat.imageAlbumCount"), {{QStringLiteral("n"), QString::number(items)}});
    return QString::number(front + 1) + QLatin1Char('/') + QString::number(items);
}

int gridColumns(int items)
{
    return items == 2 ? 2 : 3;
}

int gridCell(int items)
{
    return items == 2 ? 96 : 76;
}

QSize gridSize(int items)
{
    const int columns = gridColumns(items);
    const int cell = gridCell(items);
    // Rounds up: four items in three columns need two rows, 234 x 155 px. An empty album still
    // gets one row.
    const int rows = std::max(1, (items + columns - 1) / columns);
    return {columns * cell + (columns - 1) * 3, rows * cell + (rows - 1) * 3};
}

} // namespace AlbumMetrics
