/*
 * Draws named icons in a given colour, either once into a pixmap or live in a fixed-size widget
 * that repaints when its icon changes.
 */
#include "app/wallet/pages/kit/wallet_icons.h"

#include "app/ui/app_icons.h"

#include <QPainter>

namespace qv::wallet {

QPixmap walletIcon(const QString &name, int size, const QColor &color, qreal dpr)
{
    QPixmap pm(int(size * dpr), int(size * dpr));
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    AppIcons::paintNamed(p, QRectF(0, 0, size * dpr, size * dpr), name, color);
    // Painting is done in device pixels (size 24 at ratio 2 gives 48 x 48). The ratio is set only
    // afterwards, since a painter opened on a pixmap with a ratio would scale the icon a second
    // time.
    p.end();
    pm.setDevicePixelRatio(dpr);
    return pm;
}

WalletIconView::WalletIconView(QString name, int size, QColor color, QWidget *parent)
    : QWidget(parent), m_name(std::move(name)), m_size(size), m_color(color)
{
    setFixedSize(size, size);
}

void WalletIconView::setIcon(const QString &name, const QColor &color)
{
    m_name = name;
    m_color = color;
    update();
}

void WalletIconView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    AppIcons::paintNamed(p, QRectF(rect()), m_name, m_color);
}

} // namespace qv::wallet
