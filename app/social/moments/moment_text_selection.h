#pragma once

// The selected part of one post's text in a moments list: set by a drag over
// the text (or directly), read by the painter and by copying.
//
// Main thread.

#include "app/social/moments/moment_records.h"
#include "app/social/moments/moment_tile_layout.h"

#include <QPoint>
#include <QString>

#include <optional>
#include <utility>

class MomentTextSelection
{
public:
    // Selects the characters [from, to) of the post's text (kept inside it).
    void select(const MomentPostPtr &post, int from, int to);
    // A press on the post's text at `position`: a drag starts there.
    void begin(const MomentPostPtr &post, int position);
    // The drag moved to `position`.
    void extendTo(int position) { m_cursor = position; }
    // The drag ended; true when it selected some text.
    bool finish();
    void clear();

    bool dragging() const { return m_dragging; }
    const MomentPostPtr &post() const { return m_post; }
    // The selected range [from, to) of `post`'s text, if it holds the selection.
    std::optional<std::pair<int, int>> rangeIn(const MomentPost *post) const;
    QString text() const;

    // The text position nearest to a tile point (the post's text layout).
    static int positionAt(const MomentTileLayout &layout, QPoint local);

private:
    MomentPostPtr m_post;
    int m_anchor = 0;
    int m_cursor = 0;
    bool m_dragging = false;
};
