/*
 * Shows a tab either as a painted placeholder while it is idle or as a live web view with a thin
 * progress line on top. A left click on the placeholder calls the tab's load(), whose stateChanged
 * signal brings control to sync(), and sync() builds the web view. The widget keeps no load state
 * of its own: it reads the tab's state at each sync and paint.
 */
#include "app/ui/page_tones.h"
#include "app/web3/browser/web_view_tab_view.h"

#include "app/ui/app_icons.h"
#include "app/ui/theme_look.h"
#include "app/web3/browser/browser_style.h"
#include "app/web3/browser/tab_page_rules.h"
#include "app/web3/browser/web3_web_view.h"
#include "app/web3/browser/web_view_tab.h"
#include "app/webview/web_view.h"

#include <QMouseEvent>
#include <QPainter>

namespace qv::web3 {

namespace {

constexpr uint kPlaceholderIcon = 0xE4F0;

// Paints the tab's progress as a filled share of its width: at 0.25 a 400 pixel line is filled for
// 100 pixels.
class ProgressLine : public QWidget
{
public:
    ProgressLine(WebViewTab *tab, QWidget *parent) : QWidget(parent), m_tab(tab)
    {
        // The line lies over the page, so clicks on it must go through.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromRgba(BrowserTone::progressTrack()));
        p.fillRect(QRectF(0, 0, width() * m_tab->progress(), height()), QColor::fromRgba(BrowserTone::progress()));
    }

private:
    // Not owned. The tab deletes its view, and this child with it, in its destructor.
    WebViewTab *m_tab;
};

} // namespace

WebViewTabView::WebViewTabView(WebViewTab *tab, QWidget *parent) : QWidget(parent), m_tab(tab)
{
    setObjectName(QStringLiteral("webViewTab"));
    setAutoFillBackground(false);
    m_progress = new ProgressLine(tab, this);
    m_progress->hide();
    connect(tab, &WebViewTab::stateChanged, this, &WebViewTabView::sync);
    // A new tab is already loading and has no signal to send for it, so the first sync starts the
    // build. It needs m_progress, which is why the line is made above.
    sync();
}

void WebViewTabView::sync()
{
    const bool idle = m_tab->loadState() == WebViewTab::LoadState::idle;
    if (!idle)
        buildWebView();
    const double progress = m_tab->progress();
    // Shown strictly between 0 and 1, so neither a load that has not advanced nor a finished one
    // shows a line.
    m_progress->setVisible(!idle && progress > 0 && progress < 1);
    m_progress->raise();
    m_progress->update();
    setCursor(idle ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void WebViewTabView::buildWebView()
{
    if (m_built)
        return;
    // Set before the web view is made: creation can call attach() at once, which emits
    // stateChanged and re-enters sync() while m_web3 is still unset. Without the flag that would
    // build a second web view.
    m_built = true;
    Web3WebView::Setup setup = m_tab->web3Setup();
    // The web view may come later, after the provider has loaded, so the hook checks that the tab
    // still exists.
    QPointer<WebViewTab> tab(m_tab);
    setup.onCreated = [tab](webview::WebView *view) {
        if (tab)
            tab->attach(view);
    };
    m_web3 = new Web3WebView(std::move(setup), this);
    // There is no layout here; the size is set by hand now and again in resizeEvent().
    m_web3->setGeometry(rect());
    m_web3->show();
    m_progress->raise();
}

void WebViewTabView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Painted in each state, so the page colour shows until the web view covers it.
    p.fillRect(rect(), QColor::fromRgba(BrowserTone::page()));
    if (m_tab->loadState() != WebViewTab::LoadState::idle)
        return;
    p.setRenderHint(QPainter::Antialiasing);
    using namespace Web3Style::Browser;
    const QColor grey = QColor::fromRgba(BrowserTone::placeholder());
    const QFont big = kPlaceholderTitle.font();
    const QFont small = kPlaceholderUrl.font();
    const int iconSize = kPlaceholderIconSize;
    const int textH = QFontMetrics(big).height();
    const int urlH = QFontMetrics(small).height();
    const int total = iconSize + textH + kPlaceholderUrlGap + urlH;
    // Centres icon, title and address as one block: in a height of 600 a block of 200 starts at
    // 200.
    int y = (height() - total) / 2;
    AppIcons::paint(p, QRectF((width() - iconSize) / 2.0, y, iconSize, iconSize), kPlaceholderIcon, grey);
    y += iconSize;
    p.setPen(kPlaceholderTitle.ink());
    p.setFont(big);
    p.drawText(QRect(0, y, width(), textH), Qt::AlignCenter, m_tab->text(QStringLiteral("tap_to_load_page")));
    y += textH + kPlaceholderUrlGap;
    p.setFont(small);
    p.setPen(kPlaceholderUrl.ink());
    const int urlWidth = width() - 2 * kPlaceholderUrlInset;
    const QString url = QFontMetrics(small).elidedText(m_tab->data().url, Qt::ElideRight, urlWidth);
    p.drawText(QRect(kPlaceholderUrlInset, y, urlWidth, urlH), Qt::AlignCenter, url);
}

void WebViewTabView::mousePressEvent(QMouseEvent *event)
{
    // Other buttons, and presses on a tab that is no longer idle, go to the base class.
    if (m_tab->loadState() == WebViewTab::LoadState::idle && event->button() == Qt::LeftButton) {
        m_tab->load();
        return;
    }
    QWidget::mousePressEvent(event);
}

void WebViewTabView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A resize can come before the web view is built.
    if (m_web3)
        m_web3->setGeometry(rect());
    m_progress->setGeometry(0, 0, width(), 2);
}

} // namespace qv::web3
