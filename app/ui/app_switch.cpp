/*
 * Paints a sliding switch that does not toggle itself: a click or key ends in nextCheckState(),
 * which hands the opposite value to the callback, and setValue() then changes the checked state.
 * Two animations write the knob position and the opacity that paintEvent() reads, so the track's
 * colour changes at once while the knob glides. A hidden switch skips the animations and takes the
 * end values directly.
 */
#include "app/ui/app_switch.h"

#include "app/ui/keyboard_focus.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>

AppSwitch::AppSwitch(bool value, OnChanged onChanged, QWidget *parent)
    : QAbstractButton(parent)
    , m_move(new QVariantAnimation(this))
    , m_fade(new QVariantAnimation(this))
{
    setCheckable(true);
    setChecked(value);
    setFixedSize(40, 24);
    setFocusPolicy(Qt::StrongFocus);
    KeyboardFocus::watchInput();
    m_position = value ? 1 : 0;

    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    m_move->setDuration(180);
    m_move->setEasingCurve(curve);
    connect(m_move, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_position = v.toReal();
        update();
    });
    m_fade->setDuration(160);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_opacity = v.toReal();
        update();
    });
    // This comes after the animations are created, because it uses m_fade.
    setOnChanged(std::move(onChanged));
    // isEnabled() is also false under a disabled parent, so the switch starts faded there even
    // with a callback.
    m_opacity = isEnabled() ? 1.0 : 0.45;
}

void AppSwitch::setValue(bool value)
{
    if (value == isChecked())
        return;
    setChecked(value);
    m_move->stop();
    // Starting from the knob's present position lets a change in mid slide, say at 0.4, turn back
    // without a jump.
    m_move->setStartValue(m_position);
    m_move->setEndValue(value ? 1.0 : 0.0);
    if (isVisible())
        ThemeLook::animate(m_move);
    else
        m_position = value ? 1 : 0;
    update();
}

void AppSwitch::setOnChanged(OnChanged onChanged)
{
    m_onChanged = std::move(onChanged);
    const bool enabled = bool(m_onChanged);
    // The callback alone decides this, so a setEnabled() made elsewhere lasts only until the next
    // call here.
    setEnabled(enabled);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_fade->stop();
    m_fade->setStartValue(m_opacity);
    m_fade->setEndValue(enabled ? 1.0 : 0.45);
    if (isVisible())
        ThemeLook::animate(m_fade);
    else
        m_opacity = enabled ? 1.0 : 0.45;
    update();
}

// The base version would flip the checked state itself; leaving it out keeps the switch unchanged
// until the owner answers.
void AppSwitch::nextCheckState()
{
    // The owner decides: the shown value changes when it calls setValue().
    if (m_onChanged)
        m_onChanged(!isChecked());
}

void AppSwitch::keyPressEvent(QKeyEvent *event)
{
    if (!m_onChanged) {
        event->ignore();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event); // Space
}

void AppSwitch::focusInEvent(QFocusEvent *event)
{
    m_keyboardFocus = KeyboardFocus::shows(event);
    update();
    QAbstractButton::focusInEvent(event);
}

void AppSwitch::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    update();
    QAbstractButton::focusOutEvent(event);
}

void AppSwitch::paintEvent(QPaintEvent *)
{
    const bool dark = AppTheme::isDark();
    const bool on = isChecked();
    const QColor track = QColor::fromRgba(on ? (dark ? 0xFFE4E5E9 : 0xFF1C2024) : (dark ? 0xFF3A3A42 : 0xFFD2D2D6));
    const QColor knob = QColor::fromRgba(on && dark ? 0xFF1C2024 : 0xFFFFFFFF);

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    p.setPen(Qt::NoPen);
    p.setBrush(track);
    const QRectF trackRect(0, 0, 40, 24);
    p.drawRoundedRect(trackRect, 12, 12);

    // The travel is the track less a gap of 3 at each end and the knob, 16 in all: x is 3 when
    // off, 11 half way and 19 when on.
    const qreal x = 3 + m_position * (40 - 6 - 18);
    const QRectF knobRect(x, 3, 18, 18);
    // Shadow: black 10 %, blurred 2, 1 down.
    for (int i = 2; i >= 1; --i) {
        // The wider ellipse comes first with alpha 13, then the narrower with 26, so the shadow
        // darkens toward the knob.
        p.setBrush(QColor(0, 0, 0, 13 * (3 - i)));
        p.drawEllipse(knobRect.translated(0, 1).adjusted(-i * 0.5, -i * 0.5, i * 0.5, i * 0.5));
    }
    p.setBrush(knob);
    p.drawEllipse(knobRect);
    if (hasKeyboardFocus() && isEnabled()) {
        // The kit buttons' ring: 2 px of the accent round the track.
        p.setOpacity(1);
        p.setBrush(Qt::NoBrush);
        p.setPen(KeyboardFocus::ringPen());
        p.drawRoundedRect(trackRect.adjusted(1, 1, -1, -1), 11, 11);
    }
}
