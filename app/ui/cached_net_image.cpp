/*
 * Shows a picture of fixed size that is fetched only once the widget becomes visible. showEvent()
 * or setUrl() starts load(), whose callback stores the image and moves the state on, and
 * paintEvent() draws from that state. A generation counter separates the current request from
 * older ones, while two animations drive the fade and the progress ring by writing a value and
 * asking for a repaint.
 */
#include "app/ui/cached_net_image.h"

#include "app/ui/app_icons.h"
#include "app/ui/app_image_cache.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

CachedNetImage::CachedNetImage(QString url, int width, int height, ImageFit fit, QVariantMap headers,
                               qreal borderRadius, QWidget *parent)
    : QWidget(parent)
    , m_url(std::move(url))
    , m_headers(std::move(headers))
    , m_size(width, height)
    , m_fit(fit)
    , m_radius(borderRadius)
    , m_fade(new QVariantAnimation(this))
    , m_spinner(new QVariantAnimation(this))
{
    setFixedSize(m_size);
    m_fade->setDuration(150);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_opacity = v.toReal();
        update();
    });
    m_spinner->setDuration(1000);
    m_spinner->setStartValue(0.0);
    m_spinner->setEndValue(360.0);
    // Loops until load()'s callback stops it.
    m_spinner->setLoopCount(-1);
    connect(m_spinner, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_spin = v.toReal();
        update();
    });
    // Assigned directly, so no stateChanged is emitted during construction.
    m_state = m_url.isEmpty() ? State::Error : State::Loading;
}

void CachedNetImage::setCache(AppImageCache *cache)
{
    m_cache = cache;
}

void CachedNetImage::setFallbackPainter(FallbackPainter painter)
{
    m_fallback = std::move(painter);
    update();
}

void CachedNetImage::setUrl(const QString &url, const QVariantMap &headers)
{
    // The same URL and headers do nothing, so this call does not retry a failed image.
    if (url == m_url && headers == m_headers)
        return;
    m_url = url;
    m_headers = headers;
    m_image = {};
    // Lets a hidden widget fetch the new URL when it is next shown.
    m_requested = false;
    ++m_generation;
    setState(url.isEmpty() ? State::Error : State::Loading);
    if (isVisible())
        load();
}

void CachedNetImage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Hiding and showing again does not repeat a fetch.
    if (!m_requested)
        load();
}

void CachedNetImage::load()
{
    m_requested = true;
    if (m_url.isEmpty()) {
        setState(State::Error);
        return;
    }
    AppImageCache &cache = m_cache ? *m_cache : AppImageCache::manager();
    setState(State::Loading);
    // Started before the fetch, so that a callback running at once can still stop it.
    if (ThemeLook::animationsEnabled())
        m_spinner->start();
    const int generation = m_generation;
    cache.fetchImage(m_url, m_headers, this, [this, generation](QImage image) {
        // Tested before the spinner is touched, because the spinner may by now belong to a newer
        // request.
        if (generation != m_generation)
            return; // another URL since
        m_spinner->stop();
        if (image.isNull()) {
            setState(State::Error);
            return;
        }
        m_image = std::move(image);
        setState(State::Loaded);
        m_fade->stop();
        // Reset before the fade starts, or the first paint could show the picture at full
        // strength.
        m_opacity = 0;
        ThemeLook::animate(m_fade);
        if (!ThemeLook::animationsEnabled())
            m_opacity = 1;
    });
}

void CachedNetImage::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    update();
    emit stateChanged(state);
}

void CachedNetImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    if (m_radius > 0) {
        // The clip stays in force for the placeholder and a custom fallback as well as the
        // picture.
        QPainterPath clip;
        clip.addRoundedRect(box, m_radius, m_radius);
        p.setClipPath(clip);
    }
    const auto paintFallback = [&](State state) {
        if (m_fallback) {
            m_fallback(p, box, state);
            return;
        }
        p.fillRect(box, QColor::fromRgba(AppTheme::placeholderBlue()));
        if (state == State::Error) {
            const QRectF icon(box.center().x() - 10, box.center().y() - 10, 20, 20);
            AppIcons::paint(p, icon, 0xEEFF, QColor::fromRgba(AppTheme::textPreview()));
        } else {
            const QRectF ring(box.center().x() - 8, box.center().y() - 8, 16, 16); // 18 with the stroke
            QPen pen(QColor::fromRgba(AppTheme::accent()), 2);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // Qt counts sixteenths of a degree, anticlockwise from three o'clock. The arc starts
            // at the top and sweeps 270 degrees clockwise, leaving a quarter open; a spin of 90
            // moves its start to three o'clock.
            p.drawArc(ring, int(-m_spin * 16) + 90 * 16, -270 * 16);
        }
    };
    if (m_state != State::Loaded) {
        // Empty is drawn as an error, so a fallback painter receives only Error or Loading.
        paintFallback(m_state == State::Error || m_state == State::Empty ? State::Error : State::Loading);
        return;
    }
    // The placeholder stays beneath the picture during the fade. It is drawn before the opacity is
    // set, so it does not fade itself.
    if (m_opacity < 1)
        paintFallback(State::Loading);
    p.setOpacity(m_opacity);
    // For a 400 x 200 picture in a 100 x 100 box, Cover gives 200 x 100 starting at x = -50 with
    // the sides cut off, Contain gives 100 x 50 with bands above and below, and Fill stretches it
    // to 100 x 100.
    QSizeF scaled = m_image.size();
    switch (m_fit) {
    case ImageFit::Cover:
        scaled.scale(box.size(), Qt::KeepAspectRatioByExpanding);
        break;
    case ImageFit::Contain:
        scaled.scale(box.size(), Qt::KeepAspectRatio);
        break;
    case ImageFit::Fill:
        scaled = box.size();
        break;
    }
    const QRectF target(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2,
                        scaled.width(), scaled.height());
    p.drawImage(target, m_image);
}
