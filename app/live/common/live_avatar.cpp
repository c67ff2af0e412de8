#include "app/live/common/live_avatar.h"

#include "app/live/live_style.h"
#include "app/media/media_url_helper.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_image_cache.h"
#include "app/ui/cached_net_image.h"
#include "app/ui/user_avatar.h"

#include <QPainter>
#include <QPainterPath>

LiveAvatar::LiveAvatar(int size, QWidget *parent, qreal radius)
    : QWidget(parent), m_size(size), m_radius(radius < 0 ? size / 2.0 : radius)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_image = new CachedNetImage({}, size, size, ImageFit::Cover, {}, m_radius, this);
    m_image->setFallbackPainter([this](QPainter &p, const QRectF &box, CachedNetImage::State) { paintFallback(p, box); });
    ThemeLook::follow(this, [this]() { m_image->update(); });
}

QString LiveAvatar::urlOf(const QString &url, const QString &userId)
{
    // A URL made of blanks counts as empty. With neither a URL nor a user id the result is an
    // empty string, and no servlet URL is built.
    if (!url.trimmed().isEmpty())
        return url.trimmed();
    return userId.isEmpty() ? QString() : MediaUrlHelper::avatarUrl(userId);
}

void LiveAvatar::set(const QString &url, const QString &userId, const QString &name)
{
    m_name = name;
    m_image->setUrl(urlOf(url, userId));
    // The fallback depends on the name as well as on the URL, so a new name under the same URL
    // needs a repaint too.
    m_image->update();
}

void LiveAvatar::setFallbackColors(ColorRef background, ColorRef foreground)
{
    m_background = std::move(background);
    m_foreground = std::move(foreground);
    m_image->update();
}

void LiveAvatar::paintFallback(QPainter &p, const QRectF &box) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(box, m_radius, m_radius);
    p.fillPath(clip, ThemeLook::color(m_background));
    const QColor fg = ThemeLook::color(m_foreground);
    if (m_name.isEmpty()) {
        const qreal icon = box.width() * LiveStyle::Common::kAvatarIconRatio;
        AppIcons::paintNamed(p, QRectF(box.center().x() - icon / 2, box.center().y() - icon / 2, icon, icon),
                             QStringLiteral("person"), fg);
    } else {
        p.setFont(ThemeLook::font(box.width() * LiveStyle::Common::kAvatarInitialRatio, LiveStyle::Common::kAvatarInitialWeight));
        p.setPen(fg);
        p.drawText(box, Qt::AlignCenter, UserAvatar::initialOf(m_name));
    }
    p.restore();
}

QImage LiveImageStore::image(const QString &url)
{
    if (url.isEmpty())
        return {};
    const auto it = m_images.constFind(url);
    if (it != m_images.cend())
        return *it;
    if (!m_asked.contains(url)) {
        // Marked before the fetch and never unmarked: repeated paints cause one request, and a URL
        // whose fetch failed is not asked for again by this store.
        m_asked.insert(url);
        ++m_pending;
        AppImageCache &cache = m_cache ? *m_cache : AppImageCache::manager();
        cache.fetchImage(url, {}, this, [this, url](QImage picture) {
            --m_pending;
            if (picture.isNull())
                return; // stays on its fallback
            // Stored before the signal, so a listener that calls image() at once gets the picture.
            m_images.insert(url, picture);
            emit arrived(url);
        });
    }
    return {};
}

void LivePicture::paint(QPainter &painter, const QRectF &box, const QImage &image, qreal radius, bool contain)
{
    if (image.isNull() || box.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    const qreal r = radius < 0 ? std::min(box.width(), box.height()) / 2 : radius;
    clip.addRoundedRect(box, r, r);
    painter.setClipPath(clip);
    const QSizeF source = image.size();
    // A 200x100 image in a 40x40 box becomes 80x40 for cover, with 20 px cut off by the clip on
    // the left and right, and 40x20 for contain, with 10 px left free above and below.
    QSizeF scaled = source.scaled(box.size(), contain ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
    const QRectF target(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2, scaled.width(),
                        scaled.height());
    painter.drawImage(target, image);
    painter.restore();
}
