/*
 * Supplies the building blocks of wallet pages: a frame, a coloured label, a painted card and a
 * clipboard helper for secrets. The frame is one column holding the app bar, a scroll area and
 * whatever addBottom() appends; pages fill the scrolling part through its body layout.
 */
#include "app/wallet/pages/kit/wallet_page.h"

#include "app/ui/theme_look.h"
#include "app/wallet/pages/widgets/common_app_bar.h"

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace qv::wallet {

WalletPageFrame::WalletPageFrame(const QString &title, QColor background, QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, background);
    setPalette(pal);
    m_page = new QVBoxLayout(this);
    m_page->setContentsMargins(0, 0, 0, 0);
    m_page->setSpacing(0);
    m_bar = new CommonAppBar(title, {}, background);
    m_page->addWidget(m_bar);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the viewport's width, so with the horizontal bar off its content has to
    // wrap or shrink.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_bodyWidget = new QWidget;
    m_bodyWidget->setAutoFillBackground(true);
    m_bodyWidget->setPalette(pal);
    m_body = new QVBoxLayout(m_bodyWidget);
    m_body->setContentsMargins(16, 12, 16, 24);
    m_body->setSpacing(0);
    scroll->setWidget(m_bodyWidget);
    scroll->viewport()->setAutoFillBackground(true);
    // The viewport covers the frame's own background, so it needs the same palette, or the theme's
    // colour would show around a short body.
    scroll->viewport()->setPalette(pal);
    // The stretch gives all spare height to the scroll area; the bar and the bottom widgets keep
    // theirs.
    m_page->addWidget(scroll, 1);
}

void WalletPageFrame::addBottom(QWidget *widget)
{
    m_page->addWidget(widget);
}

QLabel *walletLabel(const QString &text, qreal size, int weight, QColor color, QWidget *parent, bool wrap)
{
    auto *label = new QLabel(text, parent);
    // Markup characters in the text are shown as they are and not read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(ThemeLook::font(size, weight));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    // Inside a button the label would take the button's text role (light in
    // the dark theme); it keeps the colour given.
    label->setForegroundRole(QPalette::WindowText);
    label->setWordWrap(wrap);
    return label;
}

WalletCard::WalletCard(QColor fill, qreal radius, QColor border, QWidget *parent)
    : QWidget(parent), m_fill(fill), m_radius(radius), m_border(border)
{
}

void WalletCard::setBorder(QColor border)
{
    m_border = border;
    update();
}

void WalletCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(m_border.isValid() ? QPen(m_border, 1) : Qt::NoPen);
    p.setBrush(m_fill);
    // A pen 1 wide is centred on its path, so the half-pixel inset keeps the whole border inside
    // the widget: 100 x 40 is outlined from 0.5 to 99.5 and from 0.5 to 39.5.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}

void copySecretToClipboard(const QString &text)
{
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->setText(text);
    // Only a digest is kept to recognise the secret later.
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    // The timer hangs on the application and not on a page, so closing the page does not cancel
    // it. Text copied since then has another digest and is left alone.
    QTimer::singleShot(std::chrono::seconds(60), qApp, [digest] {
        QClipboard *c = QApplication::clipboard();
        if (QCryptographicHash::hash(c->text().toUtf8(), QCryptographicHash::Sha256) == digest)
            c->clear();
    });
}

} // namespace qv::wallet
