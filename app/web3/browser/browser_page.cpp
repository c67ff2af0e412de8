/*
 * Draws the browser page and passes taps and keys on it to the controller. BrowserPage stacks the
 * browsing view and the tab grid and switches between them when the controller's pages ask.
 * BrowserWidget paints the top bar itself and places the tabs' views between it and the bottom
 * toolbar. It holds little state of its own: controller signals lead to updateState, which reads
 * the current tab again and repaints. Painting and hit testing share the same rectangle helpers,
 * so a mark and its tap area move together.
 */
#include "app/ui/page_tones.h"
#include "app/web3/browser/browser_page.h"

#include "app/ui/app_icons.h"
#include "app/ui/theme_look.h"
#include "app/web3/browser/browser_chrome.h"
#include "app/web3/browser/browser_controller.h"
#include "app/web3/browser/browser_style.h"
#include "app/web3/browser/tab_grid_view.h"
#include "app/web3/browser/web_view_tab.h"
#include "app/web3/browser/web_view_tab_view.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>

#include <cmath>

namespace qv::web3 {

namespace {

using Web3Style::Browser::kAppBarHeight;

QRectF capsuleRect()
{
    using namespace Web3Style::Browser;
    return QRectF(QPointF(kCapsuleLeft, (kAppBarHeight - kCapsule.height()) / 2.0), kCapsule);
}

QRectF closeButtonRect()
{
    using namespace Web3Style::Browser;
    const QRectF c = capsuleRect();
    return QRectF(c.left() + kCapsuleInset, c.center().y() - kCapsuleMark / 2, kCapsuleMark, kCapsuleMark);
}

QRectF hideButtonRect()
{
    using namespace Web3Style::Browser;
    const QRectF c = capsuleRect();
    // QRectF::right() is the true edge, so this mirrors the close mark with the same inset and no
    // one-pixel correction.
    return QRectF(c.right() - kCapsuleInset - kCapsuleMark, c.center().y() - kCapsuleMark / 2, kCapsuleMark, kCapsuleMark);
}

// A mark's rectangle with the slack around it that still takes the tap.
QRectF tapArea(const QRectF &mark)
{
    const qreal slack = Web3Style::Browser::kCapsuleTapSlack;
    return mark.adjusted(-slack, -slack, slack, slack);
}

double channel(double c)
{
    // Turns an sRGB channel of 0 to 255 into linear light. The straight part covers values up to
    // 10 (10 / 255 is about 0.0392); from 11 on the power curve applies.
    c /= 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

bool BrowserWidget::isLight(const QColor &color)
{
    // Green weighs most: pure green gives 0.7152 and is light, pure red 0.2126 and is dark. A grey
    // needs about 188 to pass 0.5, so mid grey 128 (about 0.22) still counts as dark. Alpha is
    // ignored.
    const double luminance =
        0.2126 * channel(color.red()) + 0.7152 * channel(color.green()) + 0.0722 * channel(color.blue());
    return luminance > 0.5;
}

BrowserWidget::BrowserWidget(BrowserController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_barColor(QColor::fromRgba(BrowserTone::progress()))
{
    setObjectName(QStringLiteral("browserWidget"));
    m_tabArea = new QWidget(this);
    m_toolBar = new BrowserToolBar(controller, this);
    connect(controller, &BrowserController::widgetUpdateRequested, this, &BrowserWidget::updateState);
    connect(controller, &BrowserController::tabsChanged, this, &BrowserWidget::updateState);
    // Tabs may exist before this widget does, and their signals are not repeated, so the first
    // state is read here.
    updateState();
}

void BrowserWidget::updateState()
{
    WebViewTab *current = m_controller->currentTab();
    const auto color = current ? current->data().bodyQColor() : std::nullopt;
    m_barColor = color ? *color : QColor::fromRgba(BrowserTone::progress());
    // Forced opaque so that the bar shows the very colour isLight judges, with no page tone mixed
    // in.
    m_barColor.setAlpha(255);
    // Every tab's view stays a child of the tab area; only the current one shows.
    for (WebViewTab *tab : m_controller->webViewTabs()) {
        // A view is adopted and remembered the first time it is met. setParent hides a widget, so
        // setVisible has to come after it.
        WebViewTabView *view = tab->view();
        if (view->parentWidget() != m_tabArea) {
            view->setParent(m_tabArea);
            m_shownViews << view;
        }
        view->setGeometry(m_tabArea->rect());
        view->setVisible(tab == current);
        // Hidden views are not synced; each catches up when its tab becomes current.
        if (tab == current)
            view->sync();
    }
    m_toolBar->refresh();
    update();
}

void BrowserWidget::layoutChildren()
{
    m_tabArea->setGeometry(0, kAppBarHeight, width(), height() - kAppBarHeight - BrowserToolBar::kHeight);
    m_toolBar->setGeometry(0, height() - BrowserToolBar::kHeight, width(), BrowserToolBar::kHeight);
    // The tab area has no layout, so its views are resized by hand. An entry can be null by now,
    // hence the test.
    for (const auto &view : std::as_const(m_shownViews))
        if (view)
            view->setGeometry(m_tabArea->rect());
}

void BrowserWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void BrowserWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor::fromRgba(BrowserTone::page()));
    p.fillRect(QRect(0, 0, width(), kAppBarHeight), m_barColor);
    const QColor fg = isLight(m_barColor) ? Qt::black : Qt::white;
    // The capsule with close and hide.
    const QRectF capsule = capsuleRect();
    using namespace Web3Style::Browser;
    p.setPen(QPen(QColor::fromRgba(BrowserTone::capsuleLine()), kCapsuleLine));
    p.setBrush(QColor::fromRgba(BrowserTone::capsule()));
    p.drawRoundedRect(capsule, kCapsuleRadius, kCapsuleRadius);
    AppIcons::paintNamed(p, closeButtonRect(), QStringLiteral("close"), QColor::fromRgba(BrowserTone::onCapsule()));
    p.fillRect(QRectF(capsule.center().x() - 0.5, capsule.center().y() - kCapsuleDivider / 2, 1, kCapsuleDivider),
               QColor::fromRgba(BrowserTone::capsuleLine()));
    AppIcons::paintNamed(p, hideButtonRect(), QStringLiteral("remove"), QColor::fromRgba(BrowserTone::onCapsule()));
    // The title.
    WebViewTab *current = m_controller->currentTab();
    const QString title = current ? current->title() : QString();
    const QFont font = kTitle.font();
    p.setFont(font);
    p.setPen(fg);
    // The space left of the title is repeated on the right, so the text is centred in the window
    // and not in the gap beside the capsule. With a width of 400 and a left edge of 110, the box
    // runs from 110 to 290, centre 200.
    const QRectF titleBox(capsule.right() + kTitleGap, 0, width() - 2 * (capsule.right() + kTitleGap), kAppBarHeight);
    p.drawText(titleBox, Qt::AlignCenter, QFontMetrics(font).elidedText(title, Qt::ElideRight, int(titleBox.width())));
}

void BrowserWidget::mousePressEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    // Acts on the press, not the release. Close is tested first and wins if the two widened areas
    // overlap; it removes the current tab, while hide only asks for the page to be closed.
    if (tapArea(closeButtonRect()).contains(pos))
        m_controller->closeCurrentTab();
    else if (tapArea(hideButtonRect()).contains(pos))
        m_controller->closeBrowser();
    else
        QWidget::mousePressEvent(event);
}

BrowserPage::BrowserPage(BrowserController *controller, QWidget *parent) : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("browserPage"));
    // Without a focus policy the page could not take focus for the back keys handled in
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    m_stack = new QStackedLayout(this);
    m_browser = new BrowserWidget(controller, this);
    m_grid = new TabGridView(controller, [controller] { controller->openBrowser(); }, this);
    // The order of adding fixes the stack indexes that switchPage uses: 0 for the browser, 1 for
    // the grid.
    m_stack->addWidget(m_browser);
    m_stack->addWidget(m_grid);
    connect(&controller->pages(), &BrowserPages::switchRequested, this, &BrowserPage::switchPage);
    // The controller selects a page before showing it, so the choice may predate the connection
    // above and is read once here.
    switchPage();
}

BrowserPage::~BrowserPage() = default;

void BrowserPage::switchPage()
{
    const bool grid = m_controller->pages().index() == BrowserPageIndex::tabs;
    // The page about to appear is brought up to date before the stack turns to it, so no outdated
    // content shows.
    if (grid)
        m_grid->rebuild();
    else
        m_browser->updateState();
    m_stack->setCurrentIndex(grid ? 1 : 0);
}

void BrowserPage::back()
{
    // Goes back one level at a time: from the grid to the browser, then through the current tab's
    // history, and only then out of the browser page.
    if (m_controller->pages().index() == BrowserPageIndex::tabs) {
        m_controller->openBrowser();
        return;
    }
    WebViewTab *tab = m_controller->currentTab();
    if (tab && tab->canGoBack())
        tab->goBack();
    else
        m_controller->closeBrowser();
}

void BrowserPage::keyPressEvent(QKeyEvent *event)
{
    // Escape works with any modifier, the left arrow only with Alt; other keys go on to the base
    // class.
    if (event->key() == Qt::Key_Escape || (event->key() == Qt::Key_Left && event->modifiers() & Qt::AltModifier)) {
        back();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace qv::web3
