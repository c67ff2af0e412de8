#pragma once

// The tiles' layouts of a moments feed, kept per post and computed again
// only when the post's shown texts, the width or the comment input changed.
//
// Main thread.

#include "app/social/moments/moment_tile_layout.h"

#include <QHash>
#include <QList>
#include <QString>

class MomentLayoutCache
{
public:
    // The layout of `shown` (the post `key` with the names the user knows
    // them by) at `width`, with the comment input open when `composing`.
    const MomentTileLayout &layoutOf(const MomentPost *key, const MomentPost &shown, const QString &myUid, int width,
                                     bool composing);
    // Forgets the layouts of posts that left.
    void keepOnly(const QList<MomentPostPtr> &posts);
    void clear() { m_layouts.clear(); }

private:
    struct Cached
    {
        QString signature;
        int width = 0;
        bool composing = false;
        MomentTileLayout layout;
    };
    // What of a post changes its tile's layout.
    static QString signatureOf(const MomentPost &post);

    QHash<const MomentPost *, Cached> m_layouts;
};
