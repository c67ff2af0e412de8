/*
 * Frames one page as a centred rounded card over a dimmed area. cardRectFor() is the single source
 * of the card's place: painting, laying out the page and testing a press all go through it, so
 * they agree at any size. A press beside the card runs the dismiss callback, and usePhoneStage()
 * installs the class as a navigator's stage factory.
 */
#include "app/wallet/pages/host/wallet_phone_stage.h"

#include "app/wallet/pages/host/host_style.h"

#include "app/ui/app_navigator.h"
#include "app/ui/theme_look.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace qv::wallet {

WalletPhoneStage::WalletPhoneStage(QWidget *page, std::function<void()> onDismiss, QWidget *parent)
    : QWidget(parent), m_page(page), m_onDismiss(std::move(onDismiss))
{
    setObjectName(QStringLiteral("wallet-phone-stage"));
    if (m_page)
        m_page->setParent(this);
    ThemeLook::follow(this, [this] { update(); });
}

QRect WalletPhoneStage::cardRectFor(QSize area)
{
    // With a margin of 48, an area of 1000 x 700 gives a height of 652 at (285, 24). An area 400
    // high still gives 520, so y is -60 and the card overhangs at both ends.
    const int height = std::clamp(area.height() - WalletStyle::Host::kStageMargin, kMinHeight, kMaxHeight);
    return QRect((area.width() - kCardWidth) / 2, (area.height() - height) / 2, kCardWidth, height);
}

QRect WalletPhoneStage::cardRect() const
{
    return cardRectFor(size());
}

void WalletPhoneStage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, WalletStyle::Host::kStageScrimAlpha));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ThemeLook::color(AppTheme::dialogCardBg()));
    p.drawRoundedRect(cardRect(), WalletStyle::Host::kStageRadius, WalletStyle::Host::kStageRadius);
}

void WalletPhoneStage::resizeEvent(QResizeEvent *)
{
    if (!m_page)
        return;
    const QRect card = cardRect();
    m_page->setGeometry(card);
    // The mask is in the page's own coordinates, so the path starts at 0,0 and not at the card's
    // corner.
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, card.width(), card.height()), WalletStyle::Host::kStageRadius,
                        WalletStyle::Host::kStageRadius);
    m_page->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void WalletPhoneStage::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (cardRect().contains(event->position().toPoint()))
        return;
    if (m_onDismiss)
        m_onDismiss();
}

void usePhoneStage(AppNavigator &navigator)
{
    navigator.setPageStage([](QWidget *page, std::function<void()> dismiss, QWidget *parent) -> QWidget * {
        return new WalletPhoneStage(page, std::move(dismiss), parent);
    });
}

} // namespace qv::wallet
