/*
 * Draws a clickable area's background from a look given as data: first the box, then the rule on
 * top of it. Colours are resolved at each painting, so the look holds roles and not finished
 * colours.
 */
#include "app/wallet/pages/widgets/wallet_tap_box.h"

#include <QPainter>

namespace qv::wallet {

WalletTapBox::WalletTapBox(std::function<void()> onTap, QWidget *parent, WalletTapLook look)
    : AppTapArea(parent), m_look(look)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // An empty function is not connected, since calling it on a click would throw.
    if (onTap)
        connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
}

void WalletTapBox::setLook(WalletTapLook look)
{
    m_look = look;
    update();
}

void WalletTapBox::paintContent(QPainter &p)
{
    if (m_look.crisp)
        p.setRenderHint(QPainter::Antialiasing, false);
    if (m_look.fill) {
        const QColor fill = ThemeLook::color(m_look.fill);
        // A plain rectangle needs no pen or path. An outline is drawn only together with a fill.
        if (!m_look.border && m_look.radius <= 0 && m_look.inset <= 0) {
            p.fillRect(rect(), fill);
        } else {
            const qreal i = m_look.inset;
            p.setPen(m_look.border ? QPen(ThemeLook::color(m_look.border), 1.5) : QPen(Qt::NoPen));
            p.setBrush(fill);
            p.drawRoundedRect(QRectF(rect()).adjusted(i, i, -i, -i), m_look.radius, m_look.radius);
        }
    }
    if (m_look.rule) {
        const QColor rule = ThemeLook::color(m_look.rule);
        // The inset applies to a rule at the top; one at the bottom spans the full width.
        if (m_look.ruleAtTop)
            p.fillRect(QRectF(m_look.ruleInset, 0, width() - m_look.ruleInset, 0.5), rule);
        else
            p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), rule);
    }
}

} // namespace qv::wallet
