/*
 * Tracks a selection as an anchor, where it started, and a cursor, where it ends now. A drag runs
 * begin, extendTo, finish, with positions from positionAt; select sets both ends at once. The ends
 * may be in either order, and rangeIn sorts them for its readers.
 */
#include "app/social/moments/moment_text_selection.h"

#include <algorithm>

void MomentTextSelection::select(const MomentPostPtr &post, int from, int to)
{
    if (!post)
        return;
    const int length = int(post->content.size());
    m_post = post;
    m_anchor = std::clamp(from, 0, length);
    m_cursor = std::clamp(to, 0, length);
    m_dragging = false;
}

void MomentTextSelection::begin(const MomentPostPtr &post, int position)
{
    m_post = post;
    m_anchor = m_cursor = position;
    m_dragging = true;
}

bool MomentTextSelection::finish()
{
    m_dragging = false;
    return m_anchor != m_cursor;
}

void MomentTextSelection::clear()
{
    m_post.reset();
    m_anchor = m_cursor = 0;
    m_dragging = false;
}

// Compares the pointer, not the postId, so a reloaded copy of the same post does not show the
// selection. Anchor 9 and cursor 4 give (4, 9).
std::optional<std::pair<int, int>> MomentTextSelection::rangeIn(const MomentPost *post) const
{
    if (!post || post != m_post.get() || m_anchor == m_cursor)
        return std::nullopt;
    return std::make_pair(std::min(m_anchor, m_cursor), std::max(m_anchor, m_cursor));
}

QString MomentTextSelection::text() const
{
    const auto range = rangeIn(m_post.get());
    if (!range)
        return {};
    return m_post->content.mid(range->first, range->second - range->first);
}

int MomentTextSelection::positionAt(const MomentTileLayout &layout, QPoint local)
{
    const QTextLayout *text = layout.contentLayout.get();
    if (!text || text->lineCount() == 0)
        return 0;
    // The text layout starts at (0, 0), so the tile point is moved by the content's corner first.
    const QPointF at = QPointF(local - layout.content.topLeft());
    if (at.y() < 0)
        return 0;
    for (int i = 0; i < text->lineCount(); ++i) {
        const QTextLine line = text->lineAt(i);
        if (at.y() < line.y() + line.height())
            return line.xToCursor(at.x());
    }
    // Below the last line the end of the text is meant.
    return int(text->text().size());
}
