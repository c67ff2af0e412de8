#pragma once

// An image from the network through the shared AppImageCache: while it loads,
// a placeholderBlue box with a centred 18 px progress ring; on error the same
// box with the broken-image icon (20); once loaded the picture fades in over
// 150 ms, fitted as asked and clipped to the corner radius.

#include "app/ui/theme_look.h"

#include <QImage>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class AppImageCache;
class QVariantAnimation;

enum class ImageFit { Cover, Contain, Fill };

class CachedNetImage : public QWidget
{
    Q_OBJECT
public:
    enum class State { Empty, Loading, Loaded, Error };

    CachedNetImage(QString url, int width, int height, ImageFit fit = ImageFit::Cover, QVariantMap headers = {},
                   qreal borderRadius = 0, QWidget *parent = nullptr);

    // Another cache than AppImageCache::manager() (tests). Call before the
    // widget is first shown.
    void setCache(AppImageCache *cache);
    // Paints the loading and error states instead of the box (avatars).
    using FallbackPainter = std::function<void(QPainter &, const QRectF &, State)>;
    void setFallbackPainter(FallbackPainter painter);

    void setUrl(const QString &url, const QVariantMap &headers = {});
    const QString &url() const { return m_url; }
    State state() const { return m_state; }
    const QImage &image() const { return m_image; }

    QSize sizeHint() const override { return m_size; }

signals:
    void stateChanged(CachedNetImage::State state);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void load();
    void setState(State state);

    QString m_url;
    QVariantMap m_headers;
    QSize m_size;
    ImageFit m_fit;
    qreal m_radius;
    AppImageCache *m_cache = nullptr;
    FallbackPainter m_fallback;
    State m_state = State::Empty;
    QImage m_image;
    qreal m_opacity = 1;
    qreal m_spin = 0;
    int m_generation = 0;
    bool m_requested = false;
    QVariantAnimation *m_fade;
    QVariantAnimation *m_spinner;
};
