#include "app/live/common/live_icon_button.h"

#include "app/ui/app_icons.h"
#include "app/ui/page_tones.h"

#include <QPainter>
#include <QPainterPath>

LiveIconButton::LiveIconButton(const QString &iconName, int diameter, QWidget *parent)
    : QAbstractButton(parent), m_icon(iconName), m_diameter(diameter), m_iconSize(diameter * 5 / 9)
{
    setFixedSize(diameter, diameter);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    ThemeLook::follow(this, [this]() { update(); });
}

void LiveIconButton::setIconName(const QString &name)
{
    m_icon = name;
    update();
}

void LiveIconButton::setColors(ColorRef fill, ColorRef foreground)
{
    m_fill = std::move(fill);
    m_foreground = std::move(foreground);
    update();
}

void LiveIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = m_fill ? ThemeLook::color(m_fill) : QColor(Qt::transparent);
    if (m_hovered && isEnabled())
        fill = fill.alpha() ? fill.lighter(115) : QColor::fromRgba(RoomTone::hoverTint());
    if (fill.alpha()) {
        QPainterPath path;
        const qreal r = m_radius < 0 ? box.height() / 2 : m_radius;
        path.addRoundedRect(box, r, r);
        p.fillPath(path, fill);
    }
    QColor fg = ThemeLook::color(m_foreground);
    if (!isEnabled())
        fg.setAlphaF(fg.alphaF() * 0.4);
    const QRectF icon((width() - m_iconSize) / 2.0, (height() - m_iconSize) / 2.0, m_iconSize, m_iconSize);
    AppIcons::paintNamed(p, icon, m_icon, fg);
}

void LiveIconButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void LiveIconButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}
