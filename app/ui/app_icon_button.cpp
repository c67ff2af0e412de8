/*
 * Draws a fixed-size button with a named icon, an optional fill and a busy ring. The setters store
 * the look and ask for a repaint, and paintEvent() chooses among the stored values. Colours are
 * kept as roles and resolved while painting, so a theme change needs only a repaint.
 */
#include "app/ui/app_icon_button.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_spinner.h"
#include "app/ui/keyboard_focus.h"

#include <QPainter>

AppIconButton::AppIconButton(QString icon, int iconSize, QSize box, QWidget *parent)
    : QAbstractButton(parent), m_icon(std::move(icon)), m_iconSize(iconSize), m_box(box)
{
    setFixedSize(box);
    setCursor(Qt::PointingHandCursor);
    // Neither a click nor Tab moves the focus here; a page can still give it with setFocus().
    setFocusPolicy(Qt::NoFocus);
    KeyboardFocus::watchInput();
    KeyboardFocus::clickOnEnter(this); // where a page gives it the focus
    ThemeLook::follow(this, [this] {
        // The text is looked up again from its key, so the tooltip and the accessible name stay in
        // step with the current strings.
        if (!m_toolTipKey.isEmpty()) {
            setToolTip(AppStrings::s(m_toolTipKey));
            setAccessibleName(toolTip());
        }
        update();
    });
}

void AppIconButton::setIcon(const QString &icon)
{
    m_icon = icon;
    update();
}

void AppIconButton::setIconSize(int size)
{
    m_iconSize = size;
    update();
}

void AppIconButton::setColor(ColorRef color)
{
    m_color = std::move(color);
    update();
}

void AppIconButton::setActiveColor(ColorRef color)
{
    m_activeColor = std::move(color);
    update();
}

void AppIconButton::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    update();
}

void AppIconButton::setFill(ColorRef color, qreal radius)
{
    m_fill = std::move(color);
    m_fillRadius = radius;
    update();
}

void AppIconButton::setHoverFill(ColorRef color, qreal radius, qreal inset)
{
    m_hover = std::move(color);
    m_hoverRadius = radius;
    m_hoverInset = inset;
    // With this attribute Qt repaints the button when the pointer enters or leaves; without a
    // hover colour that is not needed.
    setAttribute(Qt::WA_Hover, bool(m_hover));
    update();
}

void AppIconButton::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    update();
}

void AppIconButton::setToolTipKey(const QString &key)
{
    m_toolTipKey = key;
    setToolTip(AppStrings::s(key));
    setAccessibleName(toolTip());
}

namespace {

void fillBox(QPainter &p, const QRectF &box, const QColor &color, qreal radius)
{
    if (!color.alpha())
        return;
    // A negative radius means fully rounded ends: a 40 by 24 box gets 12.
    const qreal r = radius < 0 ? std::min(box.width(), box.height()) / 2 : radius;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(box, r, r);
}

} // namespace

void AppIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    // The hover fill replaces the normal one instead of lying over it. Focus counts as hover only
    // after keyboard input, and a disabled button keeps its normal fill.
    if (m_hover && isEnabled() && (underMouse() || (hasFocus() && KeyboardFocus::lastInputWasKey())))
        fillBox(p, box.adjusted(m_hoverInset, m_hoverInset, -m_hoverInset, -m_hoverInset), ThemeLook::color(m_hover),
                m_hoverRadius);
    else if (m_fill)
        fillBox(p, box, ThemeLook::color(m_fill), m_fillRadius);
    if (m_busy) {
        // The ring is 2 px smaller than the icon and takes its place: for a 20 px icon in a 32 px
        // box it is 18 wide and starts at 7. Being busy changes only the painting; clicks still
        // arrive.
        const qreal side = m_iconSize - 2;
        AppSpinner::paintRing(p, QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side), 0,
                              ThemeLook::color(&AppTheme::textSecondary), 2);
        return;
    }
    // An active button without an active colour keeps the normal one.
    QColor color = ThemeLook::color(m_active && m_activeColor ? m_activeColor : m_color);
    // Scales the colour's own alpha, so one at 0.5 drops to 0.2.
    if (!isEnabled())
        color.setAlphaF(color.alphaF() * 0.4);
    const QRectF icon(QPointF(width() / 2.0 - m_iconSize / 2.0, height() / 2.0 - m_iconSize / 2.0),
                      QSizeF(m_iconSize, m_iconSize));
    AppIcons::paintNamed(p, icon, m_icon, color);
}
