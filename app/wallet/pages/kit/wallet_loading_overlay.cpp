/*
 * Dims its parent and draws a turning ring while loading runs are active. show() and hide() only
 * change the count of their style and then call sync(), which alone decides on visibility,
 * stacking, focus and the timer. The paint code reads the text count to choose the layout.
 */
#include "app/wallet/pages/kit/wallet_loading_overlay.h"

#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/kit/wallet_text.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace qv::wallet {

WalletLoadingOverlay::WalletLoadingOverlay(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("wallet-loading"));
    // The base method is named in full because hide(Style) hides it in this class.
    QWidget::hide();
    m_spinner.setInterval(16);
    connect(&m_spinner, &QTimer::timeout, this, [this] {
        // Six degrees every 16 ms make a full turn in 60 ticks, about one second.
        m_spin += 6;
        update();
    });
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
}

void WalletLoadingOverlay::show(Style style)
{
    (style == Style::text ? m_text : m_indicator) += 1;
    sync();
}

void WalletLoadingOverlay::hide(Style style)
{
    int &count = style == Style::text ? m_text : m_indicator;
    // A surplus hide() leaves the count at 0, so it cannot cancel a later show().
    if (count > 0)
        --count;
    sync();
}

void WalletLoadingOverlay::sync()
{
    if (activeRuns() > 0) {
        if (parentWidget())
            setGeometry(parentWidget()->rect());
        QWidget::show();
        raise();
        setFocus();
        if (ThemeLook::animationsEnabled())
            m_spinner.start();
        update();
    } else {
        m_spinner.stop();
        QWidget::hide();
    }
}

void WalletLoadingOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0, 0, 0, 60));
    const bool withText = m_text > 0;
    // If a text run ends while an indicator run goes on, the next paint falls back to the small
    // box.
    const QSize box = withText ? QSize(120, 110) : QSize(80, 80);
    const QRect card(QPoint((width() - box.width()) / 2, (height() - box.height()) / 2), box);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 190));
    p.drawRoundedRect(card, 12, 12);
    const QRectF ring(card.center().x() - 16, card.top() + (withText ? 20 : 24), 32, 32);
    p.setPen(QPen(MobileTone::color(&MobileTone::onAccent), 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree; the minus sign turns the three-quarter arc clockwise.
    p.drawArc(ring, int(-m_spin * 16), 270 * 16);
    if (withText) {
        p.setPen(MobileTone::color(&MobileTone::onAccent));
        p.setFont(ThemeLook::font(13));
        p.drawText(QRect(card.left(), card.top() + 64, card.width(), 30), Qt::AlignCenter, wt(u"loading"));
    }
}

void WalletLoadingOverlay::mousePressEvent(QMouseEvent *event)
{
    event->accept(); // the overlay blocks input while it shows
}

bool WalletLoadingOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

} // namespace qv::wallet
