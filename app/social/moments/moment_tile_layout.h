#pragma once

// Where everything of a moment tile goes, for one post at one width: the
// author line, the text, the pictures or the video, the time and action row,
// the box of likers and comments, and the comment input. The feed's delegate
// paints from it and its view hit-tests clicks and hovers against it; nothing
// here paints or owns widgets.
//
// Main thread (text layout uses the UI fonts).

#include "app/social/moments/moment_records.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTextLayout>

#include <climits>
#include <memory>

namespace MomentTileGeometry {

constexpr int kSingleMaxWidth = 260;
constexpr int kCell = 110;
constexpr int kCellGap = 4;

// width / height of a medium, `fallback` when either side is 0, within 0.6..1.8.
qreal aspect(qint64 width, qint64 height, qreal fallback);
// One picture (4:3 by default) or one video poster (16:9), at most 260 wide.
QSize singlePictureSize(const MomentMedia &media, int maxWidth = kSingleMaxWidth);
QSize videoSize(const MomentMedia &media, int maxWidth = kSingleMaxWidth);
// 2 columns for 2 media, 3 for more. Cells are 110 px square, smaller when
// the grid would be wider than `maxWidth` (a phone-sized window leaves the
// tile's column about 300 px).
int gridColumns(int count);
int gridCell(int count, int maxWidth = INT_MAX);
QSize gridSize(int count, int maxWidth = INT_MAX);
QList<QRect> gridCells(int count, int maxWidth = INT_MAX);
// "mov" for a QuickTime video, else "mp4" (the cached file's extension).
QString videoExtension(const MomentMedia &media);

} // namespace MomentTileGeometry

struct MomentTileLayout
{
    enum class MediaKind { None, Picture, Video, Grid };

    struct CommentRow
    {
        int index = 0;
        QRect rect;      // the whole row (hover area)
        QRect text;      // the wrapped text
        QRect reply;     // the hover actions at its end
        QRect remove;    // empty when the user may not delete it
        std::shared_ptr<QTextLayout> layout;
    };

    int width = 0;
    int height = 0;
    QRect avatar;
    QRect name;
    QString authorName; // as the user knows the author (a friend's remark)
    QRect more; // empty unless it is the user's own post
    QRect content;
    std::shared_ptr<QTextLayout> contentLayout;
    MediaKind mediaKind = MediaKind::None;
    QList<QRect> media;
    QRect time;
    QRect likeButton;
    QRect commentButton;
    QRect block; // empty without likes and comments
    QRect likesRow;
    std::shared_ptr<QTextLayout> likesLayout;
    int dividerY = -1;
    QList<CommentRow> comments;
    QRect input; // empty unless composing

    static MomentTileLayout compute(const MomentPost &post, const QString &myUid, int width, bool composing);

    // The fonts and colours of the tile's texts (sizes before the font scale).
    static QFont nameFont();
    static QFont bodyFont();
    static QFont smallFont();
    static QFont smallBoldFont();
};
