/*
 * Flattens grouped search hits into one list of header and hit rows, then measures and paints
 * those rows. setHits rebuilds the rows and keeps the query beside them; the delegate reads both
 * straight from the model through rowAt and query, not through data(). Row height and painting
 * share paintHighlighted, called without a painter to count lines and with one to draw them. Both
 * calls must use the same emoji-replaced text and the same width, or the reserved height may not
 * suit the drawn lines.
 */
#include "app/chat/search/chat_search_results.h"

#include "app/chat/conversations/list_avatar_painter.h"
#include "app/chat/search/search_style.h"
#include "app/core/l10n/app_strings.h"
#include "app/media/emoji_text.h"
#include "app/ui/theme_look.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QTextLayout>

namespace {
using ChatStyle::Search::kAvatar;
using ChatStyle::Search::kHeaderPadding;
using ChatStyle::Search::kHitPadding;
using ChatStyle::Search::kSide;

// Height of one line slot: font size times line factor, so 14 and 1.5 would give 21. Line
// placement, row height and content box all build on it.
constexpr qreal kContentLine = ChatStyle::Search::kContent.size * ChatStyle::Search::kContentLine;

qreal headerHeight()
{
    return kHeaderPadding * 2 + QFontMetricsF(ChatStyle::Search::kGroupHeader.font()).height();
}
qreal titleLine()
{
    return ChatStyle::Search::kTitle.size * ChatStyle::Search::kTitleLine;
}
} // namespace

// Turns the groups into flat rows: groups of two hits and one hit give header, hit, hit, header,
// hit. Rows and query are replaced inside one model reset, so attached views drop their old
// indexes and the highlights match the rows shown.
void ChatSearchResultsModel::setHits(const QList<ChatSearchHit> &hits, const QString &query)
{
    beginResetModel();
    m_rows.clear();
    m_query = query;
    for (const ChatSearchText::Group &g : ChatSearchText::group(hits)) {
        Row header;
        header.header = true;
        header.text = g.title.isEmpty()
                          ? AppStrings::count(QStringLiteral("chat.searchCount"), g.hits.size())
                          : AppStrings::count(QStringLiteral("chat.searchCountIn"), g.hits.size(),
                                              {{QStringLiteral("name"), g.title}});
        m_rows.append(header);
        for (const ChatSearchHit &hit : g.hits)
            m_rows.append(Row{false, {}, hit});
    }
    endResetModel();
}

int ChatSearchResultsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ChatSearchResultsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return row.header ? row.text : row.hit.message.content;
    return {};
}

// The view becomes the parent and so deletes the delegate. Model and avatar painter are only
// borrowed; the avatar painter may be null, the model may not.
ChatSearchResultsDelegate::ChatSearchResultsDelegate(ChatSearchResultsModel *model, ListAvatarPainter *avatars,
                                                     QAbstractItemView *view)
    : QStyledItemDelegate(view)
    , m_model(model)
    , m_avatars(avatars)
    , m_view(view)
{
}

// Lays out the whole text first and builds a shortened one only if that takes more than maxLines
// lines. The ranges must be sorted by start and hold positions in `content`.
int ChatSearchResultsDelegate::paintHighlighted(QPainter *painter, const QRectF &box, const QString &content,
                                                const QList<std::pair<int, int>> &ranges, int maxLines)
{
    const QFont base = ChatStyle::Search::kContent.font();
    QTextCharFormat found;
    found.setForeground(QColor::fromRgba(ChatStyle::Search::kHighlight));
    found.setFontWeight(ChatStyle::Search::kFoundWeight);

    QString text = content;
    // One character replaces one, so the ranges keep their positions, while the layout now breaks
    // the line here.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const auto layoutOf = [&](QTextLayout &layout, const QString &shown) {
        layout.setText(shown);
        layout.setFont(base);
        QList<QTextLayout::FormatRange> formats;
        for (const auto &[start, length] : ranges) {
            // Ranges past the end of a shortened text are dropped and one crossing it is clipped:
            // with 20 characters shown, (18, 5) becomes (18, 2). Stopping at the first one outside
            // relies on ascending starts.
            if (start >= shown.size())
                break;
            formats.append({start, int(std::min<qsizetype>(length, shown.size() - start)), found});
        }
        layout.setFormats(formats);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int count = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(box.width());
            line.setPosition(QPointF(0, count * kContentLine + (kContentLine - line.height()) / 2));
            ++count;
        }
        layout.endLayout();
        return count;
    };

    QTextLayout layout;
    int lines = layoutOf(layout, text);
    if (lines > maxLines) {
        // Keep the first lines whole and end the last one with an ellipsis.
        const QTextLine last = layout.lineAt(maxLines - 1);
        const int start = last.textStart();
        QString rest = text.mid(start);
        const qsizetype cut = rest.indexOf(QChar::LineSeparator);
        // The last line stops at its own line break, and the ellipsis marks the text dropped after
        // it: with "ab", "cd" and "ef" on separate lines and maxLines 2, rest becomes "cd…".
        if (cut >= 0)
            rest = rest.left(cut) + QStringLiteral("…");
        QFont bold = base;
        bold.setWeight(QFont::DemiBold);
        // Measured in the bold face so that highlighted words still fit.
        const QString elided = QFontMetricsF(bold).elidedText(rest, Qt::ElideRight, box.width());
        QTextLayout shortened;
        // Everything before the ellipsis keeps its position, so the same ranges still apply. The
        // second layout may wrap once more, hence the cap on the lines counted and drawn.
        lines = std::min(layoutOf(shortened, text.left(start) + elided), maxLines);
        if (painter) {
            painter->save();
            painter->setClipRect(box.adjusted(0, 0, 0, 1));
            for (int i = 0; i < lines; ++i)
                shortened.lineAt(i).draw(painter, box.topLeft());
            painter->restore();
        }
        return lines;
    }
    if (painter)
        layout.draw(painter, box.topLeft());
    return lines;
}

QSize ChatSearchResultsDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int viewWidth = m_view ? m_view->viewport()->width() : 0;
    const int width = viewWidth > 0 ? viewWidth : (option.rect.width() > 0 ? option.rect.width() : 560);
    if (index.row() >= m_model->rowCount())
        return {width, 0};
    const auto &row = m_model->rowAt(index.row());
    if (row.header)
        return {width, int(std::ceil(headerHeight()))};
    const qreal textWidth = width - kSide * 2 - kAvatar - ChatStyle::Search::kAvatarGap;
    // Only the box's width counts without a painter; its height of 100 has no effect. At least one
    // line is reserved.
    const int lines =
        std::max(1, paintHighlighted(nullptr, QRectF(0, 0, textWidth, 100), EmojiText::replace(row.hit.message.content), {}));
    const qreal column = titleLine() + ChatStyle::Search::kContentGap + lines * kContentLine;
    // The taller of avatar and text column decides: 40 and 62 give 62 plus the padding above and
    // below, rounded up.
    return {width, int(std::ceil(kHitPadding * 2 + std::max<qreal>(kAvatar, column)))};
}

// The time is measured before the title, which gets the width left over, or all of it when there
// is no time. Each exit after save() must restore() the painter, which is not the delegate's own.
void ChatSearchResultsDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.row() >= m_model->rowCount())
        return;
    const auto &row = m_model->rowAt(index.row());
    const QRect r = option.rect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (row.header) {
        p->fillRect(r, QColor::fromRgba(AppTheme::pageGray()));
        const QFont font = ChatStyle::Search::kGroupHeader.font();
        p->setFont(font);
        p->setPen(ChatStyle::Search::kGroupHeader.ink());
        const QRectF text = QRectF(r).adjusted(kSide, kHeaderPadding, -kSide, -kHeaderPadding);
        p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetricsF(font).elidedText(row.text, Qt::ElideRight, text.width()));
        p->restore();
        return;
    }
    if (option.state & QStyle::State_MouseOver)
        p->fillRect(r, QColor::fromRgba(AppTheme::listRowHover()));
    const ChatSearchHit &hit = row.hit;
    const QRectF avatar(r.left() + kSide, r.top() + kHitPadding, kAvatar, kAvatar);
    if (m_avatars) {
        UserAvatarInfo info;
        info.id = hit.dataId;
        info.name = hit.title;
        info.size = kAvatar;
        info.isGroup = hit.alarmType == AlarmType::Group;
        m_avatars->paint(*p, avatar, info);
    }
    const qreal left = avatar.right() + ChatStyle::Search::kAvatarGap;
    // QRect::right() is left + width - 1, so 1 is added to reach the true edge; this keeps the
    // text width equal to the one sizeHint measures with.
    const qreal right = r.right() + 1 - kSide;
    const qreal top = r.top() + kHitPadding;

    const QFont timeFont = ChatStyle::Search::kTime.font();
    const QString time = ChatSearchText::formatTime(hit.message.time, QDateTime::currentDateTime());
    qreal timeWidth = 0;
    if (!time.isEmpty()) {
        timeWidth = QFontMetricsF(timeFont).horizontalAdvance(time);
        p->setFont(timeFont);
        p->setPen(ChatStyle::Search::kTime.ink());
        p->drawText(QRectF(right - timeWidth, top, timeWidth + 1, titleLine()), Qt::AlignRight | Qt::AlignVCenter, time);
    }
    const QFont titleFont = ChatStyle::Search::kTitle.font();
    const qreal titleWidth = right - left - (timeWidth > 0 ? timeWidth + ChatStyle::Search::kTitleGap : 0);
    p->setFont(titleFont);
    p->setPen(ChatStyle::Search::kTitle.ink());
    p->drawText(QRectF(left, top, titleWidth, titleLine()), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetricsF(titleFont).elidedText(ChatSearchText::titleOf(hit), Qt::ElideRight, titleWidth));

    p->setPen(ChatStyle::Search::kContent.ink());
    const QRectF content(left, top + titleLine() + ChatStyle::Search::kContentGap, right - left, kContentLine * 2);
    // Emoji codes are shown as emoji; the hits are found in the text as shown.
    const QString shown = EmojiText::replace(hit.message.content);
    paintHighlighted(p, content, shown, ChatSearchText::highlightRanges(shown, m_model->query()));
    p->restore();
}
