#pragma once

// The pictures a moments list paints (avatars, covers, thumbnails), fetched
// through the shared image cache (downloaded once, decoded off the UI thread)
// and kept scaled to the size they are painted at. A picture not there yet is
// asked for and arrives with ready(url); painters draw a placeholder meanwhile.
//
// Main thread.

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <functional>

class AppImageCache;

class MomentImages : public QObject
{
    Q_OBJECT
public:
    // Headers for an address (the moments token only for the IM web base).
    using HeadersFor = std::function<QVariantMap(const QString &url)>;

    explicit MomentImages(HeadersFor headersFor, QObject *parent = nullptr);

    // Another cache than the shared one (tests, shots).
    void setCache(AppImageCache *cache) { m_cache = cache; }
    // The picture of `url` covering `size` (cropped to it), or a null pixmap
    // while it loads or when it failed (failed()).
    QPixmap cover(const QString &url, QSize size, qreal devicePixelRatio = 1.0);
    // The picture as decoded (viewers), null while loading.
    QImage image(const QString &url);
    bool failed(const QString &url) const { return m_failed.contains(url); }
    // Tools and tests: puts a decoded picture in place at once.
    void seed(const QString &url, const QImage &image);

signals:
    void ready(const QString &url);

private:
    void request(const QString &url);

    HeadersFor m_headersFor;
    AppImageCache *m_cache = nullptr;
    QCache<QString, QImage> m_images;
    QCache<QString, QPixmap> m_scaled;
    QSet<QString> m_pending;
    QSet<QString> m_failed;
};
