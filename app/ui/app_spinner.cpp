/*
 * Draws a ring in one of two ways: an arc turned by a looping animation, or a fixed arc once a
 * progress is set. The animation stores its angle and asks for a repaint, and painting picks the
 * mode from whether a progress is held. Showing the widget or clearing its progress starts the
 * animation; hiding it or setting a progress stops it.
 */
#include "app/ui/app_spinner.h"

#include <QPainter>

#include <algorithm>
#include <QVBoxLayout>
#include <QVariantAnimation>

AppSpinner::AppSpinner(int diameter, qreal stroke, ColorRef color, QWidget *parent)
    : QWidget(parent), m_diameter(diameter), m_stroke(stroke), m_color(std::move(color)), m_turn(new QVariantAnimation(this))
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_turn->setDuration(1000);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_angle = v.toReal();
        update();
    });
    ThemeLook::follow(this, [this]() { update(); });
}

AppSpinner *AppSpinner::addCentred(QWidget *holder, int diameter, qreal stroke, ColorRef color)
{
    auto *spinner = new AppSpinner(diameter, stroke, std::move(color), holder);
    auto *box = new QVBoxLayout(holder);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(spinner, 0, Qt::AlignCenter);
    return spinner;
}

void AppSpinner::setColor(ColorRef color)
{
    m_color = std::move(color);
    update();
}

void AppSpinner::setProgress(std::optional<qreal> progress)
{
    m_progress = progress;
    // Clearing the progress of a hidden spinner starts nothing here; showEvent() does it later.
    if (m_progress)
        m_turn->stop();
    else if (isVisible() && ThemeLook::animationsEnabled())
        m_turn->start();
    update();
}

void AppSpinner::paintRing(QPainter &painter, const QRectF &box, qreal angle, const QColor &color, qreal stroke)
{
    // The pen straddles its line, so a box of 24 with a stroke of 2 needs a ring of 22 to stay
    // inside.
    const qreal side = std::min(box.width(), box.height()) - stroke;
    const QRectF ring(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // drawArc() counts sixteenths of a degree anticlockwise from three o'clock. Negating the angle
    // turns the ring clockwise: angle 0 starts at 1440, the top, and angle 90 at 0, the right.
    painter.drawArc(ring, int(-angle * 16) + 90 * 16, -270 * 16);
    painter.restore();
}

void AppSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_progress) {
        paintRing(p, QRectF(rect()), m_angle, ThemeLook::color(m_color), m_stroke);
        return;
    }
    const qreal side = std::min(width(), height()) - m_stroke;
    const QRectF ring((width() - side) / 2, (height() - side) / 2, side, side);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(ThemeLook::color(m_color), m_stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // The negative span runs clockwise: 0.25 gives -1440, a quarter ending at three o'clock.
    p.drawArc(ring, 90 * 16, int(-std::clamp(*m_progress, 0.0, 1.0) * 360 * 16));
}

void AppSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_progress && ThemeLook::animationsEnabled())
        m_turn->start();
}

void AppSpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_turn->stop();
}
