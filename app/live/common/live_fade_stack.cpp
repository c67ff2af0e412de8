/*
 * Switches views at once and lays a still picture of the old one on top, which a single reused
 * animation fades from 1 to 0. fadeTo() makes a new ghost for each animated change, and the
 * finished animation deletes it, so at most one ghost is held at a time.
 */
#include "app/live/common/live_fade_stack.h"

#include <QPainter>
#include <QVariantAnimation>

namespace {

// The old view's picture, painted at a falling opacity; it lets clicks through.
class FadeGhost : public QWidget
{
public:
    FadeGhost(QPixmap picture, QWidget *parent) : QWidget(parent), m_picture(std::move(picture))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setOpacity(qreal opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setOpacity(m_opacity);
        p.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
    qreal m_opacity = 1;
};

} // namespace

LiveFadeStack::LiveFadeStack(int durationMs, QWidget *parent)
    : QStackedWidget(parent), m_durationMs(durationMs), m_fade(new QVariantAnimation(this))
{
    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        if (m_ghost)
            static_cast<FadeGhost *>(m_ghost.data())->setOpacity(v.toReal());
    });
    connect(m_fade, &QVariantAnimation::finished, this, [this]() {
        if (m_ghost)
            m_ghost->deleteLater();
    });
}

void LiveFadeStack::fadeTo(int index)
{
    if (index == currentIndex())
        return;
    QWidget *old = currentWidget();
    const bool animate = m_durationMs > 0 && isVisible() && old && !size().isEmpty();
    // Grabbed before the index changes, while the old view is still the shown one and has its
    // final layout.
    const QPixmap picture = animate ? old->grab() : QPixmap();
    setCurrentIndex(index);
    m_fade->stop();
    // A change during a fade drops the old ghost at once instead of waiting for finished(), which
    // a stop before the end does not emit.
    if (m_ghost)
        delete m_ghost;
    if (!animate)
        return;
    auto *ghost = new FadeGhost(picture, this);
    ghost->setGeometry(rect());
    ghost->show();
    ghost->raise();
    m_ghost = ghost;
    m_fade->setDuration(m_durationMs);
    m_fade->start();
}
