#include "app/ui/app_icon_button.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_icons.h"

#include <QPainter>

AppIconButton::AppIconButton(QString icon, int iconSize, QSize box, QWidget *parent)
    : QAbstractButton(parent), m_icon(std::move(icon)), m_iconSize(iconSize), m_box(box)
{
    setFixedSize(box);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    ThemeLook::follow(this, [this] {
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

void AppIconButton::setColor(ColorRef color)
{
    m_color = std::move(color);
    update();
}

void AppIconButton::setHoverFill(ColorRef color, qreal radius)
{
    m_hover = std::move(color);
    m_hoverRadius = radius;
    setAttribute(Qt::WA_Hover, bool(m_hover));
    update();
}

void AppIconButton::setToolTipKey(const QString &key)
{
    m_toolTipKey = key;
    setToolTip(AppStrings::s(key));
    setAccessibleName(toolTip());
}

void AppIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_hover && underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(ThemeLook::color(m_hover));
        p.drawRoundedRect(QRectF(rect()), m_hoverRadius, m_hoverRadius);
    }
    const QRectF icon(QPointF(width() / 2.0 - m_iconSize / 2.0, height() / 2.0 - m_iconSize / 2.0),
                      QSizeF(m_iconSize, m_iconSize));
    AppIcons::paintNamed(p, icon, m_icon, ThemeLook::color(m_color));
}
