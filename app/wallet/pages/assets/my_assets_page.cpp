/*
 * Shows the account, its actions and the token list in one column, or a create-or-import page in
 * its place while no wallet exists. followWalletCreated() switches between the two, and refresh()
 * fills the column from the assets controller on every change, theme switch and edit of the search
 * text. The list's scroll position drives the rest: onScroll() folds the account header, fades the
 * tab bar and ends a running search, while eventFilter() turns a wheel pull at the top into a
 * negative position for it. The search mode, the header's fold and the scroll position thus depend
 * on each other, and a change to one of them has to be checked against the other two.
 */
#include "app/wallet/pages/assets/my_assets_page.h"

#include "app/wallet/pages/assets/assets_style.h"

#include "app/ui/app_card.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_spinner.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/assets/asset_list_model.h"
#include "app/wallet/pages/assets/asset_rules.h"
#include "app/wallet/pages/assets/asset_widgets.h"
#include "app/wallet/pages/assets/assets_actions.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/create/wallet_create_import_page.h"
#include "app/wallet/pages/qr/qr_scan.h"
#include "app/wallet/pages/widgets/search_field.h"
#include "app/wallet/pages/widgets/wallet_text.h"
#include "app/wallet/services/blockchain/node_utils.h"
#include "app/wallet/services/config/wallet_actions_config.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/hive/risk_manager.h"
#include "app/wallet/services/home/my_assets_controller.h"
#include "app/wallet/services/network/config_service.h"
#include "app/wallet/services/risk/risk_tips.h"
#include "app/wallet/storage/keys/eth_address.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace qv::wallet {

namespace {

// Starts an awaiting action from a plain click handler and returns at its first wait. The callable
// is moved into the coroutine and lives there until the action ends, so a callable that is itself
// a coroutine may go on using its captures.
template <class F>
void myAssetsPageSpawn(QWidget *page, F &&make)
{
    [](QPointer<QWidget> guard, F run) -> QCoro::Task<void> {
        if (guard)
            co_await run();
    }(page, std::forward<F>(make));
}

// An action of the actions row: a round icon above its label.
AppTapArea *actionTile(QString icon, QString label)
{
    auto *tile = new AppTapArea;
    // All tiles expand alike, so those visible share the row's width and close up when swap or buy
    // is hidden.
    tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    tile->setMinimumWidth(WalletStyle::Assets::kTileMinWidth);
    // The height is the sum of the three parts the painter below stacks. A change to one of them
    // must reach both places, or the label is cut off.
    tile->setFixedHeight(WalletStyle::Assets::kTileCircle + WalletStyle::Assets::kTileLabelGap + WalletStyle::Assets::kTileLabelHeight);
    // The label is only painted, so assistive tools would find no text without this. It has to
    // come before setContent(), whose callable moves the label away.
    tile->setAccessibleName(label);
    tile->setContent([tile, icon = std::move(icon), label = std::move(label)](QPainter &p) {
        // The width is read at each painting, so the circle stays centred when the row is resized:
        // in a tile 80 wide, a circle of 48 would start at 16.
        const QRectF circle((tile->width() - WalletStyle::Assets::kTileCircle) / 2.0, 0, WalletStyle::Assets::kTileCircle, WalletStyle::Assets::kTileCircle);
        const int inset = WalletStyle::Assets::kTileIconInset;
        p.setPen(Qt::NoPen);
        p.setBrush(MobileTone::color(&MobileTone::accentSoft));
        p.drawEllipse(circle);
        AppIcons::paintNamed(p, circle.adjusted(inset, inset, -inset, -inset), icon,
                             MobileTone::color(&MobileTone::accentText));
        p.setPen(WalletStyle::Assets::kTileLabel.ink());
        p.setFont(WalletStyle::Assets::kTileLabel.font());
        p.drawText(QRect(0, WalletStyle::Assets::kTileCircle + WalletStyle::Assets::kTileLabelGap, tile->width(), WalletStyle::Assets::kTileLabelHeight),
                   Qt::AlignCenter, label);
    });
    return tile;
}

// The node indicator: a spinner while nothing is known, else a dot.
AppTapArea *pageNodeDot(const MyAssetsPage *page, QWidget *parent)
{
    auto *dot = new AppTapArea(parent);
    dot->setFixedSize(WalletStyle::Assets::kPageNode, WalletStyle::Assets::kPageNode);
    dot->setObjectName(QStringLiteral("assets-node"));
    // The painter reads the page's state each time it runs, so refresh() only has to store the new
    // state and ask for an update. The page pointer holds because the dot lives inside that page.
    dot->setContent([page](QPainter &p) {
        if (page->nodeSpinning()) {
            // Half of what the ring leaves free of the square is the offset that centres it; the
            // dot below is centred in the same way.
            const qreal ring = (WalletStyle::Assets::kPageNode - WalletStyle::Assets::kPageNodeRing) / 2.0;
            AppSpinner::paintRing(p, QRectF(ring, ring, WalletStyle::Assets::kPageNodeRing, WalletStyle::Assets::kPageNodeRing), 0,
                                  MobileTone::color(&MobileTone::muted), 1.5);
            return;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(page->nodeColor());
        const qreal inset = (WalletStyle::Assets::kPageNode - WalletStyle::Assets::kPageNodeDot) / 2.0;
        p.drawEllipse(QRectF(inset, inset, WalletStyle::Assets::kPageNodeDot, WalletStyle::Assets::kPageNodeDot));
    });
    return dot;
}

QLabel *fixedLabel(const TextLook &look, QWidget *parent)
{
    return plainLabel(QString(), look, parent, false);
}

} // namespace

// The bar, the header and the tab bar are built before the list and its connections, because
// onScroll() and refresh() reach into all of them. Without a host the page is still built and
// shows no account, a zero total and no rows.
MyAssetsPage::MyAssetsPage(WalletHost *host, QWidget *parent)
    : QWidget(parent), m_host(host), m_assets(host ? host->assetsController() : nullptr)
{
    setObjectName(QStringLiteral("my-assets-page"));
    m_pages = new QStackedLayout(this);
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("my-assets-content"));
    m_pages->addWidget(m_content);
    auto *page = new QVBoxLayout(m_content);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(buildBar());
    m_header = buildHeader();
    page->addWidget(m_header);
    m_tabs = buildTabs();
    page->addWidget(m_tabs);

    m_listStack = new QStackedWidget(this);
    m_model = new AssetListModel(this);
    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("assets-list"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new AssetPageDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Wheel events go to the list's viewport and not to the list itself, so the filter must sit
    // there to see a pull.
    m_list->viewport()->installEventFilter(this);
    m_empty = plainLabel(QString(), WalletStyle::Assets::kListEmpty, nullptr, false);
    m_empty->setObjectName(QStringLiteral("assets-empty"));
    m_empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_empty->setContentsMargins(0, WalletStyle::Assets::kListEmptyTop, 0, 0);
    m_empty->setAutoFillBackground(true);
    QPalette white = m_empty->palette();
    white.setColor(QPalette::Window, MobileTone::color(&MobileTone::surface));
    m_empty->setPalette(white);
    // The notice replaces the list when there are no rows, so it needs the same filter for the
    // pull and for the press that ends a search.
    m_empty->installEventFilter(this);
    m_listStack->addWidget(m_list);
    m_listStack->addWidget(m_empty);
    page->addWidget(m_listStack, 1);

    m_headerAnim = new QVariantAnimation(this);
    m_headerAnim->setDuration(300);
    m_headerAnim->setEasingCurve(QEasingCurve::InOutCubic);
    // The animation moves the header's maximum height, and the layout gives the freed room to the
    // list. At 0 the header is folded away without being hidden.
    connect(m_headerAnim, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { m_header->setMaximumHeight(v.toInt()); });

    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &MyAssetsPage::onScroll);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        // During a search the first click on a row only ends the search; the token's history opens
        // on a click outside search mode.
        if (m_searching) {
            closeSearch();
            return;
        }
        if (index.row() < m_model->rows().size())
            AssetsActions::history(this, m_model->rows().at(index.row()));
    });
    // The search field is made in buildTabs(), so this connection can only be set up after that
    // call.
    connect(m_search->field(), &QLineEdit::textChanged, this, [this](const QString &text) {
        m_query = text;
        refresh();
    });
    if (m_assets)
        connect(m_assets, &MyAssetsController::changed, this, &MyAssetsPage::refresh);
    if (DataService *data = m_host ? m_host->data() : nullptr)
        connect(data, &DataService::walletCreatedChanged, this, &MyAssetsPage::followWalletCreated);
    ThemeLook::follow(this, [this] { refresh(); });
    // The content is filled even when the welcome page then goes on top, so it is ready the moment
    // a wallet exists.
    refresh();
    followWalletCreated();
}

bool MyAssetsPage::showsWelcome() const
{
    return m_welcome && m_pages->currentWidget() == m_welcome;
}

// While no wallet exists the page is the welcome page (create or import).
void MyAssetsPage::followWalletCreated()
{
    DataService *data = m_host ? m_host->data() : nullptr;
    // Without a data service nothing is known about a wallet, and the normal content is shown.
    const bool welcome = data && !data->walletCreated();
    // The welcome page is made on first need, and a repeated signal finds the one already there.
    if (welcome && !m_welcome) {
        m_welcome = new WalletCreateImportPage(m_host, this);
        m_pages->addWidget(m_welcome);
    }
    if (welcome) {
        m_pages->setCurrentWidget(m_welcome);
        return;
    }
    // The content goes on top before the welcome page is removed, so the layout never loses the
    // page it is showing.
    m_pages->setCurrentWidget(m_content);
    if (m_welcome) {
        m_pages->removeWidget(m_welcome);
        // Deletion waits for the event loop, because the signal that leads here may have been set
        // off by something the welcome page itself is still running.
        m_welcome->deleteLater();
    }
}

QWidget *MyAssetsPage::buildBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(WalletStyle::Assets::kBarMargins);
    row->setSpacing(WalletStyle::Assets::kBarSpacing);
    const auto button = [bar](const char *icon, const char *name) {
        auto *b = assetIconButton(QString::fromLatin1(icon), WalletStyle::Assets::kBarButton, WalletStyle::Assets::kBarIcon, &MobileTone::text,
                                  bar);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    auto *wallets = button("account_balance_wallet", "assets-wallet-list");
    row->addWidget(wallets);
    m_node = pageNodeDot(this, bar);
    row->addWidget(m_node);
    row->addStretch(1);
    auto *add = button("add_circle_outline", "assets-add-chain");
    auto *scan = button("qr_code_scanner", "assets-scan");
    row->addWidget(add);
    row->addWidget(scan);
    connect(wallets, &QAbstractButton::clicked, this, [this] {
        myAssetsPageSpawn(this, [this] { return AssetsActions::switchWallet(this, m_host); });
    });
    connect(static_cast<QAbstractButton *>(m_node), &QAbstractButton::clicked, this, [this] {
        myAssetsPageSpawn(this, [this] { return AssetsActions::nodePage(this, m_host); });
    });
    connect(add, &QAbstractButton::clicked, this, [this] {
        myAssetsPageSpawn(this, [this] { return AssetsActions::addChain(this, m_host); });
    });
    connect(scan, &QAbstractButton::clicked, this, [this] {
        // This callable is a coroutine with a capture. That works because myAssetsPageSpawn()
        // keeps it in its own frame until the scan and the sending are over.
        myAssetsPageSpawn(this, [this]() -> QCoro::Task<void> {
            // The page can be closed while the scanner is open. The pointer is taken before the
            // wait and is the first thing tested after it, as the tests that follow read members.
            QPointer<MyAssetsPage> self(this);
            const std::optional<QString> text = co_await QrScanner::scan(this, m_host);
            if (!self || !text || !m_assets || !m_assets->currentAccount())
                co_return;
            // The text is checked against the chain of the account that is current after the scan.
            // A text that is no address there ends the action without opening the send flow.
            if (!validateAddress(*text, m_assets->currentAccount()->chainType))
                co_return;
            co_await AssetsActions::send(this, m_host, *text);
        });
    });
    return bar;
}

QWidget *MyAssetsPage::action(const QString &icon, const QString &labelKey, std::function<void()> onTap)
{
    auto *tile = actionTile(icon, wt(labelKey));
    // The label's key doubles as the object name: "transfer_in" gives "assets-action-transfer_in",
    // so renaming a key also changes the name by which the tile is found.
    tile->setObjectName(QStringLiteral("assets-action-") + labelKey);
    connect(tile, &QAbstractButton::clicked, this, std::move(onTap));
    return tile;
}

QWidget *MyAssetsPage::buildHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("assets-header"));
    auto *box = new QVBoxLayout(header);
    box->setContentsMargins(WalletStyle::Assets::kAccountMargins);
    box->setSpacing(0);
    auto *accountRow = new QHBoxLayout;
    accountRow->setSpacing(WalletStyle::Assets::kAccountRowSpacing);
    auto *eye = assetIconButton(QStringLiteral("visibility"), WalletStyle::Assets::kAccountRowButton, WalletStyle::Assets::kEyeIcon, &MobileTone::textSecondary, header);
    eye->setObjectName(QStringLiteral("assets-hide-toggle"));
    m_eye = eye;
    accountRow->addWidget(eye);
    m_name = fixedLabel(WalletStyle::Assets::kPageAccountName, header);
    m_name->setObjectName(QStringLiteral("assets-account-name"));
    accountRow->addWidget(m_name);
    auto *copy = assetIconButton(QStringLiteral("content_copy"), WalletStyle::Assets::kAccountRowButton, WalletStyle::Assets::kCopyIcon, &MobileTone::textSecondary, header);
    copy->setObjectName(QStringLiteral("assets-copy"));
    accountRow->addWidget(copy);
    m_backup = fixedLabel(WalletStyle::Assets::kPageBackup, header);
    m_backup->setText(wt(u"not_backed_up"));
    m_backup->setObjectName(QStringLiteral("assets-not-backed-up"));
    accountRow->addWidget(m_backup);
    accountRow->addStretch(1);
    auto *more = assetIconButton(QStringLiteral("more_horiz"), WalletStyle::Assets::kAccountRowButton, WalletStyle::Assets::kMoreIcon, &MobileTone::textSecondary, header);
    more->setObjectName(QStringLiteral("assets-more"));
    accountRow->addWidget(more);
    box->addLayout(accountRow);
    box->addSpacing(WalletStyle::Assets::kPageTotalGap);
    m_total = fixedLabel(WalletStyle::Assets::kPageTotal, header);
    m_total->setObjectName(QStringLiteral("assets-total"));
    box->addWidget(m_total);
    box->addSpacing(WalletStyle::Assets::kActionsGap);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(0);
    actions->addWidget(action(QStringLiteral("north_east"), QStringLiteral("send"), [this] {
        myAssetsPageSpawn(this, [this] { return AssetsActions::send(this, m_host); });
    }));
    actions->addWidget(action(QStringLiteral("south_west"), QStringLiteral("transfer_in"),
                              [this] { AssetsActions::receive(this, m_host); }));
    // Swap and buy are kept as members for refresh() to show or hide. Their targets are read from
    // the configuration at the tap, so a later change of the configuration is followed.
    m_swapAction = action(QStringLiteral("swap_horiz"), QStringLiteral("swap"), [this] {
        AssetsActions::openActionInBrowser(m_host, WalletActionsConfig::instance().swap(), wt(u"swap"));
    });
    m_buyAction = action(QStringLiteral("swap_horiz"), QStringLiteral("buy"), [this] {
        AssetsActions::openActionInBrowser(m_host, WalletActionsConfig::instance().buy(), wt(u"buy"));
    });
    actions->addWidget(m_swapAction);
    actions->addWidget(m_buyAction);
    actions->addWidget(action(QStringLiteral("history"), QStringLiteral("history"),
                              [this] { AssetsActions::history(this, std::nullopt); }));
    box->addLayout(actions);
    box->addSpacing(WalletStyle::Assets::kDividerGap);
    auto *divider = new AppCard({&MobileTone::divider, 0}, header);
    divider->setFixedHeight(1);
    box->addWidget(divider);

    connect(eye, &QAbstractButton::clicked, this, [this] {
        if (m_assets)
            m_assets->assetsHideChange();
    });
    connect(copy, &QAbstractButton::clicked, this,
            [this] { AssetsActions::copyAddress(m_host, wt(u"address_copied_toast")); });
    connect(more, &QAbstractButton::clicked, this, [this] {
        // The details need both an account and its native asset. Both are tested at the tap, since
        // either can be missing while the button is already visible; the tap then does nothing.
        if (m_assets && m_assets->currentAccount() && m_assets->nativeAsset())
            myAssetsPageSpawn(this, [this] { return AssetsActions::walletDetail(this, m_host); });
    });
    return header;
}

QWidget *MyAssetsPage::buildTabs()
{
    auto *holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("assets-tab-header"));
    holder->setFixedHeight(WalletStyle::Assets::kTabsHeight);
    // The effect makes the whole bar transparent while it keeps its place in the layout, so the
    // list does not jump when the bar fades. onScroll() finds it again through the holder.
    auto *fade = new QGraphicsOpacityEffect(holder);
    fade->setOpacity(1.0);
    holder->setGraphicsEffect(fade);
    auto *holderBox = new QVBoxLayout(holder);
    holderBox->setContentsMargins(0, 0, 0, 0);
    // The order of the pages matters: the tabs are added first and have index 0, the search bar
    // has index 1, and handleSearch() and closeSearch() switch by these numbers.
    m_tabHeader = new QStackedWidget(holder);
    holderBox->addWidget(m_tabHeader);
    auto *tabs = new QWidget;
    auto *row = new QHBoxLayout(tabs);
    row->setContentsMargins(WalletStyle::Assets::kTabsMargins);
    row->setSpacing(WalletStyle::Assets::kTabsSpacing);
    auto *assetsTab = plainLabel(wt(u"assets"), WalletStyle::Assets::kTab, tabs, false);
    row->addWidget(assetsTab);
    row->addWidget(plainLabel(QStringLiteral("DeFi"), WalletStyle::Assets::kTabSoon, tabs, false));
    row->addWidget(plainLabel(QStringLiteral("NFT"), WalletStyle::Assets::kTabSoon, tabs, false));
    row->addStretch(1);
    auto *search = assetIconButton(QStringLiteral("search"), WalletStyle::Assets::kTabButton, WalletStyle::Assets::kTabIcon, &MobileTone::text, tabs);
    search->setObjectName(QStringLiteral("assets-search"));
    auto *manage = assetIconButton(QStringLiteral("add_circle_outline"), WalletStyle::Assets::kTabButton, WalletStyle::Assets::kTabIcon,
                                   &MobileTone::text, tabs);
    manage->setObjectName(QStringLiteral("assets-token-manager"));
    row->addWidget(search);
    row->addWidget(manage);
    m_tabHeader->addWidget(tabs);
    auto *searchBar = new QWidget;
    auto *searchRow = new QHBoxLayout(searchBar);
    searchRow->setContentsMargins(WalletStyle::Assets::kSearchRowMargins);
    searchRow->setSpacing(0);
    m_search = new SearchField(wt(u"search_assets"), searchBar);
    m_search->setContentsMargins(WalletStyle::Assets::kSearchFieldMargins);
    searchRow->addWidget(m_search, 1);
    auto *closeSearchButton = assetIconButton(QStringLiteral("close"), WalletStyle::Assets::kTabButton, WalletStyle::Assets::kCloseSearchIcon,
                                               &MobileTone::text, searchBar);
    closeSearchButton->setObjectName(QStringLiteral("assets-search-close"));
    searchRow->addWidget(closeSearchButton);
    m_tabHeader->addWidget(searchBar);
    // The opening and the closing button share one slot, which decides by m_searching what a press
    // means.
    connect(search, &QAbstractButton::clicked, this, &MyAssetsPage::handleSearch);
    connect(closeSearchButton, &QAbstractButton::clicked, this, &MyAssetsPage::handleSearch);
    connect(manage, &QAbstractButton::clicked, this, [this] {
        myAssetsPageSpawn(this, [this] { return AssetsActions::manageTokens(this, m_host); });
    });
    return holder;
}

void MyAssetsPage::setHeaderExpanded(bool expanded)
{
    // Scrolling calls this at every step. Without this test each step would start the animation
    // again.
    if (expanded == m_headerExpanded)
        return;
    m_headerExpanded = expanded;
    // The size hint is the height the header's content asks for, independent of the height it has
    // at the moment, so it is right even when the header is folded.
    const int full = m_header->sizeHint().height();
    // Stopped first, so that changing the end points does not move a running animation. It then
    // starts from the present height: a header that turns back at 120 of 200 goes from 120 to 200
    // without a jump.
    m_headerAnim->stop();
    m_headerAnim->setStartValue(m_header->height());
    m_headerAnim->setEndValue(expanded ? full : 0);
    ThemeLook::animate(m_headerAnim);
}

void MyAssetsPage::handleSearch()
{
    if (m_searching) {
        closeSearch();
        return;
    }
    m_searching = true;
    // Jumping to the top reaches onScroll() with 0, the one position that does not end the search.
    // If the list already stood at 0 no signal comes, so the tab bar's flag and enabled state are
    // set by hand below.
    m_list->verticalScrollBar()->setValue(0);
    setHeaderExpanded(false);
    m_tabHeaderVisible = true;
    m_tabs->setEnabled(true);
    m_tabHeader->setCurrentIndex(1);
    QPointer<SearchField> field(m_search);
    // The focus waits for 300 milliseconds, the length of the header's folding. The timer is bound
    // to the page and the field is held by a guarded pointer, so neither is touched once it is
    // gone.
    QTimer::singleShot(300, this, [field] {
        if (field)
            field->field()->setFocus();
    });
}

void MyAssetsPage::closeSearch()
{
    if (!m_searching)
        return;
    // Lowered before the field is cleared, because clearing refreshes the list, which can move the
    // scroll position and call this function again; that inner call then returns at once.
    m_searching = false;
    // Clearing a filled field sends textChanged, which already empties the query and refreshes. An
    // empty field sends nothing, and the lines below cover that case too. The header stays folded
    // until the list is pulled.
    m_search->field()->clear();
    m_query.clear();
    m_tabHeader->setCurrentIndex(0);
    refresh();
}

void MyAssetsPage::onScroll(int position)
{
    // A pull during a search arrives as -1, so it first ends the search here and then, with
    // m_searching down and the header folded, also passes the test for unfolding below. One turn
    // of the wheel does both.
    if (m_searching && position != 0)
        closeSearch();
    if (position > 50)
        setHeaderExpanded(false);
    // This is the only place that unfolds the header. Scrolling back to the top is not enough; it
    // takes a further pull there.
    if (position < 0 && !m_headerExpanded && !m_searching)
        setHeaderExpanded(true);
    // At 50 the bar is still shown and the header left alone; at 51 the bar goes and the header
    // folds. On the way back to 50 the bar returns by itself while the header stays folded.
    m_tabHeaderVisible = position <= 50;
    // A bar with zero opacity would still take clicks, so it is disabled together with the fade.
    m_tabs->setEnabled(m_tabHeaderVisible);
    if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(m_tabs->graphicsEffect()))
        fade->setOpacity(m_tabHeaderVisible ? 1.0 : 0.0);
}

// The scroll bar does not go below its minimum, so turning the wheel further up at the top changes
// no value and sends no signal. The pull is therefore handed to onScroll() as -1, and the wheel
// event itself goes on its usual way.
bool MyAssetsPage::eventFilter(QObject *watched, QEvent *event)
{
    // A pull at the top (the wheel turned up while the list is at its top).
    if ((watched == m_list->viewport() || watched == m_empty) && event->type() == QEvent::Wheel
        && static_cast<QWheelEvent *>(event)->angleDelta().y() > 0 && m_list->verticalScrollBar()->value() == 0)
        onScroll(-1);
    // With no rows left there is nothing to click in the list, so a press on the notice ends the
    // search instead.
    if (watched == m_empty && event->type() == QEvent::MouseButtonPress && m_searching)
        closeSearch();
    return QWidget::eventFilter(watched, event);
}

QList<AddressBalanceData> MyAssetsPage::shownRows() const
{
    return m_model->rows();
}

QString MyAssetsPage::emptyText() const
{
    // The label keeps an old text while the list is on top, so an empty string is returned then.
    return m_listStack->currentWidget() == m_empty ? m_empty->text() : QString();
}

QString MyAssetsPage::totalText() const
{
    return m_total->text();
}

void MyAssetsPage::refresh()
{
    MyAssetsController *assets = m_assets;
    if (assets) {
        // Runs beside this refresh and not before it; the swap action below follows the value
        // known at that moment. The guarded pointer is a parameter, because a capture would not
        // outlive this statement.
        [](QPointer<MyAssetsController> c) -> QCoro::Task<void> {
            if (c)
                co_await c->loadIsShowSwap();
        }(assets);
    }
    const std::optional<AccountAddressData> account = assets ? assets->currentAccount() : std::nullopt;
    const bool hidden = assets && assets->assetsHidden();
    // The cast is unchecked, so m_eye must remain the icon button that buildHeader() stored in it.
    static_cast<AppIconButton *>(m_eye)->setIcon(hidden ? QStringLiteral("visibility_off")
                                                               : QStringLiteral("visibility"));
    m_name->setText(account ? account->name : QString());
    m_backup->setVisible(account && !account->isBackup);
    // The notice's text and outline in the theme's warning ink.
    const QString notice = QStringLiteral("QLabel{color:%1;border:0.5px solid %1;border-radius:4px;padding:1px 4px;}")
                               .arg(MobileTone::color(&MobileTone::warning).name());
    // Setting a style sheet makes the widget work out its style again, so it is done only when the
    // theme's colour has changed the text.
    if (m_backup->styleSheet() != notice)
        m_backup->setStyleSheet(notice);
    m_total->setText(hidden ? AssetRules::kPageMask : AssetRules::totalText(assets ? assets->totalValue() : 0.0));
    m_swapAction->setVisible(assets && assets->showSwap());
    m_buyAction->setVisible(assets && assets->showBuy());
    const NodeSpeedResult *speed = assets ? assets->lastNodeSpeed() : nullptr;
    // Both values are stored before the update is asked for, as the dot's painter reads them from
    // the page when it runs.
    m_nodeSpinning = AssetRules::pageNodeSpinning(speed, assets ? assets->nodeSpeedMs() : 0);
    m_nodeColor = QColor::fromRgba(AssetRules::pageNodeColor(speed));
    m_node->update();

    // An empty query and a missing controller need no branches of their own: the filter gets an
    // empty text or an empty list.
    const QList<AddressBalanceData> rows =
        AssetRules::filterAssets(assets ? assets->assets() : QList<AddressBalanceData>(), m_query);
    m_model->setRows(rows);
    m_model->setHidden(hidden, AssetRules::kPageMask, false);
    // The labels are worked out for the filtered rows only and are renewed together with them, so
    // a new verdict shows at the next refresh.
    m_model->setRiskLabels(riskLabels(rows));
    if (rows.isEmpty()) {
        m_empty->setText(wt(m_query.isEmpty() ? u"no_assets" : u"no_matching_assets"));
        m_listStack->setCurrentWidget(m_empty);
    } else {
        m_listStack->setCurrentWidget(m_list);
    }
}

// The risk labels of the shown tokens, from the stored verdicts (none where
// the window keeps no verdicts).
QHash<QString, QVariantMap> MyAssetsPage::riskLabels(const QList<AddressBalanceData> &rows) const
{
    QHash<QString, QVariantMap> labels;
    BoxEngine *boxes = m_host && m_host->config() ? m_host->config()->boxes() : nullptr;
    if (!boxes || rows.isEmpty())
        return labels;
    // The verdicts are read once for the whole list and then searched for each row, which spares a
    // read of the store per token.
    const QList<CheckAddressInfo> verdicts = RiskManager::getInstance(*boxes).getAllData();
    if (verdicts.isEmpty())
        return labels;
    for (const AddressBalanceData &row : rows) {
        // A row without a token address has nothing to look up and gets no label.
        if (row.tokenAddress.isEmpty())
            continue;
        // The search uses the address as the row writes it, but the label is stored under its
        // lower-case form: "0xAbC" is found again under "0xabc". Tokens without a verdict text get
        // no entry.
        if (const auto info = RiskTips::getRiskTextInfo(verdicts, {row.tokenAddress}))
            labels.insert(row.tokenAddress.toLower(), QVariantMap{{QStringLiteral("text"), info->text},
                                                                  {QStringLiteral("textColor"), info->textColor},
                                                                  {QStringLiteral("color"), info->color}});
    }
    return labels;
}

void MyAssetsPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), MobileTone::color(&MobileTone::fill));
    // The gradient ends in the colour the page has just been filled with, so no edge shows at 270
    // pixels; halfway, at 135, the two colours are mixed in equal parts.
    QLinearGradient top(0, 0, 0, 270);
    top.setColorAt(0, MobileTone::color(&MobileTone::accentSoft));
    top.setColorAt(1, MobileTone::color(&MobileTone::fill));
    p.fillRect(QRect(0, 0, width(), 270), top);
}

} // namespace qv::wallet
