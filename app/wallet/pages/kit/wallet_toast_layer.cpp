/*
 * Shows one short message at a time over the parent widget, sized to its text and hidden again by
 * a timer. showToast() stores the text, places the box and starts the single-shot timer;
 * paintEvent() draws from the same stored text. An event filter on the parent keeps the box in
 * position when the parent is resized while a toast is up.
 */
#include "app/wallet/pages/kit/wallet_toast_layer.h"

#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace qv::wallet {

namespace {
constexpr int kPadX = 16;
constexpr int kPadY = 10;
constexpr int kMaxWidth = 320;
} // namespace

WalletToastLayer::WalletToastLayer(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("wallet-toast"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // An explicit hide keeps the layer from appearing together with its parent before the first
    // toast.
    hide();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
    if (parent)
        parent->installEventFilter(this);
}

bool WalletToastLayer::canShow() const
{
    return parentWidget() != nullptr;
}

Status WalletToastLayer::showToast(const QString &message, std::chrono::milliseconds duration)
{
    if (!parentWidget())
        return fail(QStringLiteral("no page to show the toast on"));
    // The text must be set before place(), which measures it.
    m_text = message;
    place();
    show();
    raise();
    // A second toast may have the same geometry as the visible one, so the repaint is asked for
    // explicitly.
    update();
    // Starting a running timer restarts it, so a replacing toast gets its full duration.
    m_timer.start(duration);
    return {};
}

void WalletToastLayer::place()
{
    QWidget *area = parentWidget();
    if (!area)
        return;
    const QFont font = ThemeLook::font(14);
    const QFontMetrics fm(font);
    // The text wraps at 320 - 2 * 16 = 288 px; the height of 1000 just leaves room to wrap
    // downwards.
    const QRect text = fm.boundingRect(QRect(0, 0, kMaxWidth - 2 * kPadX, 1000), Qt::TextWordWrap, m_text);
    const QSize box(text.width() + 2 * kPadX, text.height() + 2 * kPadY);
    // Centred across, with its middle at three quarters of the height: a 132 x 40 box in a 400 x
    // 800 parent lands at x = 134, y = 580.
    setGeometry((area->width() - box.width()) / 2, area->height() * 3 / 4 - box.height() / 2, box.width(),
                box.height());
}

void WalletToastLayer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 204));
    p.drawRoundedRect(rect(), 8, 8);
    p.setPen(MobileTone::color(&MobileTone::onAccent));
    // Must stay the font place() measures with, or the text no longer fits the box.
    p.setFont(ThemeLook::font(14));
    p.drawText(rect().adjusted(kPadX, kPadY, -kPadX, -kPadY), Qt::AlignCenter | Qt::TextWordWrap, m_text);
}

bool WalletToastLayer::eventFilter(QObject *watched, QEvent *event)
{
    // A hidden toast needs no move, since the next showToast() places it anew.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}

} // namespace qv::wallet
