/*
 * Keeps two bounded caches: decoded pictures by address, and cropped pixmaps by address and pixel
 * size. A lookup that misses starts one fetch and returns null; the answer is stored or marked
 * failed, and ready() then tells painters to look again.
 */
#include "app/social/moments/moment_images.h"

#include "app/ui/app_image_cache.h"

MomentImages::MomentImages(HeadersFor headersFor, QObject *parent)
    : QObject(parent), m_headersFor(std::move(headersFor))
{
    // Costs in kilobytes: about 160 MB of decoded pictures, 64 MB scaled.
    m_images.setMaxCost(160 * 1024);
    m_scaled.setMaxCost(64 * 1024);
}

// Clears a failure mark first, so failed() no longer reports an address that now has a picture.
void MomentImages::seed(const QString &url, const QImage &image)
{
    m_failed.remove(url);
    m_images.insert(url, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    emit ready(url);
}

QImage MomentImages::image(const QString &url)
{
    if (url.isEmpty())
        return {};
    if (const QImage *found = m_images.object(url))
        return *found;
    request(url);
    return {};
}

QPixmap MomentImages::cover(const QString &url, QSize size, qreal devicePixelRatio)
{
    if (url.isEmpty() || size.isEmpty())
        return {};
    const QSize pixels = size * devicePixelRatio;
    const QString key = QStringLiteral("%1@%2x%3").arg(url).arg(pixels.width()).arg(pixels.height());
    if (const QPixmap *found = m_scaled.object(key))
        return *found;
    const QImage source = image(url);
    if (source.isNull())
        return {};
    // Scaled to cover the target, then cropped around the centre: a 400x200 source for 100x100
    // pixels becomes 200x100 and loses 50 columns on each side.
    const QImage scaled = source.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect crop((scaled.width() - pixels.width()) / 2, (scaled.height() - pixels.height()) / 2, pixels.width(),
                     pixels.height());
    auto *pixmap = new QPixmap(QPixmap::fromImage(scaled.copy(crop)));
    pixmap->setDevicePixelRatio(devicePixelRatio);
    // Copied before the insert, because QCache owns the pixmap from then on and may delete it at
    // once if its cost exceeds the limit.
    const QPixmap out = *pixmap;
    m_scaled.insert(key, pixmap, std::max<qsizetype>(1, qsizetype(pixels.width()) * pixels.height() * 4 / 1024));
    return out;
}

void MomentImages::request(const QString &url)
{
    // A failed address is not asked for again, so repaints do not repeat the fetch.
    if (m_pending.contains(url) || m_failed.contains(url))
        return;
    m_pending.insert(url);
    AppImageCache &cache = m_cache ? *m_cache : AppImageCache::manager();
    const QVariantMap headers = m_headersFor ? m_headersFor(url) : QVariantMap();
    cache.fetchImage(url, headers, this, [this, url](QImage image) {
        m_pending.remove(url);
        if (image.isNull()) {
            m_failed.insert(url);
        } else {
            m_images.insert(url, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
        }
        emit ready(url);
    });
}
