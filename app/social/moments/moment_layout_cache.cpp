/*
 * Stores one layout per post address beside the inputs it was computed from, and recomputes it in
 * place when one of them differs.
 */
#include "app/social/moments/moment_layout_cache.h"

#include <QSet>

QString MomentLayoutCache::signatureOf(const MomentPost &post)
{
    // Content of length 5 with two media by Ann starts as "5|2|Ann"; likes and comments then
    // append their ids and names.
    QString s = QString::number(post.content.size()) + QLatin1Char('|') + QString::number(post.media.size())
                + QLatin1Char('|') + post.authorNickname;
    for (const MomentLikeItem &like : post.likes)
        s += QLatin1Char('l') + like.userUid + QLatin1Char('/') + like.nickname;
    for (const MomentComment &c : post.comments)
        s += QLatin1Char('c') + c.commentId + QLatin1Char('/') + QString::number(c.content.size()) + QLatin1Char('/')
             + c.nickname + QLatin1Char('/') + c.replyToNickname;
    return s;
}

const MomentTileLayout &MomentLayoutCache::layoutOf(const MomentPost *key, const MomentPost &shown,
                                                    const QString &myUid, int width, bool composing)
{
    Cached &cached = m_layouts[key];
    const QString signature = signatureOf(shown);
    if (cached.width != width || cached.composing != composing || cached.signature != signature
        || cached.layout.width == 0) {
        cached.width = width;
        cached.composing = composing;
        cached.signature = signature;
        cached.layout = MomentTileLayout::compute(shown, myUid, width, composing);
    }
    // The reference points into the hash, so a later call that adds or erases entries can
    // invalidate it; use it before the next lookup.
    return cached.layout;
}

void MomentLayoutCache::keepOnly(const QList<MomentPostPtr> &posts)
{
    QSet<const MomentPost *> present;
    for (const MomentPostPtr &p : posts)
        present.insert(p.get());
    // erase() already returns the following entry, so only the kept branch advances.
    for (auto it = m_layouts.begin(); it != m_layouts.end();)
        it = present.contains(it.key()) ? std::next(it) : m_layouts.erase(it);
}
