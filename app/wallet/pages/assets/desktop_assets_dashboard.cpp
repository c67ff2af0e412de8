/*
 * Builds the page once and afterwards repaints it from a single function. The constructor makes
 * the header, then the scroll area with its two panes, and only then connects the controller and
 * runs refresh(), which takes for granted that every widget exists. Controller changes, theme
 * changes, typing in the search field and a finished load of the wallet actions all end in
 * refresh(); it reads the controller afresh, fills the labels and the table model and leaves the
 * geometry to placePanes(). Button presses go out to AssetsActions, through spawn() where there is
 * a task to await. Between two refreshes the page itself remembers little more than the query and
 * a pending retry.
 */
#include "app/wallet/pages/assets/desktop_assets_dashboard.h"

#include "app/wallet/pages/assets/assets_style.h"

#include "app/core/json/json.h"
#include "app/core/l10n/app_strings.h"
#include "app/ui/app_card.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_label.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/app_search_field.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/ui/window_chrome.h"
#include "app/wallet/pages/assets/asset_list_model.h"
#include "app/wallet/pages/assets/asset_rules.h"
#include "app/wallet/pages/assets/asset_widgets.h"
#include "app/wallet/pages/assets/assets_actions.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/widgets/wallet_labels.h"
#include "app/wallet/services/blockchain/node_utils.h"
#include "app/wallet/services/config/wallet_actions_config.h"
#include "app/wallet/services/home/my_assets_controller.h"
#include "platform/log.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qv::wallet {

namespace {

// The label starts empty because its text depends on the account; refresh() fills it in before the
// page is first shown.
QLabel *themedLabel(const TextLook &look, QWidget *parent)
{
    return AppLabel::plain(QString(), look, parent);
}

// A call from a button of the page that goes on after awaiting a dialog.
template <class F>
void spawn(QWidget *page, F &&make)
{
    // The page pointer and the callable are parameters, not captures, because parameters are moved
    // into the coroutine's own frame. Captures would sit in the temporary lambda, which is gone
    // once this statement ends, while the coroutine may still be waiting.
    [](QPointer<QWidget> guard, F run) -> QCoro::Task<void> {
        // The guard is read once, before the call. Code inside the callable that goes on after its
        // own await has to check its pointers again.
        if (guard)
            co_await run();
    }(page, std::forward<F>(make));
}

} // namespace

// Without a host the controller pointer stays null. The page still works then: refresh() falls
// back to the page title for the name, a total of zero and an empty list.
DesktopAssetsDashboard::DesktopAssetsDashboard(WalletHost *host, QWidget *parent)
    : QWidget(parent), m_host(host), m_assets(host ? host->assetsController() : nullptr)
{
    setObjectName(QStringLiteral("desktop-assets-dashboard"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(WindowChrome::dragArea(buildHeader()));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("dashboard-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // placePanes() gives the body its size by hand; a resizable scroll area would stretch the body
    // to its own liking and undo that.
    m_scroll->setWidgetResizable(false);
    // The scrolling area is filled with the page's background (refresh()).
    m_scroll->viewport()->setAutoFillBackground(true);
    m_body = new QWidget;
    m_body->setAutoFillBackground(false);
    // The two panes are plain children of the body with no layout between them, so their position
    // comes from placePanes() alone. The body owns them, and the scroll area owns the body after
    // setWidget().
    m_overview = buildOverview();
    m_overview->setParent(m_body);
    m_tablePane = buildTable();
    m_tablePane->setParent(m_body);
    m_scroll->setWidget(m_body);
    // The viewport can change size while the page does not, for instance when the vertical scroll
    // bar appears. Its resizes are therefore caught in eventFilter() as well as through
    // resizeEvent().
    m_scroll->viewport()->installEventFilter(this);
    page->addWidget(m_scroll, 1);

    if (m_assets)
        connect(m_assets, &MyAssetsController::changed, this, &DesktopAssetsDashboard::refresh);
    // refresh() renews the colours it sets on widgets, and update() is needed besides for the
    // background that paintEvent() draws straight onto the page.
    ThemeLook::follow(this, [this] {
        refresh();
        update();
    });
    refresh();
    // The page is already filled at this point, so the wallet actions load in the background and
    // loadWalletActions() refreshes once more when they have arrived. The pointer is passed as a
    // parameter to outlive the lambda.
    [](QPointer<DesktopAssetsDashboard> self) -> QCoro::Task<void> {
        if (self)
            co_await self->loadWalletActions();
    }(this);
}

QWidget *DesktopAssetsDashboard::buildHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(WalletStyle::Assets::kHeaderMargins);
    row->setSpacing(WalletStyle::Assets::kHeaderSpacing);
    row->addWidget(AppLabel::key(QStringLiteral("assets.title"), WalletStyle::Assets::kHeaderTitle));
    m_node = new NodeDot(header);
    row->addWidget(m_node);
    row->addStretch(1);
    const auto iconButton = [header](const char *icon, const char *tooltipKey, const char *name) {
        auto *button = assetIconButton(QString::fromLatin1(icon), WalletStyle::Assets::kHeaderButton, WalletStyle::Assets::kHeaderIcon,
                                       &AppTheme::textPrimary, header);
        button->setObjectName(QString::fromLatin1(name));
        const QString key = QString::fromLatin1(tooltipKey);
        button->setToolTip(AppStrings::s(key));
        // The callback keeps the text's key and not the translated text, so the tooltip is looked
        // up anew each time it runs.
        ThemeLook::follow(button, [button, key] { button->setToolTip(AppStrings::s(key)); });
        return button;
    };
    auto *switchWallet = iconButton("account_balance_wallet", "assets.switchWallet", "dashboard-switch-wallet");
    auto *addWallet = iconButton("add_circle_outline", "assets.addWallet", "dashboard-add-wallet");
    auto *retry = iconButton("refresh", "common.retry", "dashboard-retry");
    row->addWidget(switchWallet);
    row->addWidget(addWallet);
    row->addWidget(retry);
    connect(m_node, &QAbstractButton::clicked, this, [this] {
        spawn(this, [this] { return AssetsActions::nodePage(this, m_host); });
    });
    connect(switchWallet, &QAbstractButton::clicked, this, [this] {
        spawn(this, [this] { return AssetsActions::switchWallet(this, m_host); });
    });
    connect(addWallet, &QAbstractButton::clicked, this, [this] {
        spawn(this, [this] { return AssetsActions::addChain(this, m_host); });
    });
    connect(retry, &QAbstractButton::clicked, this, &DesktopAssetsDashboard::retry);
    return header;
}

// The node tested again and the balances read again; when the test finds the
// node down, that is why nothing new comes, and the page says so (refresh()).
void DesktopAssetsDashboard::retry()
{
    if (!m_assets)
        return;
    // Raised before either task starts, because refresh() runs on the controller's changed signal
    // and uses the flag up on its first run that has a speed result.
    m_retryAsked = true;
    // Neither task waits for the other: a slow node test does not hold back the balances, and
    // which of them finishes first is open. The controller pointer is copied into the callable, so
    // the call does not go through the page's member.
    spawn(this, [assets = m_assets] { return assets->testNodeSpeed(); });
    spawn(this, [assets = m_assets] { return assets->reloadData(); });
}

QWidget *DesktopAssetsDashboard::buildOverview()
{
    auto *content = new QWidget;
    auto *box = new QVBoxLayout(content);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);

    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(WalletStyle::Assets::kNameRowSpacing);
    m_name = themedLabel(WalletStyle::Assets::kAccountName, content);
    m_name->setObjectName(QStringLiteral("dashboard-account"));
    // With an ignored width the layout may squeeze the label below the length of its text. A long
    // account name would otherwise press the two buttons beside it out of the card.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    nameRow->addWidget(m_name, 1);
    m_eye = assetIconButton(QStringLiteral("visibility"), WalletStyle::Assets::kAccountButton, WalletStyle::Assets::kAccountIcon,
                                &AppTheme::textSecondary, content);
    m_eye->setObjectName(QStringLiteral("dashboard-eye"));
    nameRow->addWidget(m_eye);
    auto *detail = assetIconButton(QStringLiteral("more_horiz"), WalletStyle::Assets::kAccountButton, WalletStyle::Assets::kAccountIcon,
                                       &AppTheme::textSecondary, content);
    detail->setObjectName(QStringLiteral("dashboard-wallet-detail"));
    detail->setToolTip(AppStrings::s(QStringLiteral("assets.walletDetail")));
    ThemeLook::follow(detail, [detail] { detail->setToolTip(AppStrings::s(QStringLiteral("assets.walletDetail"))); });
    nameRow->addWidget(detail);
    box->addLayout(nameRow);
    box->addSpacing(WalletStyle::Assets::kTotalGap);
    box->addWidget(AppLabel::key(QStringLiteral("assets.totalValue"), WalletStyle::Assets::kTotalLabel));
    box->addSpacing(WalletStyle::Assets::kTotalLabelGap);
    m_total = themedLabel(WalletStyle::Assets::kTotal, content);
    m_total->setObjectName(QStringLiteral("dashboard-total"));
    box->addWidget(m_total);
    box->addSpacing(WalletStyle::Assets::kAddressGap);

    // Address chip: the short address and a copy icon; a press copies it whole.
    m_addressChip = new QWidget(content);
    m_addressChip->setObjectName(QStringLiteral("dashboard-address"));
    m_addressChip->setCursor(Qt::PointingHandCursor);
    // The chip is a bare widget without a click signal or a background of its own; eventFilter()
    // supplies both.
    m_addressChip->installEventFilter(this);
    auto *chipRow = new QHBoxLayout(m_addressChip);
    chipRow->setContentsMargins(WalletStyle::Assets::kAddressChipPadding);
    chipRow->setSpacing(WalletStyle::Assets::kAddressChipSpacing);
    m_address = themedLabel(WalletStyle::Assets::kAddress, m_addressChip);
    chipRow->addWidget(m_address);
    auto *copyIcon = new AppIconView(QStringLiteral("content_copy"), WalletStyle::Assets::kAddressCopyIcon, ThemeLook::color(AppTheme::textSecondary()),
                                        m_addressChip);
    // Presses over the icon fall through to the chip underneath, which is the widget eventFilter()
    // watches.
    copyIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    ThemeLook::follow(copyIcon, [copyIcon] {
        copyIcon->setIcon(QStringLiteral("content_copy"), ThemeLook::color(AppTheme::textSecondary()));
    });
    chipRow->addWidget(copyIcon);
    // The stretch holds the chip to the width of its content. Added to the box directly, it would
    // be spread over the full width of the card.
    auto *chipLine = new QHBoxLayout;
    chipLine->addWidget(m_addressChip);
    chipLine->addStretch(1);
    box->addLayout(chipLine);
    box->addSpacing(WalletStyle::Assets::kBackupGap);
    m_backup = AppLabel::key(QStringLiteral("assets.notBackedUp"), WalletStyle::Assets::kBackup, content);
    m_backup->setObjectName(QStringLiteral("dashboard-not-backed-up"));
    box->addWidget(m_backup);
    box->addSpacing(WalletStyle::Assets::kChipsGap);

    m_chips = new WrapRow(WalletStyle::Assets::kChipsSpacing, content);
    auto *sendChip = new AssetActionChip(QStringLiteral("north_east"), QStringLiteral("assets.send"));
    auto *receiveChip = new AssetActionChip(QStringLiteral("south_west"), QStringLiteral("assets.receive"));
    // Swap and buy are kept as members because refresh() shows or hides them by what the
    // controller reports; the other three chips stay as they are built.
    m_swap = new AssetActionChip(QStringLiteral("swap_horiz"), QStringLiteral("assets.swap"));
    m_buy = new AssetActionChip(QStringLiteral("add_shopping_cart"), QStringLiteral("assets.buy"));
    auto *historyChip = new AssetActionChip(QStringLiteral("history"), QStringLiteral("assets.history"));
    for (AssetActionChip *chip : {sendChip, receiveChip, m_swap, m_buy, historyChip})
        m_chips->addItem(chip);
    box->addWidget(m_chips);
    box->addStretch(1);

    connect(m_eye, &QAbstractButton::clicked, this, [this] {
        if (m_assets)
            m_assets->assetsHideChange();
    });
    connect(detail, &QAbstractButton::clicked, this, [this] {
        spawn(this, [this] { return AssetsActions::walletDetail(this, m_host); });
    });
    connect(sendChip, &QAbstractButton::clicked, this, [this] {
        spawn(this, [this] { return AssetsActions::send(this, m_host); });
    });
    connect(receiveChip, &QAbstractButton::clicked, this, [this] { AssetsActions::receive(this, m_host); });
    // The action and the chip's label are read at the press and not while the chip is built, so a
    // configuration that has changed since then is the one that opens.
    connect(m_swap, &QAbstractButton::clicked, this, [this] {
        AssetsActions::openActionAsDapp(this, WalletActionsConfig::instance().swap(), QStringLiteral("desktop-swap"),
                                        m_swap->labelText());
    });
    connect(m_buy, &QAbstractButton::clicked, this, [this] {
        AssetsActions::openActionAsDapp(this, WalletActionsConfig::instance().buy(), QStringLiteral("desktop-buy"),
                                        m_buy->labelText());
    });
    // No token is named here, so the history is not tied to a row; a click in the token table
    // passes its row instead.
    connect(historyChip, &QAbstractButton::clicked, this, [this] { AssetsActions::history(this, std::nullopt); });

    auto *card = new AppCard({&AppTheme::cardBg, WalletStyle::Assets::kCardRadius});
    card->setGradientBorder(QColor(WalletStyle::Assets::overviewBorderFrom()), QColor(WalletStyle::Assets::overviewBorderTo()),
                            WalletStyle::Assets::kOverviewBorder);
    card->setContent(content, WalletStyle::Assets::kOverviewPadding);
    card->setObjectName(QStringLiteral("dashboard-overview"));
    return card;
}

QWidget *DesktopAssetsDashboard::buildTable()
{
    auto *content = new QWidget;
    auto *box = new QVBoxLayout(content);
    box->setContentsMargins(WalletStyle::Assets::kTableMargins);
    box->setSpacing(WalletStyle::Assets::kTableSpacing);
    auto *header = new QHBoxLayout;
    header->setSpacing(WalletStyle::Assets::kTableSpacing);
    header->addWidget(AppLabel::key(QStringLiteral("assets.tokens"), WalletStyle::Assets::kTableTitle));
    header->addStretch(1);
    AppSearchLook searchLook;
    searchLook.fill = &AppTheme::inputFill;
    searchLook.border = &AppTheme::inputBorder;
    searchLook.iconSize = WalletStyle::Assets::kSearchIcon;
    searchLook.textLeft = WalletStyle::Assets::kSearchTextLeft;
    searchLook.textRight = WalletStyle::Assets::kSearchTextRight;
    auto *search = new AppSearchField(searchLook, content);
    // The hint is given as a function, so the text is looked up when the field asks for it and is
    // not fixed at construction.
    search->setHint([] { return AppStrings::s(QStringLiteral("assets.search")); });
    m_search = search;
    m_search->setObjectName(QStringLiteral("dashboard-search"));
    m_search->setFixedSize(WalletStyle::Assets::kSearch);
    m_search->setClearButtonEnabled(true);
    header->addWidget(m_search);
    auto *manage = assetIconButton(QStringLiteral("tune"), WalletStyle::Assets::kManageButton, WalletStyle::Assets::kManageIcon,
                                   &AppTheme::textPrimary, content);
    manage->setObjectName(QStringLiteral("dashboard-manage-tokens"));
    manage->setToolTip(AppStrings::s(QStringLiteral("assets.manageTokens")));
    header->addWidget(manage);
    box->addLayout(header);

    auto *titles = new QWidget(content);
    auto *titleRow = new QHBoxLayout(titles);
    titleRow->setContentsMargins(WalletStyle::Assets::kColumnTitlesMargins);
    titleRow->setSpacing(0);
    const TextLook muted = WalletStyle::Assets::kColumnTitle;
    titleRow->addWidget(AppLabel::key(QStringLiteral("assets.colToken"), muted), 1);
    for (const char *key : {"assets.colPrice", "assets.colBalance", "assets.colValue"}) {
        auto *title = AppLabel::key(QString::fromLatin1(key), muted);
        title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // This is the same width constant the row delegate exposes, which keeps the titles in line
        // with the columns. The token title has no fixed width and takes whatever the three others
        // leave.
        title->setFixedWidth(AssetTableDelegate::kColumnWidth);
        title->setContentsMargins(WalletStyle::Assets::kColumnTitlePadding);
        titleRow->addWidget(title);
    }
    box->addWidget(titles);
    auto *divider = new QWidget(content);
    divider->setFixedHeight(1);
    divider->setObjectName(QStringLiteral("dashboard-divider"));
    box->addWidget(divider);

    m_tableStack = new QStackedWidget(content);
    m_model = new AssetListModel(this);
    m_table = new QListView;
    m_table->setObjectName(QStringLiteral("dashboard-token-table"));
    m_table->setModel(m_model);
    m_table->setItemDelegate(new AssetTableDelegate(m_table));
    m_table->setFrameShape(QFrame::NoFrame);
    // The view measures one row and uses that height for the whole list. This holds only as long
    // as the delegate gives every row the same height.
    m_table->setUniformItemSizes(true);
    m_table->setMouseTracking(true);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    // Neither the list nor its viewport fills its background, so the card's own colour shows
    // behind the rows.
    m_table->viewport()->setAutoFillBackground(false);
    m_table->setAutoFillBackground(false);
    m_empty = new QLabel;
    m_empty->setObjectName(QStringLiteral("dashboard-empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    // The stack shows either the table or the empty notice; refresh() chooses between them by the
    // number of rows left after filtering. Adding them here also gives both their parent.
    m_tableStack->addWidget(m_table);
    m_tableStack->addWidget(m_empty);
    box->addWidget(m_tableStack, 1);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Trimming makes a field of blanks count as no query, which also decides the text of the
        // empty notice. The case is kept here and lowered at filtering: " ETH " is stored as "ETH"
        // and searched as "eth".
        m_query = text.trimmed();
        refresh();
    });
    connect(manage, &QAbstractButton::clicked, this, [this] {
        spawn(this, [this] { return AssetsActions::manageTokens(this, m_host); });
    });
    connect(m_table, &QListView::clicked, this, [this](const QModelIndex &index) {
        // The index is checked against the rows the model holds now, because at() must not be
        // called past the end of the list.
        if (index.row() < m_model->rows().size())
            AssetsActions::history(this, m_model->rows().at(index.row()));
    });
    ThemeLook::follow(content, [this, divider] {
        QPalette pal = divider->palette();
        // A bare widget shows its palette's window colour only when it fills its own background,
        // so the one-pixel line would be invisible without this.
        divider->setAutoFillBackground(true);
        pal.setColor(QPalette::Window, ThemeLook::color(AppTheme::listRowSep()));
        divider->setPalette(pal);
        m_empty->setFont(WalletStyle::Assets::kTableEmpty.font());
        QPalette emptyPal = m_empty->palette();
        emptyPal.setColor(QPalette::WindowText, WalletStyle::Assets::kTableEmpty.ink());
        m_empty->setPalette(emptyPal);
    });
    auto *glass = new AppCard(ThemeLook::color(AppTheme::cardBg()), WalletStyle::Assets::kCardRadius,
                              ThemeLook::color(AppTheme::cardBorder()));
    glass->setContent(content, WalletStyle::Assets::kTablePadding);
    glass->setObjectName(QStringLiteral("dashboard-table"));
    return glass;
}

QCoro::Task<void> DesktopAssetsDashboard::loadWalletActions()
{
    // The page and the controller can both be destroyed during the wait, so both are held through
    // guarded pointers. After the await no member may be touched until self has been checked.
    QPointer<DesktopAssetsDashboard> self(this);
    QPointer<MyAssetsController> assets = m_assets;
    if (!assets || !m_host)
        co_return;
    const bool loaded = co_await assets->loadWalletActions();
    // A failed load leaves the flag unset and the page as it was; there is nothing new to show.
    if (!self || !loaded)
        co_return;
    m_actionsLoaded = true;
    refresh();
}

QList<AddressBalanceData> DesktopAssetsDashboard::shownRows() const
{
    // These are the rows left by the search filter at the last refresh, not the controller's full
    // list.
    return m_model->rows();
}

QString DesktopAssetsDashboard::emptyText() const
{
    // The label keeps its last text while the table is on top, so the text counts only when the
    // label is the page shown.
    return m_tableStack->currentWidget() == m_empty ? m_empty->text() : QString();
}

int DesktopAssetsDashboard::tableHeight() const
{
    return m_tablePane->height();
}

QString DesktopAssetsDashboard::totalText() const
{
    return m_total->text();
}

// Sets every part from the controller's present values, so callers need not say what has changed.
// It must cope with a missing controller and a missing account, which is why nearly every read
// below has a fallback.
void DesktopAssetsDashboard::refresh()
{
    QPalette pagePalette = m_scroll->viewport()->palette();
    pagePalette.setColor(QPalette::Window, ThemeLook::color(AppTheme::chatBg()));
    m_scroll->viewport()->setPalette(pagePalette);
    MyAssetsController *assets = m_assets;
    const std::optional<AccountAddressData> account = assets ? assets->currentAccount() : std::nullopt;
    const bool hidden = assets && assets->assetsHidden();
    if (assets) {
        // Started without waiting: the chips below use whatever showSwap() says by then. As this
        // runs on every refresh and a changed signal leads back here, the load must not report a
        // change when there is none, or the two would call each other without end.
        [](QPointer<MyAssetsController> c) -> QCoro::Task<void> {
            if (c)
                co_await c->loadIsShowSwap();
        }(assets);
    }
    // An account with an empty name is treated like no account, so the line is never blank as long
    // as the title has a text.
    m_name->setText(account && !account->name.isEmpty() ? account->name : AppStrings::s(QStringLiteral("assets.title")));
    m_eye->setIcon(hidden ? QStringLiteral("visibility_off") : QStringLiteral("visibility"));
    m_eye->setToolTip(AppStrings::s(hidden ? QStringLiteral("assets.showBalance") : QStringLiteral("assets.hideBalance")));
    // While balances are hidden a fixed mask replaces the sum, so the length of the text gives no
    // hint of the amount.
    m_total->setText(hidden ? AssetRules::kTotalMask : AssetRules::totalText(assets ? assets->totalValue() : 0.0));
    const bool hasAddress = account && !account->address.isEmpty();
    m_addressChip->setVisible(hasAddress);
    m_address->setText(hasAddress ? shortenWalletAddress(account->address) : QString());
    m_backup->setVisible(account && !account->isBackup);
    m_swap->setVisible(assets && assets->showSwap());
    m_buy->setVisible(assets && assets->showBuy());
    // Comes after the two visibility changes, so the chips are wrapped by what is shown now.
    m_chips->relayout();

    // Down and Slow share one colour. The label's text is chosen from the state itself, so the two
    // need not read alike.
    const AssetRules::NodeState state = AssetRules::dashboardNodeState(assets ? assets->lastNodeSpeed() : nullptr);
    QColor dot;
    switch (state) {
    case AssetRules::NodeState::Testing:
        dot = ThemeLook::color(AppTheme::textSecondary());
        break;
    case AssetRules::NodeState::Fast:
        dot = QColor(0x0ECB81);
        break;
    case AssetRules::NodeState::Ok:
        dot = QColor(0xF0B90B);
        break;
    case AssetRules::NodeState::Down:
    case AssetRules::NodeState::Slow:
        dot = QColor(0xF6465D);
        break;
    }
    QString label = AppStrings::s(AssetRules::nodeStateKey(state));
    // A result can only come from a controller, so wherever speed is not null below, assets is not
    // null either and is used without a test.
    const NodeSpeedResult *speed = assets ? assets->lastNodeSpeed() : nullptr;
    // With a duration of 85 the mark "{ms}" in the text becomes "85"; a text without the mark
    // passes through unchanged.
    if (speed)
        label.replace(QStringLiteral("{ms}"), QString::number(speed->durationMs));
    // Requests went on to another node of the network: the chip names it.
    if (speed && speed->success && assets->nodeFailedOver())
        label = AppStrings::f(QStringLiteral("assets.nodeVia"),
                              {{QStringLiteral("ms"), QString::number(speed->durationMs)},
                               {QStringLiteral("node"), AssetRules::nodeShortName(speed->rpcUrl)}});
    m_node->setState(dot, label);
    // The flag falls at the first refresh that has a result, good or bad. One press therefore
    // brings at most one message, and later refreshes with the node still down stay quiet.
    if (m_retryAsked && speed) {
        m_retryAsked = false;
        if (!speed->success)
            AppSnackBar::show(this, AppStrings::f(QStringLiteral("assets.refreshNodeDown"),
                                                  {{QStringLiteral("node"), AssetRules::nodeShortName(speed->rpcUrl)}}));
    }
    m_node->setToolTip(speed && speed->success
                           ? AppStrings::f(QStringLiteral("assets.nodeInUse"), {{QStringLiteral("url"), speed->rpcUrl}})
                           : QString());

    // The filter works on a fresh copy of the controller's list each time, so clearing the query
    // brings back every row without a reload.
    const QList<AddressBalanceData> rows =
        AssetRules::filterAssets(assets ? assets->assets() : QList<AddressBalanceData>(), m_query.toLower());
    m_model->setRows(rows);
    m_model->setHidden(hidden, AssetRules::kRowMask, true);
    if (rows.isEmpty()) {
        // An empty wallet and a search without matches get different texts, told apart by the
        // query alone.
        m_empty->setText(AppStrings::s(m_query.isEmpty() ? QStringLiteral("assets.empty")
                                                         : QStringLiteral("assets.emptySearch")));
        m_tableStack->setCurrentWidget(m_empty);
    } else {
        m_tableStack->setCurrentWidget(m_table);
    }
    // Comes last because the overview's height can have changed: the backup notice may have come
    // or gone, and the chips may wrap into another number of lines.
    placePanes();
}

void DesktopAssetsDashboard::placePanes()
{
    // A resize that arrives before the constructor has made the scroll area has nothing to place.
    if (!m_scroll)
        return;
    const QSize viewport = m_scroll->viewport()->size();
    // 48 is the margin of 24 on the left and on the right; the 32 below is 8 above and 24 under
    // the panes. Both results stop at zero in a very small window, so no pane is given a negative
    // size from them in the stacked case.
    const int innerWidth = std::max(0, viewport.width() - 48);
    const int availableHeight = std::max(0, viewport.height() - 32);
    m_sideBySide = AssetRules::sideBySide(innerWidth);
    if (m_sideBySide) {
        // The body is exactly as large as the viewport, so the page itself does not scroll and the
        // table scrolls inside its pane.
        m_body->resize(viewport.width(), viewport.height());
        m_overview->setGeometry(24, 8, 360, availableHeight);
        // The 376 are the overview's 360 and the gap of 16. In a viewport 1048 wide the inner
        // width is 1000: the table starts at 400, is 624 wide and ends at 1024, which leaves the
        // right margin of 24.
        m_tablePane->setGeometry(24 + 360 + 16, 8, innerWidth - 376, availableHeight);
        return;
    }
    // The card's height can depend on its width, since the chips wrap in a narrow column. The
    // height for this width is used where the card offers one, else its general size hint.
    const int overviewHeight = m_overview->hasHeightForWidth() ? m_overview->heightForWidth(innerWidth)
                                                               : m_overview->sizeHint().height();
    const int tableHeight = AssetRules::stackedTableHeight(availableHeight);
    m_overview->setGeometry(24, 8, innerWidth, overviewHeight);
    m_tablePane->setGeometry(24, 8 + overviewHeight + 16, innerWidth, tableHeight);
    // With an overview of 300 and a table of 400 the table starts at 324 and the body is 748 high.
    // A body taller than the viewport brings up the scroll bar, which narrows the viewport and
    // leads back here through eventFilter().
    m_body->resize(viewport.width(), 8 + overviewHeight + 16 + tableHeight + 24);
}

void DesktopAssetsDashboard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePanes();
}

bool DesktopAssetsDashboard::eventFilter(QObject *watched, QEvent *event)
{
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        placePanes();
    if (watched == m_addressChip) {
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            // The host is passed on and not the label's text, because the label holds only the
            // shortened address.
            AssetsActions::copyAddress(m_host, AppStrings::s(QStringLiteral("assets.copied")));
            return true;
        }
        if (event->type() == QEvent::Paint) {
            // Painting on the chip from outside is allowed here because the filter runs within the
            // chip's own paint event. Returning false lets that event go on, so the chip's content
            // is drawn over this background.
            QPainter p(m_addressChip);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(ThemeLook::color(AppTheme::inputFill()));
            p.drawRoundedRect(QRectF(m_addressChip->rect()), 12, 12);
            return false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DesktopAssetsDashboard::paintEvent(QPaintEvent *)
{
    // The same colour goes to the scroll area's viewport in refresh(), so the header and the
    // scrolling part show no seam.
    QPainter p(this);
    p.fillRect(rect(), ThemeLook::color(AppTheme::chatBg()));
}

} // namespace qv::wallet
