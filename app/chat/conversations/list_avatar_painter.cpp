/*
 * Paints list avatars without ever waiting for a picture. paint() resolves the avatar's URL and
 * draws the picture if it is in memory; otherwise it draws a fallback and requests the picture
 * once. When the answer arrives it is stored by URL and updated() is emitted, so that the view
 * repaints and the next paint() finds it. The set of requested URLs keeps repeated repaints from
 * starting repeated fetches.
 */
#include "app/chat/conversations/list_avatar_painter.h"

#include "app/chat/conversations/conversations_style.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_image_cache.h"
#include "platform/window_context.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr uint kGroupIcon = 0xE2EB;
constexpr uint kPersonIcon = 0xE491;
// Pictures kept for painting; the cache keeps the files.
constexpr int kMaxImages = 400;
} // namespace

ListAvatarPainter::ListAvatarPainter(QWidget *view)
    : QObject(view)
    , m_view(view)
{
}

void ListAvatarPainter::paint(QPainter &p, const QRectF &box, const UserAvatarInfo &info)
{
    const WindowContext *window = m_view ? WindowContext::of(m_view) : nullptr;
    const QString url = UserAvatar::urlFor(info, window ? window->find<AvatarDirectory>() : nullptr);
    if (url.isEmpty()) {
        paintFallback(p, box, info, false);
        return;
    }
    const auto it = m_images.constFind(url);
    // A stored null image counts as missing: the initial stays, and since the URL is still in
    // m_asked it is not fetched again on each repaint.
    if (it == m_images.constEnd() || it->isNull()) {
        paintFallback(p, box, info, true);
        if (!m_asked.contains(url)) {
            m_asked.insert(url);
            AppImageCache &cache = m_cache ? *m_cache : AppImageCache::manager();
            cache.fetchImage(url, UserAvatar::headersFor(info), this, [this, url](QImage image) {
                // At the limit everything is dropped at once instead of by age. m_asked must be
                // emptied too, or the dropped pictures would never be requested again; the URL
                // just answered goes back in.
                if (m_images.size() >= kMaxImages) {
                    m_images.clear();
                    m_asked.clear();
                    m_asked.insert(url);
                }
                m_images.insert(url, std::move(image));
                emit updated();
            });
        }
        return;
    }
    const qreal radius = info.circle ? box.width() / 2 : 6.0;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    p.setClipPath(clip);
    // Fills the box and crops the overhang: a 200x100 picture in a 40x40 box becomes 80x40,
    // centred, with 20 px clipped off each side.
    const QSizeF scaled = QSizeF(it->size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2,
                        scaled.width(), scaled.height());
    p.drawImage(target, *it);
    p.restore();
}

// `withUrl` tells whether a picture is expected. A group shows its icon either way; for a user it
// decides between icon and initial.
void ListAvatarPainter::paintFallback(QPainter &p, const QRectF &box, const UserAvatarInfo &info, bool withUrl) const
{
    const qreal radius = info.circle ? box.width() / 2 : 6.0;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    p.setClipPath(clip);
    p.fillRect(box, QColor::fromRgba(AppTheme::placeholderBlue()));
    const QColor ink = QColor::fromRgba(ChatStyle::blue());
    // Without a picture a user shows the person icon; while one loads (or
    // after it failed) the initial, as UserAvatar does.
    if (info.isGroup || !withUrl) {
        const qreal side = box.width() * 0.45;
        AppIcons::paint(p, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
                        info.isGroup ? kGroupIcon : kPersonIcon, ink);
    } else {
        const qreal size = box.width() * ChatStyle::Conversations::kInitialRatio;
        QFont font = ThemeLook::font(size, ChatStyle::Conversations::kInitialWeight);
        // The pixel size is set from the box alone, 40 * 0.38 = 15.2 giving 15, and kept at 1 or
        // more because Qt rejects a pixel size of zero.
        font.setPixelSize(std::max(1, qRound(size)));
        p.setFont(font);
        p.setPen(ink);
        p.drawText(box, Qt::AlignCenter, UserAvatar::initialOf(info.name));
    }
    p.restore();
}
