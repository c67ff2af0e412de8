#pragma once

// Avatars painted by list delegates (conversation tiles, search hits): the
// same picture and fallback as UserAvatar, without a widget per row. Pictures
// come from the shared image cache; each URL is asked for once, and the view
// repaints (updated()) when one arrives.
//
// Main thread.

#include "app/ui/user_avatar.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>

class AppImageCache;
class QPainter;

class ListAvatarPainter : public QObject
{
    Q_OBJECT
public:
    // `view`: the widget the rows are painted on (its window's avatar
    // directory is used for the roster's cache-bust values).
    explicit ListAvatarPainter(QWidget *view);

    void paint(QPainter &painter, const QRectF &box, const UserAvatarInfo &info);
    // Another cache than the shared one (tests, shots).
    void setCache(AppImageCache *cache) { m_cache = cache; }

signals:
    void updated();

private:
    void paintFallback(QPainter &painter, const QRectF &box, const UserAvatarInfo &info, bool withUrl) const;

    QPointer<QWidget> m_view;
    AppImageCache *m_cache = nullptr;
    QHash<QString, QImage> m_images; // by URL; null: failed
    QSet<QString> m_asked;
};
