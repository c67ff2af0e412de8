/*
 * Computes the rectangles and wrapped texts of a moment tile from top to bottom. compute carries a
 * running y through the sections, each adding its own gap and height, so a section that is absent
 * takes no room and leaves its rectangle empty. The media sizes come from the pure functions of
 * MomentTileGeometry, and the texts from wrapped, whose measured height moves y on. Names are
 * taken from the post as they stand, so remarks must be put into it before compute is called.
 */
#include "app/social/moments/moment_tile_layout.h"

#include "app/core/l10n/app_strings.h"
#include "app/core/theme/app_theme.h"
#include "app/social/moments/moments_style.h"
#include "app/ui/theme_look.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace MomentTileGeometry {

// The clamp keeps extreme shapes usable: 100 x 1000 gives 0.1 and becomes 0.6, 3000 x 1000 becomes
// 1.8. It also rules out a division by 0 in sized.
qreal aspect(qint64 width, qint64 height, qreal fallback)
{
    const qreal ratio = width > 0 && height > 0 ? qreal(width) / qreal(height) : fallback;
    return std::clamp(ratio, 0.6, 1.8);
}

namespace {
// The width is fixed first and the height follows from it: at 260 wide, 4:3 gives 195 high and the
// tallest ratio, 0.6, gives 433.
QSize sized(qreal ratio, int maxWidth)
{
    const int w = std::min(kSingleMaxWidth, maxWidth);
    return {w, int(std::lround(w / ratio))};
}
} // namespace

QSize singlePictureSize(const MomentMedia &media, int maxWidth)
{
    return sized(aspect(media.width, media.height, 4.0 / 3.0), maxWidth);
}

QSize videoSize(const MomentMedia &media, int maxWidth)
{
    return sized(aspect(media.width, media.height, 16.0 / 9.0), maxWidth);
}

int gridColumns(int count)
{
    return count == 2 ? 2 : 3;
}

// Takes the gaps off before dividing: 3 media in 300 px give (300 - 8) / 3 = 97, while 2 media
// would fit 148 and are held at 110. The lower bound of 24 wins over `maxWidth` in a very narrow
// column.
int gridCell(int count, int maxWidth)
{
    const int columns = gridColumns(count);
    const int fitting = (maxWidth - (columns - 1) * kCellGap) / columns;
    return std::clamp(fitting, 24, kCell);
}

QSize gridSize(int count, int maxWidth)
{
    const int columns = gridColumns(count);
    // Rounds up, so 5 media in 3 columns take (5 + 2) / 3 = 2 rows; with full cells the grid is
    // 338 x 224.
    const int rows = (count + columns - 1) / columns;
    const int cell = gridCell(count, maxWidth);
    return {columns * cell + (columns - 1) * kCellGap, rows * cell + (rows - 1) * kCellGap};
}

QList<QRect> gridCells(int count, int maxWidth)
{
    QList<QRect> cells;
    const int columns = gridColumns(count);
    const int cell = gridCell(count, maxWidth);
    // Fills row by row: with 3 columns of 110 px, index 4 is column 1 of row 1, at (114, 114).
    for (int i = 0; i < count; ++i)
        cells.append(QRect((i % columns) * (cell + kCellGap), (i / columns) * (cell + kCellGap), cell, cell));
    return cells;
}

QString videoExtension(const MomentMedia &media)
{
    return media.mimeType.contains(QLatin1String("quicktime"), Qt::CaseInsensitive) ? QStringLiteral("mov")
                                                                                    : QStringLiteral("mp4");
}

} // namespace MomentTileGeometry

namespace {

using Range = QTextLayout::FormatRange;

// Breaks the text into lines of `width` stacked from y = 0 and writes their total height, rounded
// up, to `height`. Positions are relative to the text's own corner, so painting and hit-testing
// have to add the rectangle's.
std::shared_ptr<QTextLayout> wrapped(const QString &text, const QFont &font, const QList<Range> &formats, int width,
                                     int *height)
{
    auto layout = std::make_shared<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    // The formats must be set before the lines are made, because the heavier weight changes where
    // they break.
    layout->setFormats(formats);
    layout->beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    *height = int(std::ceil(y));
    return layout;
}

// The colour is read from the theme now and stored in the format, so a layout keeps it until it is
// computed again.
Range bold(int start, int length)
{
    Range r;
    r.start = start;
    r.length = length;
    r.format.setFontWeight(QFont::DemiBold);
    r.format.setForeground(ThemeLook::color(&AppTheme::momentLink));
    return r;
}

} // namespace

QFont MomentTileLayout::nameFont()
{
    return MomentsStyle::Feed::kName.font();
}

QFont MomentTileLayout::bodyFont()
{
    return MomentsStyle::Feed::kBody.font();
}

QFont MomentTileLayout::smallFont()
{
    return MomentsStyle::Feed::kSmall.font();
}

QFont MomentTileLayout::smallBoldFont()
{
    return MomentsStyle::Feed::kSmallBold.font();
}

MomentTileLayout MomentTileLayout::compute(const MomentPost &post, const QString &myUid, int width, bool composing)
{
    using namespace MomentTileGeometry;
    MomentTileLayout l;
    l.width = width;
    l.authorName = post.authorNickname;
    const int left = MomentsStyle::Feed::kTilePadding + MomentsStyle::Feed::kAvatar + MomentsStyle::Feed::kAvatarGap;
    // The lower bound means the column can be wider than a very narrow tile leaves room for.
    const int columnWidth = std::max(MomentsStyle::Feed::kColumnLeast, width - left - MomentsStyle::Feed::kTilePadding);
    l.avatar = QRect(MomentsStyle::Feed::kTilePadding, MomentsStyle::Feed::kTileTop, MomentsStyle::Feed::kAvatar, MomentsStyle::Feed::kAvatar);
    int y = MomentsStyle::Feed::kTileTop;
    const int nameHeight = QFontMetrics(nameFont()).height();
    // Without the first test an empty uid would match a post that came without an author.
    const bool mine = !myUid.isEmpty() && post.authorUid == myUid;
    // On the user's own post the name gives up room at its right end for the more button.
    l.name = QRect(left, y, columnWidth - (mine ? MomentsStyle::Feed::kMore + MomentsStyle::Feed::kMoreGap : 0), std::max(nameHeight, MomentsStyle::Feed::kNameLeast));
    if (mine)
        l.more = QRect(left + columnWidth - MomentsStyle::Feed::kMore, y - 2, MomentsStyle::Feed::kMore, MomentsStyle::Feed::kMore);
    y += l.name.height();
    if (!post.content.isEmpty()) {
        y += MomentsStyle::Feed::kTextGap;
        int h = 0;
        l.contentLayout = wrapped(post.content, bodyFont(), {}, columnWidth, &h);
        l.content = QRect(left, y, columnWidth, h);
        y += h;
    }
    if (!post.media.isEmpty()) {
        y += MomentsStyle::Feed::kMediaGap;
        if (post.media.size() == 1 && post.media[0].isVideo()) {
            l.mediaKind = MediaKind::Video;
            l.media = {QRect(QPoint(left, y), videoSize(post.media[0], columnWidth))};
        } else if (post.media.size() == 1) {
            l.mediaKind = MediaKind::Picture;
            l.media = {QRect(QPoint(left, y), singlePictureSize(post.media[0], columnWidth))};
        } else {
            // Two or more media form a grid whatever their types, so a video among them gets a
            // plain cell.
            l.mediaKind = MediaKind::Grid;
            for (const QRect &cell : gridCells(int(post.media.size()), columnWidth))
                l.media.append(cell.translated(left, y));
        }
        int bottom = y;
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. The maximum over
        // the cells gives the end of the last grid row.
        for (const QRect &r : l.media)
            bottom = std::max(bottom, r.bottom() + 1);
        y = bottom;
    }
    y += MomentsStyle::Feed::kMediaGap;
    const int rowHeight = MomentsStyle::Feed::kActionRow;
    // The row is laid out from the right: comment button, like button, then the time in what is
    // left, never below 0 wide.
    l.commentButton = QRect(left + columnWidth - rowHeight, y, rowHeight, rowHeight);
    l.likeButton = l.commentButton.translated(-rowHeight - MomentsStyle::Feed::kActionGap, 0);
    l.time = QRect(left, y, std::max(0, l.likeButton.left() - left - MomentsStyle::Feed::kActionGap), rowHeight);
    y += rowHeight;

    if (!post.likes.isEmpty() || !post.comments.isEmpty()) {
        y += MomentsStyle::Feed::kBlockGap;
        const int blockTop = y;
        const int pad = MomentsStyle::Feed::kBlockPadding;
        const int inner = columnWidth - 2 * pad;
        y += pad / 2;
        if (!post.likes.isEmpty()) {
            QStringList names;
            for (const MomentLikeItem &like : post.likes)
                names.append(like.nickname);
            const QString text = names.join(AppStrings::s(QStringLiteral("common.listComma")));
            int h = 0;
            // Wrapped narrower than the row by the room of the like icon, while likesRow keeps the
            // full inner width.
            l.likesLayout = wrapped(text, smallBoldFont(), {bold(0, int(text.size()))}, inner - MomentsStyle::Feed::kLikeIconRoom, &h);
            l.likesRow = QRect(left + pad, y + pad / 2, inner, h);
            y += h + pad;
        }
        if (!post.likes.isEmpty() && !post.comments.isEmpty()) {
            // Set only when likers and comments are both there; otherwise it stays -1.
            l.dividerY = y;
            y += 1;
        }
        const QFontMetrics small(smallFont());
        const int replyWidth = small.horizontalAdvance(AppStrings::s(QStringLiteral("moments.reply"))) + pad;
        const int deleteWidth = small.horizontalAdvance(AppStrings::s(QStringLiteral("common.delete"))) + pad;
        for (int i = 0; i < post.comments.size(); ++i) {
            const MomentComment &c = post.comments[i];
            QString text = c.nickname;
            QList<Range> formats{bold(0, int(c.nickname.size()))};
            if (c.isReply()) {
                text += QLatin1Char(' ') + AppStrings::s(QStringLiteral("moments.reply")) + QLatin1Char(' ');
                // The start is the length of the text so far, so this must come before the name is
                // appended. With "reply" as the word, "Ann reply " has 10 characters and the
                // second bold range starts at 10.
                formats.append(bold(int(text.size()), int(c.replyToNickname.size())));
                text += c.replyToNickname;
            }
            text += AppStrings::s(QStringLiteral("common.colon")) + c.content;
            CommentRow row;
            // Ties the row back to its entry in post.comments.
            row.index = i;
            int h = 0;
            row.layout = wrapped(text, smallFont(), formats, inner, &h);
            row.rect = QRect(left, y, columnWidth, h + pad);
            row.text = QRect(left + pad, y + pad / 2, inner, h);
            const bool mayDelete = !myUid.isEmpty() && c.userUid == myUid;
            // The actions are aligned to the right and share the first line with the text, which
            // is not wrapped around them. Delete is offered only on the user's own comments, and
            // reply moves left to make room for it.
            const QRect actions(row.rect.right() - pad - replyWidth - (mayDelete ? deleteWidth : 0), y + pad / 2,
                                replyWidth + (mayDelete ? deleteWidth : 0), small.height());
            row.reply = QRect(actions.left(), actions.top(), replyWidth, actions.height());
            if (mayDelete)
                row.remove = QRect(row.reply.right() + 1, actions.top(), deleteWidth, actions.height());
            l.comments.append(row);
            y += h + pad;
        }
        y += pad / 2;
        // Set last, because the box's height is known only after its rows.
        l.block = QRect(left, blockTop, columnWidth, y - blockTop);
    }
    if (composing) {
        y += MomentsStyle::Feed::kInputGap;
        l.input = QRect(left, y, columnWidth, MomentsStyle::Feed::kInputHeight);
        y += MomentsStyle::Feed::kInputHeight;
    }
    // The top margin is used again as the bottom one.
    l.height = y + MomentsStyle::Feed::kTileTop;
    return l;
}
