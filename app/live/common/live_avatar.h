#pragma once

// Pictures of the room pages, through the shared image cache:
// - LiveAvatar: a user's picture in a circle (or a rounded square), with the
//   name's first letter, or a person icon, while it loads or when it fails;
// - LiveImageStore: decoded pictures for widgets that paint them themselves
//   (seat tiles, gift banners); it asks the cache once per URL and says when
//   a picture arrived.
//
// Main thread.

#include "app/ui/theme_look.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QWidget>

class AppImageCache;
class CachedNetImage;

class LiveAvatar : public QWidget
{
    Q_OBJECT
public:
    // `name` empty: a person icon instead of the letter. `radius` < 0: a circle.
    LiveAvatar(int size, QWidget *parent = nullptr, qreal radius = -1);

    // The picture of `url` (a user's own avatar URL, else the avatar servlet's
    // URL of `userId`).
    void set(const QString &url, const QString &userId, const QString &name);
    // The URL shown: `url` when not empty, else the avatar servlet's of `userId`.
    static QString urlOf(const QString &url, const QString &userId);
    CachedNetImage *image() const { return m_image; }
    void setFallbackColors(ColorRef background, ColorRef foreground);

    QSize sizeHint() const override { return {m_size, m_size}; }

private:
    void paintFallback(QPainter &p, const QRectF &box) const;

    int m_size;
    qreal m_radius;
    QString m_name;
    CachedNetImage *m_image;
    ColorRef m_background = &AppTheme::placeholderBlue;
    // The letter: white on the dark theme's placeholder, the accent on the light one's.
    ColorRef m_foreground = [] { return AppTheme::isDark() ? QRgb(0xFFFFFFFF) : AppTheme::accent(); };
};

class LiveImageStore : public QObject
{
    Q_OBJECT
public:
    explicit LiveImageStore(QObject *parent = nullptr) : QObject(parent) {}

    // The picture of `url` when it has arrived; else a null image, and the
    // cache is asked for it (once).
    QImage image(const QString &url);
    // Another cache than AppImageCache::manager() (tests).
    void setCache(AppImageCache *cache) { m_cache = cache; }
    // Pictures asked for that have not answered yet.
    int pendingCount() const { return m_pending; }

signals:
    void arrived(const QString &url);

private:
    QHash<QString, QImage> m_images;
    QSet<QString> m_asked;
    AppImageCache *m_cache = nullptr;
    int m_pending = 0;
};

namespace LivePicture {
// Draws `image` into `box` cropped to fill it (cover) or whole (contain),
// clipped to the corner `radius` (< 0: a circle).
void paint(QPainter &painter, const QRectF &box, const QImage &image, qreal radius, bool contain = false);
} // namespace LivePicture
