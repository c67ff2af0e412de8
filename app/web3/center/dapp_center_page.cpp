/*
 * Builds the widgets of the DApp tab and connects them to DappCenterHome, which holds the data.
 * User intents such as scrolling, pulling, retrying and opening entries call the home or its port;
 * the home answers with changed(), and sync() then brings the whole page in line with its state.
 * Search and authorization requests leave the home page as signals, and DappCenterPage answers
 * them by pushing a page on its stack. Coroutines started here can outlast the widgets, so they
 * hold QPointers and check them after each wait that is followed by more work on the page.
 */
#include "app/web3/center/dapp_center_page.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_spinner.h"
#include "app/ui/theme_look.h"
#include "app/ui/window_chrome.h"
#include "app/web3/center/dapp_auth_page.h"
#include "app/web3/center/dapp_banner_hero.h"
#include "app/web3/center/dapp_center_home.h"
#include "app/web3/center/dapp_center_port.h"
#include "app/web3/center/dapp_center_widgets.h"
#include "app/web3/center/dapp_search_page.h"
#include "app/ui/dapp_theme.h"
#include "app/web3/center/center_style.h"
#include "app/web3/center/dapp_visual_kit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The page background in the DApp palette.
class DappBackground : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), DappTheme::color(DappTheme::bg()));
    }
};

// The pull-to-refresh indicator: an accent ring while refreshing.
class RefreshRing : public QWidget
{
public:
    explicit RefreshRing(QWidget *parent) : QWidget(parent)
    {
        using namespace Web3Style::CenterHome;
        setFixedHeight(kRefreshRow);
        AppSpinner::addCentred(this, kRefreshRing, kRefreshRingWidth, fixedColor(DappTheme::kAccent));
    }
};

constexpr int kPullThreshold = 360; // three wheel notches past the top

} // namespace

// --- home page -----------------------------------------------------------------------

DappCenterHomePage::DappCenterHomePage(DappCenterHome &home, QWidget *parent) : QWidget(parent), m_home(&home)
{
    setObjectName(QStringLiteral("dappCenterHome"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *drag = WindowChrome::dragArea();
    drag->setFixedHeight(Web3Style::CenterHome::kDragStrip);
    outer->addWidget(drag);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("dappCenterScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    // Neither the viewport nor the content paints a background, so the one drawn by DappBackground
    // shows through.
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // First in the scrolled column, so showing it pushes the banner and all below it down, and
    // hiding it closes the gap.
    m_refreshRow = new RefreshRing(content);
    m_refreshRow->hide();
    col->addWidget(m_refreshRow);
    buildHero(*col, content);
    buildHeader(*col, content);
    buildGridStates(*col, content);
    buildFeatured(*col, content);
    m_footer = dappPlainLabel(QString(), Web3Style::CenterHome::kMuted, content);
    m_footer->setObjectName(QStringLiteral("dappFooter"));
    m_footer->setAlignment(Qt::AlignCenter);
    m_footer->setContentsMargins(Web3Style::CenterHome::kFooterPadding);
    col->addWidget(m_footer);
    // Takes up the spare height when the content is shorter than the viewport, which keeps the
    // parts together at the top.
    col->addStretch();

    m_scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget() turned it on
    outer->addWidget(m_scroll, 1);
    DappFadeIn::apply(m_scroll);

    // A scroll area receives its wheel events at the viewport, so the pull is watched there and
    // not on the page itself.
    m_scroll->viewport()->installEventFilter(this);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &DappCenterHomePage::onScroll);
    auto *f5 = new QShortcut(QKeySequence::Refresh, this);
    // The refresh key acts only while the focus is in this page or its children, so it stays quiet
    // when the focus is in a pushed page.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &DappCenterHomePage::pullToRefresh);

    // Connected after all parts are built, because sync() uses each of them without a null check.
    // The direct call at the end fills the page with the state the home already has.
    connect(&home, &DappCenterHome::changed, this, &DappCenterHomePage::sync);
    ThemeLook::follow(this, [this] { sync(); });
    sync();
}

// The banner: its index follows the home's, a click opens its advertisement.
void DappCenterHomePage::buildHero(QVBoxLayout &col, QWidget *content)
{
    m_hero = new DappBannerHero(content);
    col.addWidget(m_hero);
    // Closes the banner's circle: the home announces an index, the hero slides there and reports
    // it, and the home stores it. The changed() that follows finds both indexes equal, so sync()
    // does not hand over the ads again.
    connect(m_hero, &DappBannerHero::indexChanged, m_home, &DappCenterHome::setBannerIndex);
    connect(m_hero, &DappBannerHero::adClicked, this,
            [this](const DiscoverAdvertisement &ad) { QCoro::connect(openAdvertisement(ad), this, [] {}); });
    // While the page or the banner is hidden, for instance under a pushed page, the announcement
    // is dropped. The home's index has not moved then, so the carousel goes on from the same page
    // once it is visible again.
    connect(m_home, &DappCenterHome::bannerAdvance, m_hero, [this](int index) {
        if (isVisible() && m_hero->isVisible())
            m_hero->animateTo(index);
    });
}

// The all-apps header: title, subtitle, the search entry and the
// authorizations button.
void DappCenterHomePage::buildHeader(QVBoxLayout &col, QWidget *content)
{
    auto *header = new QWidget(content);
    auto *hcol = new QVBoxLayout(header);
    hcol->setContentsMargins(Web3Style::CenterHome::kHeaderPadding);
    hcol->setSpacing(0);
    hcol->addWidget(dappLabel(QStringLiteral("dapp.miniapps"), Web3Style::CenterHome::kHeaderTitle, header));
    hcol->addSpacing(Web3Style::CenterHome::kHeaderTitleGap);
    m_subtitle = dappPlainLabel(QString(), Web3Style::CenterHome::kMuted, header);
    m_subtitle->setObjectName(QStringLiteral("dappSubtitle"));
    hcol->addWidget(m_subtitle);
    hcol->addSpacing(Web3Style::CenterHome::kHeaderSearchGap);
    auto *row = new QHBoxLayout;
    row->setSpacing(Web3Style::CenterHome::kSearchRowSpacing);
    auto *search = new DappSearchEntryBar(header);
    // The page only passes these clicks on as signals, since the stack that the search and
    // authorization pages are pushed on belongs to DappCenterPage.
    connect(search, &QAbstractButton::clicked, this, &DappCenterHomePage::openSearchRequested);
    row->addWidget(search, 1);
    m_auth = new DappAuthSideButton(header);
    connect(m_auth, &QAbstractButton::clicked, this, &DappCenterHomePage::openAuthorizationsRequested);
    row->addWidget(m_auth);
    hcol->addLayout(row);
    col.addWidget(header);
}

// The grid and its states: loading, failed (with retry), empty.
void DappCenterHomePage::buildGridStates(QVBoxLayout &col, QWidget *content)
{
    auto *skeletonBox = new QWidget(content);
    auto *sl = new QVBoxLayout(skeletonBox);
    sl->setContentsMargins(Web3Style::CenterHome::kSkeletonPadding);
    m_skeleton = new DappResultsSkeleton(skeletonBox);
    sl->addWidget(m_skeleton);
    col.addWidget(skeletonBox);
    // sync() shows and hides the box rather than the skeleton, so that the padding around it
    // disappears too. The box has no member of its own and is found again through this property,
    // stored as a QObject pointer; the key and the type must match the lookup in sync().
    m_skeleton->setProperty("box", QVariant::fromValue<QObject *>(skeletonBox));
    m_failed = new DappStateBlock(QStringLiteral("error_outline"), QStringLiteral("dapp.listFailed"),
                                  QStringLiteral("dapp.checkNetwork"), true, content);
    m_failed->setObjectName(QStringLiteral("dappListFailed"));
    // Retrying reloads the list from page 1 and leaves categories, ads and authorizations as they
    // are.
    connect(m_failed, &DappStateBlock::retryClicked, this,
            [this] { QCoro::connect(m_home->loadList(true), this, [] {}); });
    col.addWidget(m_failed);
    m_empty = new DappStateBlock(QStringLiteral("inbox"), QStringLiteral("dapp.empty"),
                                 QStringLiteral("dapp.pullRefresh"), false, content);
    m_empty->setObjectName(QStringLiteral("dappListEmpty"));
    col.addWidget(m_empty);
    m_grid = new DappGrid(content);
    connect(m_grid, &DappGrid::open, this,
            [this](const DappInfo &d) { QCoro::connect(openDapp(d), this, [](bool) {}); });
    col.addWidget(m_grid);
}

// The featured row under the grid.
void DappCenterHomePage::buildFeatured(QVBoxLayout &col, QWidget *content)
{
    m_featured = new QWidget(content);
    m_featured->setObjectName(QStringLiteral("dappFeatured"));
    auto *fcol = new QVBoxLayout(m_featured);
    fcol->setContentsMargins(Web3Style::CenterHome::kFeaturedPadding);
    fcol->setSpacing(Web3Style::CenterHome::kFeaturedSpacing);
    fcol->addWidget(dappLabel(QStringLiteral("dapp.featured"), Web3Style::CenterHome::kFeaturedTitle, m_featured));
    fcol->addWidget(dappLabel(QStringLiteral("dapp.featuredSub"), Web3Style::CenterHome::kMuted, m_featured));
    fcol->addSpacing(Web3Style::CenterHome::kFeaturedRowGap);
    auto *featuredScroll = new QScrollArea(m_featured);
    featuredScroll->setFrameShape(QFrame::NoFrame);
    featuredScroll->setFixedHeight(Web3Style::CenterHome::kFeaturedRowHeight);
    featuredScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    featuredScroll->setWidgetResizable(true);
    featuredScroll->viewport()->setAutoFillBackground(false);
    auto *featuredContent = new QWidget;
    m_featuredRow = new QHBoxLayout(featuredContent);
    m_featuredRow->setContentsMargins(0, 0, 0, 0);
    m_featuredRow->setSpacing(Web3Style::CenterHome::kFeaturedRowGap);
    // The stretch stays the last item of the row and keeps the cards to the left. sync() relies on
    // it when it clears the row down to one item and inserts cards before it.
    m_featuredRow->addStretch();
    featuredScroll->setWidget(featuredContent);
    featuredContent->setAutoFillBackground(false); // setWidget() turned it on
    fcol->addWidget(featuredScroll);
    col.addWidget(m_featured);
}

// Brings all parts in line with the home's state. It runs after every changed() and on theme
// changes, also when only the banner index moved, so the costlier parts are compared first and
// rebuilt only on a difference.
void DappCenterHomePage::sync()
{
    // The QPointer reads null once the home is destroyed, which can happen before this page goes.
    if (!m_home)
        return;
    const DappCenterHome &h = *m_home;
    if (h.ads().size() != m_hero->count() || h.bannerIndex() != m_hero->index())
        m_hero->setAds(h.ads(), h.bannerIndex());
    // The source asks the home each time it is called, and gives an empty text once the home is
    // gone.
    m_subtitle->setTextSource([this] { return m_home ? m_home->subtitleText() : QString(); });
    m_auth->setCount(int(h.authorizations().size()));
    // Loading comes before failure and failure before empty, so exactly one of skeleton, failure
    // block, empty block and grid is chosen. A failed later page does not set listFailed(), so the
    // grid stays.
    const bool loading = h.loading();
    const bool failed = !loading && h.listFailed();
    const bool empty = !loading && !failed && h.dapps().isEmpty();
    qobject_cast<QWidget *>(m_skeleton->property("box").value<QObject *>())->setVisible(loading);
    m_failed->setVisible(failed);
    m_empty->setVisible(empty);
    m_grid->setVisible(!loading && !failed && !empty);
    // isVisible() is also false while a parent is hidden, so the size comparison still passes on a
    // list that grew or was cleared under a pushed page. While loading or failed the grid gets an
    // empty list, which drops its old cells.
    if (m_grid->isVisible() || m_grid->cells().size() != h.dapps().size())
        m_grid->setDapps(loading || failed ? QList<DappInfo>() : h.dapps());

    const QList<DappInfo> featured = h.featured();
    m_featured->setVisible(!featured.isEmpty());
    // Comparing with the list last shown keeps the cards, and the row's scroll position, through
    // syncs that do not concern them.
    if (featured != m_featuredShown) {
        m_featuredShown = featured;
        // Stops at the trailing stretch. takeAt() hands over the layout item but not its widget,
        // so both are released here; deleteLater() keeps a card alive until control is back in the
        // event loop, in case this runs beneath one of its signals.
        while (m_featuredRow->count() > 1) {
            QLayoutItem *item = m_featuredRow->takeAt(0);
            if (item->widget())
                item->widget()->deleteLater();
            delete item;
        }
        for (int i = 0; i < featured.size(); ++i) {
            auto *card = new DappFeaturedCard(featured[i]);
            connect(card, &DappFeaturedCard::open, this,
                    [this](const DappInfo &d) { QCoro::connect(openDapp(d), this, [](bool) {}); });
            // Inserting at i keeps the order of the list and leaves the stretch at the end.
            m_featuredRow->insertWidget(i, card);
        }
    }
    const std::optional<QString> footer = h.footerText();
    // A footer without a value is hidden, while an empty text keeps its row in place.
    m_footer->setVisible(footer.has_value());
    m_footer->setTextSource([text = footer.value_or(QString())] { return text; });
}

void DappCenterHomePage::onScroll(int value)
{
    if (!m_home)
        return;
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    // With a maximum of 1000 this holds from 760 on. It is true for many scroll steps in a row;
    // the home's own flags let only one load start.
    if (value >= bar->maximum() - 240)
        m_home->onScrolledNearEnd();
}

// Adds up upward wheel movement while the list stands at its top and refreshes at the threshold:
// steps of 120 give 120, 240, then 360, which triggers and starts over at 0. A downward step, or a
// wheel event away from the top, discards the sum. The event is passed on in any case, so normal
// scrolling is unaffected.
bool DappCenterHomePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const int dy = wheel->angleDelta().y();
        if (m_scroll->verticalScrollBar()->value() == 0 && dy > 0) {
            m_pull += dy;
            if (m_pull >= kPullThreshold) {
                m_pull = 0;
                pullToRefresh();
            }
        } else {
            m_pull = 0;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DappCenterHomePage::pullToRefresh()
{
    if (m_refreshing || !m_home)
        return;
    // Flag and row are set before refresh() starts, because the callback that resets them may come
    // as soon as the loads end. The flag turns away a second pull or key press until then, and the
    // callback is tied to this page, so it is not called after the page is gone.
    m_refreshing = true;
    m_refreshRow->show();
    QCoro::connect(m_home->refresh(), this, [this] {
        m_refreshing = false;
        m_refreshRow->hide();
    });
}

// Takes the entry by value: the coroutine keeps its own copy, while the reference a signal passed
// in may be gone after the first wait.
QCoro::Task<bool> DappCenterHomePage::openDapp(DappInfo dapp)
{
    QPointer<DappCenterHomePage> self(this);
    if (!m_home)
        co_return false;
    // A local copy, since m_home could not be read after the wait if this page had been destroyed
    // meanwhile.
    QPointer<DappCenterHome> home = m_home;
    QWidget *context = this;
    const bool opened = co_await home->port().openDapp(context, dapp);
    // The reload is scheduled only if the launch succeeded and both page and home still exist; the
    // result is returned either way.
    if (self && home && opened)
        home->reloadAuthorizationsLater(600);
    co_return opened;
}

QCoro::Task<void> DappCenterHomePage::openAdvertisement(DiscoverAdvertisement ad)
{
    QPointer<DappCenterHomePage> self(this);
    if (!m_home)
        co_return;
    if (ad.opensDapp()) {
        std::optional<DappInfo> entry;
        // Looks among the entries already loaded first, by id or clientId, and asks the port for
        // details only when none matches. An advertisement that opens neither a DApp nor an
        // address does nothing.
        for (const DappInfo &d : m_home->dapps()) {
            if (d.id == ad.targetValue || d.clientId == ad.targetValue) {
                entry = d;
                break;
            }
        }
        if (!entry) {
            const QString id = ad.targetValue;
            entry = co_await m_home->port().getDetail(id);
        }
        // The page may have been destroyed while the details were fetched, and openDapp() is its
        // member, so self is checked along with the entry. Without an entry nothing opens.
        if (entry && self)
            co_await openDapp(*entry);
    } else if (ad.opensUrl()) {
        m_home->port().openUntrustedWeb(this, ad.targetValue,
                                         ad.targetLabel.isEmpty() ? ad.internalName : ad.targetLabel);
    }
}

// --- the tab ---------------------------------------------------------------------------

DappCenterPage::DappCenterPage(DappCenterPort &port, QWidget *parent)
    : QWidget(parent), m_port(port), m_home(new DappCenterHome(port, this))
{
    setObjectName(QStringLiteral("dappCenterPage"));
    auto *background = new DappBackground(this);
    auto *fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(background);
    // The stack lies inside the background widget, so the home and the pushed pages share one
    // painted background.
    m_stack = new QStackedLayout(background);
    m_homePage = new DappCenterHomePage(*m_home, background);
    m_stack->addWidget(m_homePage);
    connect(m_homePage, &DappCenterHomePage::openSearchRequested, this, &DappCenterPage::openSearchPage);
    connect(m_homePage, &DappCenterHomePage::openAuthorizationsRequested, this,
            &DappCenterPage::openAuthorizationManagement);
    // A DApp may have changed the authorizations while its window was open, so they are loaded
    // again when it closes.
    connect(&port, &DappCenterPort::dappWindowClosed, m_home,
            [this] { QCoro::connect(m_home->loadMyAuthorizations(), m_home, [] {}); });
    // Started last: the loads run up to their first wait within this call, and the home page is
    // already listening for the changes they emit.
    QCoro::connect(m_home->bootstrap(), m_home, [] {});
}

DappCenterPage::~DappCenterPage() = default;

QWidget *DappCenterPage::currentPage() const
{
    return m_stack->currentWidget();
}

// Counts the home page too, so 1 means that nothing is pushed.
int DappCenterPage::depth() const
{
    return m_stack->count();
}

// The layout makes the page a child of the background widget, which then owns it. Adding alone
// does not switch to it, so it is made current explicitly.
void DappCenterPage::push(QWidget *page)
{
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
}

void DappCenterPage::pop()
{
    // The home page at the bottom is never removed.
    if (m_stack->count() <= 1)
        return;
    QWidget *top = m_stack->widget(m_stack->count() - 1);
    m_stack->removeWidget(top);
    // removeWidget() only takes the page out of the layout. It is deleted later because pop() is
    // called from the page's own signal, whose code still has to return.
    top->deleteLater();
    m_stack->setCurrentIndex(m_stack->count() - 1);
}

void DappCenterPage::openSearchPage()
{
    QPointer<DappCenterHomePage> homePage = m_homePage;
    // Entries found by the search open through the home page's openDapp(), so they get the same
    // reload of the authorizations. The QPointer covers a call that comes after the home page is
    // gone. The categories are those loaded when the search opens.
    auto *search = new DappSearchPage(m_port, m_home->categories(), [homePage](const DappInfo &d) {
        if (homePage)
            QCoro::connect(homePage->openDapp(d), homePage.data(), [](bool) {});
    });
    connect(search, &DappSearchPage::back, this, [this] {
        pop();
        // Going back reloads the authorizations after 300 ms, whether or not a DApp was opened
        // from the search.
        m_home->reloadAuthorizationsLater(300);
    });
    push(search);
}

void DappCenterPage::openAuthorizationManagement()
{
    auto *page = new DappAuthPage(m_port, m_home->authorizations());
    connect(page, &DappAuthPage::closed, this, [this](bool changed) {
        pop();
        // Here the page reports whether it changed anything, so an unchanged list costs no request
        // and a changed one is loaded at once.
        if (changed)
            QCoro::connect(m_home->loadMyAuthorizations(), m_home, [] {});
    });
    push(page);
}
