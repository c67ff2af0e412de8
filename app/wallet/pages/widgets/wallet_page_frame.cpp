/*
 * Builds a page as one column: the app bar, a scroll area that takes the spare height, then
 * whatever addBottom() appends. Callers fill the page through the body's layout. A separate
 * function copies a secret and takes it off the clipboard a minute later.
 */
#include "app/wallet/pages/widgets/wallet_page_frame.h"

#include "app/wallet/pages/widgets/widgets_style.h"

#include "app/ui/theme_look.h"
#include "app/wallet/pages/widgets/common_app_bar.h"

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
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
    // The body follows the viewport's width, so content only scrolls up and down.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_bodyWidget = new QWidget;
    m_bodyWidget->setAutoFillBackground(true);
    // Page, body and viewport each fill their own background, so all three get the same palette.
    m_bodyWidget->setPalette(pal);
    m_body = new QVBoxLayout(m_bodyWidget);
    m_body->setContentsMargins(WalletStyle::Widgets::kBodyPadding);
    m_body->setSpacing(0);
    scroll->setWidget(m_bodyWidget);
    scroll->viewport()->setAutoFillBackground(true);
    scroll->viewport()->setPalette(pal);
    // Only the scroll area stretches; widgets added below it stay in view while the body scrolls.
    m_page->addWidget(scroll, 1);
}

void WalletPageFrame::addBottom(QWidget *widget)
{
    m_page->addWidget(widget);
}

void copySecretToClipboard(const QString &text)
{
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->setText(text);
    // Only a digest is kept to recognise the secret later.
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    // Tied to the application, not to a page, so the clearing still happens after the page that
    // copied is closed. A digest that differs means something else was copied since, and that is
    // left alone.
    QTimer::singleShot(std::chrono::seconds(60), qApp, [digest] {
        QClipboard *c = QApplication::clipboard();
        if (QCryptographicHash::hash(c->text().toUtf8(), QCryptographicHash::Sha256) == digest)
            c->clear();
    });
}

} // namespace qv::wallet
