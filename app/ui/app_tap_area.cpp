/*
 * Turns a button's state into looks: the checked state picks the style, and hover, focus, press
 * and disabling pick or blend its colours. Enter and leave events move a stored hover level
 * between 0 and 1, at once or by a fade, and currentFill() and currentBorder() read it at each
 * paint. paintEvent() then lays down the box, the content and the focus ring, in that order.
 * Colours are looked up while painting, so none are cached across a theme change.
 */
#include "app/ui/app_tap_area.h"

#include "app/ui/keyboard_focus.h"

#include <QChildEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

// An unset colour becomes alpha 0, which paintEvent() takes as nothing to draw.
QColor tapTokenColor(const ColorRef &ref)
{
    return ref ? QColor::fromRgba(ref()) : QColor(Qt::transparent);
}

// `from` moved toward `to` by t (0..1), alpha included.
QColor tapBlend(const QColor &from, const QColor &to, qreal t)
{
    if (t <= 0)
        return from;
    if (t >= 1)
        return to;
    // A transparent end keeps the other end's hue and fades only its alpha.
    const QColor a = from.alpha() == 0 ? QColor(to.red(), to.green(), to.blue(), 0) : from;
    // Qt::transparent is black with alpha 0, so blending it unchanged toward white would pass
    // through grey. With the hue borrowed, half way to opaque white is white at alpha 0.5.
    const QColor b = to.alpha() == 0 ? QColor(from.red(), from.green(), from.blue(), 0) : to;
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

} // namespace

AppTapArea::AppTapArea(QWidget *parent) : AppTapArea(Style{}, parent) {}

AppTapArea::AppTapArea(Style style, QWidget *parent) : QAbstractButton(parent), m_style(std::move(style))
{
    setCursor(Qt::PointingHandCursor);
    KeyboardFocus::watchInput();
    ThemeLook::follow(this, [this] {
        updateGeometry();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, qOverload<>(&QWidget::update));
}

AppTapArea *AppTapArea::holder(std::function<void()> onTap, QWidget *parent)
{
    return holder(std::move(onTap), parent, Style{});
}

AppTapArea *AppTapArea::holder(std::function<void()> onTap, QWidget *parent, Style style)
{
    auto *area = new AppTapArea(std::move(style), parent);
    // QAbstractButton gives itself a fixed size policy and the button palette roles. These lines
    // replace them, so a layout can stretch the area and children that inherit their roles use the
    // window colours.
    area->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    area->setBackgroundRole(QPalette::Window);
    area->setForegroundRole(QPalette::WindowText);
    // An empty action is left unconnected, since calling an empty std::function throws.
    if (onTap)
        connect(area, &QAbstractButton::clicked, area, [onTap = std::move(onTap)] { onTap(); });
    return area;
}

void AppTapArea::letChildrenClickThrough()
{
    m_childrenClickThrough = true;
    // Direct children are enough: the attribute makes the mouse pass by a widget and everything
    // inside it.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AppTapArea::childEvent(QChildEvent *event)
{
    // A child that is not a widget, such as the fade animation, fails the cast and is passed over.
    if (m_childrenClickThrough && event->added())
        if (auto *child = qobject_cast<QWidget *>(event->child()))
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    QAbstractButton::childEvent(event);
}

// The hover level is kept, so a style set while the pointer is over the area shows its hover look
// at once.
void AppTapArea::setTapStyle(Style style)
{
    m_style = std::move(style);
    update();
}

void AppTapArea::setCheckedTapStyle(std::optional<Style> style)
{
    m_checkedStyle = std::move(style);
    update();
}

// The result refers to a stored style, so it must not be kept across setTapStyle() or
// setCheckedTapStyle(), which overwrite it.
const AppTapArea::Style &AppTapArea::currentTapStyle() const
{
    return m_checkedStyle && isCheckable() && isChecked() ? *m_checkedStyle : m_style;
}

// Keyboard focus overrides a fade: with the stored level at 0.3 the result is still 1.
qreal AppTapArea::hoverLevel() const
{
    if (!isEnabled())
        return 0;
    return m_keyboardFocus ? 1.0 : m_level;
}

QColor AppTapArea::currentFill() const
{
    const Style &style = currentTapStyle();
    const QColor rest = tapTokenColor(style.fill);
    if (!isEnabled())
        return style.disabledFill ? tapTokenColor(style.disabledFill) : rest;
    // The fallbacks chain from pressed to hovered to resting, so a style with only `fill` blends
    // that colour with itself and looks the same in all three states.
    const ColorRef &hover = style.hoverFill ? style.hoverFill : style.fill;
    if (isDown())
        return tapTokenColor(style.pressedFill ? style.pressedFill : hover);
    return tapBlend(rest, tapTokenColor(hover), hoverLevel());
}

QColor AppTapArea::currentBorder() const
{
    const Style &style = currentTapStyle();
    const QColor rest = tapTokenColor(style.border);
    if (!style.hoverBorder || !isEnabled())
        return rest;
    // A press takes the hover border in full, without waiting for the fade.
    return tapBlend(rest, tapTokenColor(style.hoverBorder), isDown() ? 1.0 : hoverLevel());
}

void AppTapArea::paintEvent(QPaintEvent *)
{
    const Style &style = currentTapStyle();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled() && style.disabledOpacity >= 0)
        p.setOpacity(style.disabledOpacity);
    const QColor fill = currentFill();
    const QColor border = currentBorder();
    if (fill.alpha() || border.alpha()) {
        // A stroke is centred on its path, so the path moves in by half the border, 0.5 for a
        // width of 1, to keep the stroke inside boxRect().
        const qreal inset = border.alpha() ? style.borderWidth / 2 : 0;
        const QRectF box = boxRect().adjusted(inset, inset, -inset, -inset);
        // A negative radius becomes half the shorter side: a 100 x 32 box gets 16.
        const qreal radius = style.radius < 0 ? std::min(box.width(), box.height()) / 2 : style.radius;
        QPainterPath path;
        path.addRoundedRect(box, radius, radius);
        if (fill.alpha())
            p.fillPath(path, fill);
        if (border.alpha())
            p.strokePath(path, QPen(border, style.borderWidth));
    }
    // The content may change the pen, clip or transform; restoring keeps that out of the focus
    // ring. The disabled opacity set above still applies to the content.
    p.save();
    paintContent(p);
    p.restore();
    paintKeyboardFocus(p);
}

void AppTapArea::paintKeyboardFocus(QPainter &p)
{
    // Keyboard focus shows as the hover look; where the style has none, as a
    // ring inside the box.
    const Style &style = currentTapStyle();
    if (!hasKeyboardFocus() || !isEnabled() || style.hoverFill || style.hoverBorder)
        return;
    const QPen pen = KeyboardFocus::ringPen();
    const qreal ring = pen.widthF();
    const QRectF box = boxRect().adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2);
    // At least 4, so the ring has rounded corners even round a square box.
    const qreal radius = style.radius < 0 ? std::min(box.width(), box.height()) / 2 : std::max<qreal>(style.radius, 4);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(1);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen);
    p.drawRoundedRect(box, radius, radius);
    p.restore();
}

void AppTapArea::setContent(std::function<void(QPainter &)> paint)
{
    m_content = std::move(paint);
    update();
}

void AppTapArea::paintContent(QPainter &painter)
{
    if (m_content)
        m_content(painter);
}

QRectF AppTapArea::boxRect() const
{
    return QRectF(rect().marginsRemoved(currentTapStyle().margins));
}

void AppTapArea::setHovered(bool hovered)
{
    m_hovered = hovered;
    const qreal target = hovered ? 1.0 : 0.0;
    if (m_style.fadeMs <= 0 || !ThemeLook::animationsEnabled()) {
        // A fade still running would write over the level set next.
        if (m_fade)
            m_fade->stop();
        m_level = target;
        update();
        return;
    }
    if (!m_fade) {
        m_fade = new QVariantAnimation(this);
        m_fade->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_level = value.toReal();
            update();
        });
    }
    m_fade->stop();
    m_fade->setDuration(m_style.fadeMs);
    // Starting from the present level lets a pointer that leaves at 0.6 fade back from 0.6 without
    // a jump.
    m_fade->setStartValue(m_level);
    m_fade->setEndValue(target);
    ThemeLook::animate(m_fade);
}

void AppTapArea::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void AppTapArea::leaveEvent(QEvent *event)
{
    // A press dragged out ends here, so the box does not stay dark.
    setDown(false);
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void AppTapArea::changeEvent(QEvent *event)
{
    // This event also comes when a parent is enabled or disabled, so the cursor follows that too.
    if (event->type() == QEvent::EnabledChange) {
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
    QAbstractButton::changeEvent(event);
}

void AppTapArea::focusInEvent(QFocusEvent *event)
{
    // A click's focus shows nothing more than the pointer does.
    m_keyboardFocus = KeyboardFocus::shows(event);
    update();
    QAbstractButton::focusInEvent(event);
}

// Auto-repeat is left out, so holding Enter clicks once. The keypad flag is masked because the
// keypad's Enter carries it; with another modifier, such as Ctrl, the key goes to the base class.
void AppTapArea::keyPressEvent(QKeyEvent *event)
{
    // Enter and Return click as Space does (the button's own key).
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
        && !event->isAutoRepeat()) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void AppTapArea::focusOutEvent(QFocusEvent *event)
{
    // Without this, hoverLevel() would stay at 1 after the focus has gone, since it reads the flag
    // alone.
    m_keyboardFocus = false;
    update();
    QAbstractButton::focusOutEvent(event);
}
