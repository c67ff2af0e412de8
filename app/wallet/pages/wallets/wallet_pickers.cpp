/*
 * Lets the user choose a wallet, or the way to add one, in three sheets: a browser with a rail of
 * chains beside the wallets of the selected chain, a plain list of wallets given by the caller,
 * and a choice between creating and importing. Each static show() opens its sheet, awaits the
 * QVariant it closes with and converts that to an optional, empty when nothing was chosen. In the
 * browser, selectChain() loads m_all, filter() derives m_shown from it, and rebuildList() draws
 * m_shown. Cards refer to wallets by their position in m_shown, so a change to that list must be
 * followed by rebuildList().
 */
#include "app/wallet/pages/wallets/wallet_pickers.h"

#include "app/ui/app_card.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_search_field.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/create/backup_flow.h"
#include "app/wallet/pages/create/select_wallet_network_dialog.h"
#include "app/wallet/pages/create/wallet_flows.h"
#include "app/wallet/pages/widgets/network_icon_view.h"
#include "app/wallet/pages/widgets/wallet_buttons.h"
#include "app/wallet/pages/widgets/wallet_text.h"
#include "app/wallet/pages/wallets/wallets_style.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/data/wallet_books.h"
#include "app/wallet/services/utils/wallet_kit.h"
#include "app/wallet/storage/kv/number_format.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaType>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qv::wallet {

namespace {

// A tap area of the pickers: a rounded box of `fill` with an optional border.
AppTapArea *pickerTap(ColorRef fill, ColorRef border, qreal radius, QWidget *parent)
{
    AppTapArea::Style style;
    style.fill = std::move(fill);
    style.border = std::move(border);
    style.radius = radius;
    return new AppTapArea(style, parent);
}

// The widget must really be an AppTapArea, as those from pickerTap() are, because the static_cast
// does not check it. The current style is read, changed and written back whole so that the fill
// and radius survive.
void setPickerBorder(QWidget *tap, ColorRef border, qreal width = 1)
{
    auto *area = static_cast<AppTapArea *>(tap);
    AppTapArea::Style style = area->tapStyle();
    style.border = std::move(border);
    style.borderWidth = width;
    area->setTapStyle(std::move(style));
}

// The tap target is larger than the picture by the room on each side: with a room of 6 all round,
// a 20 pixel icon would give a 32 by 32 button. The picture ignores the mouse so that the press
// reaches the button.
AppTapArea *iconButton(const QString &icon, int size, QColor color, QWidget *parent)
{
    auto *b = pickerTap({}, {}, 0, parent);
    constexpr QMargins room = WalletStyle::Wallets::kIconRoom;
    b->setFixedSize(size + room.left() + room.right(), size + room.top() + room.bottom());
    auto *row = new QHBoxLayout(b);
    row->setContentsMargins(room);
    auto *view = new AppIconView(icon, size, color, b);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(view);
    return b;
}

// Takes items from the front, so with a non-zero keep it is the last ones that stay. Only direct
// widgets and spacers are handled: a nested layout would be deleted while its widgets remained on
// their parent, so the layouts cleared here must hold plain widgets.
void clearLayout(QVBoxLayout *box, int keep = 0)
{
    while (box->count() > keep) {
        QLayoutItem *item = box->takeAt(0);
        // Deferred because a rebuild can start from a click on one of these very widgets: a chain
        // tile calls selectChain(), which clears the rail. Deleting the tile at once would destroy
        // it, and the chain held by its lambda, while its own signal is still being delivered.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
}

void copyAddress(QWidget *context, const QString &address)
{
    if (WalletHost *host = WalletHost::of(context))
        host->copyHandler().copy(address, wt(u"address_copied_toast"));
}

} // namespace

ChainWalletSelectionDialog::ChainWalletSelectionDialog(WalletHost *host, QWidget *parent)
    : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("chain-wallet-selection"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // The title row is added first and the search row second; setSearchMode() switches between
    // them by index 0 and 1, so this order matters.
    m_header = new QStackedWidget(this);
    auto *titleRow = new QWidget;
    auto *tr = new QHBoxLayout(titleRow);
    tr->setContentsMargins(WalletStyle::Wallets::kListTitleMargins);
    tr->addWidget(plainLabel(wt(u"wallet_list"), WalletStyle::Wallets::kPickerTitle, titleRow, false));
    tr->addStretch(1);
    auto *searchIcon = iconButton(QStringLiteral("search"), WalletStyle::Wallets::kHeaderIcon, MobileTone::color(&MobileTone::text), titleRow);
    searchIcon->setObjectName(QStringLiteral("wallet-list-search"));
    auto *close = iconButton(QStringLiteral("close"), WalletStyle::Wallets::kHeaderIcon, MobileTone::color(&MobileTone::text), titleRow);
    close->setObjectName(QStringLiteral("wallet-list-close"));
    tr->addWidget(searchIcon);
    tr->addWidget(close);
    m_header->addWidget(titleRow);
    auto *searchRow = new QWidget;
    auto *sr = new QHBoxLayout(searchRow);
    sr->setContentsMargins(WalletStyle::Wallets::kListSearchMargins);
    AppSearchLook searchLook;
    searchLook.fill = &MobileTone::fill;
    searchLook.focusBorder = &MobileTone::accent;
    searchLook.icon = &MobileTone::hint;
    searchLook.iconSize = WalletStyle::Wallets::kListSearchIcon;
    searchLook.fontSize = WalletStyle::Wallets::kListSearchText;
    searchLook.text = &MobileTone::text;
    searchLook.hint = &MobileTone::muted;
    auto *search = new AppSearchField(searchLook, searchRow);
    m_search = search;
    m_search->setObjectName(QStringLiteral("wallet-list-search-field"));
    search->setHint([] { return wt(u"enter_wallet_name"); });
    m_search->setFixedHeight(WalletStyle::Wallets::kListSearchHeight);
    sr->addWidget(m_search, 1);
    auto *cancel = walletPillButton(wt(u"cancel"), WalletStyle::Wallets::kListSearchCancel, searchRow);
    cancel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    sr->addWidget(cancel);
    m_header->addWidget(searchRow);
    // One fixed height for both header rows keeps the columns below from moving when search is
    // switched on or off.
    m_header->setFixedHeight(WalletStyle::Wallets::kListHeaderHeight);
    page->addWidget(m_header);

    auto *columns = new QHBoxLayout;
    columns->setSpacing(0);
    auto *railHost = new QWidget(this);
    railHost->setFixedWidth(WalletStyle::Wallets::kRailWidth);
    railHost->setAutoFillBackground(true);
    QPalette rp = railHost->palette();
    rp.setColor(QPalette::Window, MobileTone::color(&MobileTone::fill));
    railHost->setPalette(rp);
    m_rail = new QVBoxLayout(railHost);
    m_rail->setContentsMargins(WalletStyle::Wallets::kRailMargins);
    m_rail->setSpacing(WalletStyle::Wallets::kRailSpacing);
    columns->addWidget(railHost);
    auto *right = new QVBoxLayout;
    right->setContentsMargins(WalletStyle::Wallets::kListMargins);
    auto *nameRow = new QHBoxLayout;
    m_chainName = plainLabel(QString(), WalletStyle::Wallets::kChainName, this, false);
    m_chainName->setObjectName(QStringLiteral("wallet-list-chain-name"));
    nameRow->addWidget(m_chainName, 1);
    auto *add = iconButton(QStringLiteral("add_circle_outline"), WalletStyle::Wallets::kListAddIcon, MobileTone::color(&MobileTone::accentText), this);
    add->setObjectName(QStringLiteral("wallet-list-add"));
    nameRow->addWidget(add);
    right->addLayout(nameRow);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *listHost = new QWidget;
    m_list = new QVBoxLayout(listHost);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(WalletStyle::Wallets::kListSpacing);
    m_list->addStretch(1);
    scroll->setWidget(listHost);
    right->addWidget(scroll, 1);
    columns->addLayout(right, 1);
    page->addLayout(columns, 1);

    connect(searchIcon, &QAbstractButton::clicked, this, [this] { setSearchMode(true); });
    connect(cancel, &QAbstractButton::clicked, this, [this] { setSearchMode(false); });
    connect(close, &QAbstractButton::clicked, this, [this] { closeWalletRoute(this); });
    connect(m_search, &QLineEdit::textChanged, this, &ChainWalletSelectionDialog::updateFilteredWallets);
    connect(add, &QAbstractButton::clicked, this, [this] {
        // The coroutine lambda has no captures and takes a QPointer as a parameter, which is kept
        // in the coroutine frame. Captures would vanish with the temporary lambda at the first
        // suspension.
        [](QPointer<ChainWalletSelectionDialog> self) -> QCoro::Task<void> {
            if (self)
                co_await self->handleAddWallet(self->m_selected);
        }(this);
    });
    // Comes last because it fills the rail, the list, the search field and the chain name, which
    // must all exist by then.
    loadData();
}

// Gives the chain to open with, or -1 when there is none at all. Both id and type must match the
// current account, because the same id could occur under another type. With chains 1/evm and
// 56/evm and a current account on 56/evm the result is 1; without a current account, or with one
// on an unlisted chain, it is 0.
int ChainWalletSelectionDialog::initialChainIndex(const QList<NetworkData> &chains,
                                                  const std::optional<AccountAddressData> &current)
{
    if (chains.isEmpty())
        return -1;
    if (current && !current->chainid.isEmpty() && !current->chainType.isEmpty()) {
        for (int i = 0; i < chains.size(); ++i)
            if (chains[i].chainid == current->chainid && chains[i].chainType == current->chainType)
                return i;
    }
    return 0;
}

// Gives one entry per account, in the order of the accounts. Balances are matched by address
// alone, so they must all belong to the chain of these accounts. The first match wins, the
// comparison is case-sensitive, and an account without a match keeps the default text.
QList<AccountAddressWithBalance> ChainWalletSelectionDialog::mergeAccountWithBalance(
    const QList<AccountAddressData> &accounts, const QList<AddressBalanceData> &balances)
{
    QList<AccountAddressWithBalance> out;
    for (const AccountAddressData &account : accounts) {
        AccountAddressWithBalance entry{account, QStringLiteral("0 ETH")};
        for (const AddressBalanceData &b : balances) {
            if (b.accountAddress == account.address) {
                entry.balanceText = formatBalanceFinal(b.balance, 2) + u' ' + b.symbol;
                break;
            }
        }
        out.append(entry);
    }
    return out;
}

// Case-insensitive substring search over name and address. The query is trimmed, so " 0xAB " finds
// an address starting with "0xab12", and a query of spaces returns the whole list.
QList<AccountAddressWithBalance> ChainWalletSelectionDialog::filter(const QList<AccountAddressWithBalance> &all,
                                                                    const QString &query)
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return all;
    QList<AccountAddressWithBalance> out;
    for (const AccountAddressWithBalance &e : all)
        if (e.account.name.toLower().contains(q) || e.account.address.toLower().contains(q))
            out.append(e);
    return out;
}

// Shortens to 6 + 3 + 7 = 16 characters, which is why the limit is 16: a 42-character address
// becomes 16 long, and one of 16 or fewer is left whole, since cutting it would save nothing.
QString ChainWalletSelectionDialog::shortAddress(const QString &address)
{
    return address.size() > 16 ? address.left(6) + QStringLiteral("...") + address.right(7) : address;
}

// Reads the current account and the chains, then opens the starting chain. Without a data service
// the sheet stays as the constructor built it.
void ChainWalletSelectionDialog::loadData()
{
    DataService *data = m_host ? m_host->data() : nullptr;
    if (!data)
        return;
    m_current = data->currentAccount();
    m_chains = NetworkBook(*data).withAccounts();
    rebuildRail();
    const int initial = initialChainIndex(m_chains, m_current);
    // No chain to open: the rail holds just its add tile and the list is drawn once to show the
    // empty notice.
    if (initial < 0) {
        rebuildList();
        return;
    }
    selectChain(m_chains[initial]);
}

// Switches the whole sheet to one chain: search text, heading, wallets, rail highlight and list.
// The stored balances are drawn first, and refreshBalances() may redraw them later.
void ChainWalletSelectionDialog::selectChain(const NetworkData &chain)
{
    m_selected = chain;
    m_shown.clear();
    {
        // m_all still holds the previous chain's wallets here. Without the blocker, clearing the
        // text would emit textChanged, and updateFilteredWallets() would draw those wallets again
        // before the new ones are loaded.
        const QSignalBlocker block(m_search);
        m_search->clear();
    }
    m_chainName->setText(chain.name);
    DataService *data = m_host ? m_host->data() : nullptr;
    if (data) {
        const AccountBook book(*data);
        const QList<AccountAddressData> accounts = book.accountsOn(chain.chainType, chain.chainid);
        if (!accounts.isEmpty()) {
            QStringList addresses;
            for (const AccountAddressData &a : accounts)
                addresses.append(a.address);
            m_all = mergeAccountWithBalance(accounts, book.coinBalances(chain.chainType, chain.chainid, addresses));
            m_shown = m_all;
            // Starts with the first wallet; the loop below replaces it with the current account if
            // its address is on this chain too.
            m_preselected = m_all.first().account;
            if (m_current && !m_current->address.isEmpty())
                for (const AccountAddressWithBalance &e : m_all)
                    if (e.account.address == m_current->address) {
                        m_preselected = e.account;
                        break;
                    }
        } else {
            m_all.clear();
        }
    }
    // The rail is rebuilt as well because the filled tile depends on m_selected.
    rebuildRail();
    rebuildList();
    refreshBalances();
}

// The stored balance of a wallet that is not the current one is as old as the
// last time it was; the rows show it at once and the nodes' answers after.
void ChainWalletSelectionDialog::refreshBalances()
{
    // Raised before the early return, so that switching to a chain without wallets also outdates
    // the answers still on their way.
    const quint64 round = ++m_balanceRound;
    DataService *data = m_host ? m_host->data() : nullptr;
    if (!data || !m_selected || m_all.isEmpty())
        return;
    QList<AccountAddressData> accounts;
    for (const AccountAddressWithBalance &e : std::as_const(m_all))
        accounts.append(e.account);
    // The accounts and the round are copied into the coroutine frame, so the answer is matched to
    // the request that caused it, even if the dialog has moved on to another chain.
    [](QPointer<ChainWalletSelectionDialog> self, QPointer<DataService> data, QList<AccountAddressData> accounts,
       quint64 round) -> QCoro::Task<void> {
        const int written = co_await AccountBook::refreshCoinBalances(data, accounts);
        // An answer is dropped when it is out of date: chain A starts round 1, a tap on chain B
        // starts round 2, and when A's nodes reply, 1 differs from 2 and B's list stays. A result
        // of 0 means that there is nothing new to draw.
        if (!self || !data || self->m_balanceRound != round || written == 0)
            co_return;
        QStringList addresses;
        for (const AccountAddressData &a : std::as_const(accounts))
            addresses.append(a.address);
        // These accounts came from one selectChain() call and share a chain, so the first one
        // supplies type and id for the whole query. The list is not empty, as m_all was checked
        // before the coroutine started.
        const AccountAddressData &first = accounts.first();
        self->m_all = mergeAccountWithBalance(accounts, AccountBook(*data).coinBalances(first.chainType, first.chainid,
                                                                                        addresses));
        // Filtered again with the text as it is now, so that a search typed during the wait is
        // kept.
        self->m_shown = filter(self->m_all, self->m_search->text());
        self->rebuildList();
    }(this, data, accounts, round);
}

// Entering and leaving search both start from an empty query, which brings the full list back.
void ChainWalletSelectionDialog::setSearchMode(bool on)
{
    m_searchMode = on;
    m_header->setCurrentIndex(on ? 1 : 0);
    m_search->clear();
    // Clearing a field that is already empty emits no textChanged, so the list is refreshed
    // explicitly.
    updateFilteredWallets();
    if (on)
        m_search->setFocus();
}

void ChainWalletSelectionDialog::updateFilteredWallets()
{
    m_shown = filter(m_all, m_search->text());
    rebuildList();
}

// The index refers to m_shown, the filtered list, not to m_all. The route closes with chain type,
// chain id and address in that order, and show() reads them back by position.
void ChainWalletSelectionDialog::selectWallet(int shownIndex)
{
    if (shownIndex < 0 || shownIndex >= m_shown.size())
        return;
    const AccountAddressData &a = m_shown[shownIndex].account;
    closeWalletRoute(this, QStringList{a.chainType, a.chainid, a.address});
}

// Draws one tile per chain, then a tile that adds a wallet on a network chosen from the network
// dialog.
void ChainWalletSelectionDialog::rebuildRail()
{
    clearLayout(m_rail);
    for (const NetworkData &chain : m_chains) {
        const bool selected = m_selected && m_selected->chainid == chain.chainid;
        // Only the selected chain's tile gets a fill; the others pass an empty ColorRef.
        auto *tile = pickerTap(selected ? ColorRef(&MobileTone::surface) : ColorRef(), {}, WalletStyle::Wallets::kChainTileRadius, this);
        tile->setFixedSize(WalletStyle::Wallets::kChainTile);
        tile->setObjectName(QStringLiteral("chain-tile-") + chain.chainid);
        auto *row = new QHBoxLayout(tile);
        row->setContentsMargins(WalletStyle::Wallets::kChainTilePadding);
        auto *icon = new NetworkIconView(chain.chainid, chain.chainType, QString(), chain.name, WalletStyle::Wallets::kChainIcon, chain.chainLogo, tile);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(icon);
        // The click handler outlives this loop, so it holds its own copy of the chain instead of a
        // reference into m_chains.
        const NetworkData copy = chain;
        connect(tile, &QAbstractButton::clicked, this, [this, copy] { selectChain(copy); });
        m_rail->addWidget(tile, 0, Qt::AlignHCenter);
    }
    auto *add = pickerTap({}, &MobileTone::divider, WalletStyle::Wallets::kChainTileRadius, this);
    add->setObjectName(QStringLiteral("chain-tile-add"));
    add->setFixedSize(WalletStyle::Wallets::kChainTile);
    auto *row = new QHBoxLayout(add);
    row->setContentsMargins(WalletStyle::Wallets::kAddTilePadding);
    auto *plus = new AppIconView(QStringLiteral("add"), WalletStyle::Wallets::kAddTileIcon, MobileTone::color(&MobileTone::hint), add);
    plus->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(plus);
    connect(add, &QAbstractButton::clicked, this, [this] {
        [](QPointer<ChainWalletSelectionDialog> self) -> QCoro::Task<void> {
            if (!self)
                co_return;
            const std::optional<NetworkData> network = co_await SelectWalletNetworkDialog::show(self);
            // The dialog may have been closed while the network was being chosen, so it is tested
            // again before a member is called.
            if (self && network)
                co_await self->handleAddWallet(network);
        }(this);
    });
    m_rail->addWidget(add, 0, Qt::AlignHCenter);
    m_rail->addStretch(1);
}

// Recreates the cards from m_shown. The closing stretch keeps them at the top when they do not
// fill the height.
void ChainWalletSelectionDialog::rebuildList()
{
    clearLayout(m_list);
    if (m_shown.isEmpty()) {
        auto *empty = plainLabel(wt(u"no_wallets"), WalletStyle::Wallets::kListEmpty, this);
        empty->setObjectName(QStringLiteral("wallet-list-empty"));
        empty->setAlignment(Qt::AlignCenter);
        m_list->addWidget(empty);
        m_list->addStretch(1);
        return;
    }
    for (int i = 0; i < m_shown.size(); ++i) {
        const AccountAddressWithBalance &entry = m_shown[i];
        // A card is marked only on the current account's own chain. If the current account is on
        // chain 1 and chain 56 is open, no card is marked, even when the same address appears
        // there, although m_preselected is set.
        const bool selected = m_preselected && entry.account.address == m_preselected->address && m_current
                              && entry.account.chainid == m_current->chainid;
        auto *card = pickerTap(&MobileTone::page, {}, WalletStyle::Wallets::kWalletCardRadius, this);
        card->setObjectName(QStringLiteral("wallet-entry-%1").arg(i));
        card->setProperty("drawnSelected", selected);
        if (selected)
            setPickerBorder(card, &MobileTone::accentDeep, 0.5);
        auto *box = new QVBoxLayout(card);
        box->setContentsMargins(WalletStyle::Wallets::kWalletCardPadding);
        box->setSpacing(WalletStyle::Wallets::kWalletCardSpacing);
        auto *top = new QHBoxLayout;
        top->addWidget(plainLabel(entry.account.name, WalletStyle::Wallets::kWalletName, card, false), 1);
        if (!entry.account.isBackup) {
            auto *badge = walletPillButton(wt(u"backup_now_btn"), WalletStyle::Wallets::kBackupBadge, card);
            badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            badge->setObjectName(QStringLiteral("backup-badge"));
            const AccountAddressData account = entry.account;
            connect(badge, &QAbstractButton::clicked, this, [this, account] {
                // Only type 0 accounts go on to the backup guide, the same type for which
                // WalletDetailPage::rowsFor() offers a phrase row.
                if (account.type != 0)
                    return;
                pushWalletPage(this, new BackupMnemonicGuidePage(BackupFlow::backupAccount(m_host, account)));
            });
            top->addWidget(badge);
        }
        if (selected)
            top->addWidget(new AppIconView(QStringLiteral("check_circle"), WalletStyle::Wallets::kSelectedMark, MobileTone::color(&MobileTone::accentText), card));
        box->addLayout(top);
        box->addWidget(plainLabel(entry.balanceText, WalletStyle::Wallets::kWalletBalance, card, false));
        auto *addrRow = new QHBoxLayout;
        addrRow->addWidget(plainLabel(shortAddress(entry.account.address), WalletStyle::Wallets::kWalletAddress, card, false), 1);
        auto *copy = iconButton(QStringLiteral("content_copy"), WalletStyle::Wallets::kWalletCopyIcon, MobileTone::color(&MobileTone::hint), card);
        // Copied for the lambda because entry refers into m_shown, which is replaced by a later
        // filter or chain change.
        const QString address = entry.account.address;
        connect(copy, &QAbstractButton::clicked, this, [this, address] { copyAddress(this, address); });
        addrRow->addWidget(copy);
        box->addLayout(addrRow);
        // The captured position stays correct only because the cards are rebuilt whenever m_shown
        // changes.
        connect(card, &QAbstractButton::clicked, this, [this, i] { selectWallet(i); });
        m_list->addWidget(card);
    }
    m_list->addStretch(1);
}

// Asks whether to create or import and starts that flow on the given network. The add button
// passes the open chain, the rail's add tile the network just chosen; an empty optional ends it at
// once. The network is taken by value, so a change of m_selected during the wait does not alter
// it.
QCoro::Task<void> ChainWalletSelectionDialog::handleAddWallet(std::optional<NetworkData> network)
{
    if (!network)
        co_return;
    QPointer<ChainWalletSelectionDialog> self(this);
    const std::optional<WalletAddMethod> method = co_await AddWalletDialog::show(this);
    if (!method || !self)
        co_return;
    WalletFlows::startOnNetwork(this, *method == WalletAddMethod::create ? QStringLiteral("create")
                                                                          : QStringLiteral("import"),
                                *network);
}

QCoro::Task<std::optional<AccountAddressData>> ChainWalletSelectionDialog::show(QWidget *context)
{
    QPointer<WalletHost> host = WalletHost::of(context);
    if (!host)
        co_return std::nullopt;
    auto *sheet = new ChainWalletSelectionDialog(host);
    const QVariant chosen = co_await showGlassBottomSheet(context, sheet, 0.8);
    const QStringList key = chosen.toStringList();
    // A sheet closed without a choice yields an empty list, so the size check separates that from
    // a real key of three parts. The host is tested again because it may have gone while the sheet
    // was open.
    if (!host || !host->data() || key.size() != 3)
        co_return std::nullopt;
    // The sheet returns just the key, and the account is looked up again here instead of being
    // carried through the route.
    co_return AccountBook(*host->data()).account(key[0], key[1], key[2]);
}

// Lists the given wallets in the given order; each row closes the route with its index, which
// show() turns back into an account. The current wallet is recognised by its address alone.
WalletSelectionDialog::WalletSelectionDialog(std::optional<AccountAddressData> current,
                                             QList<AccountAddressData> wallets, QWidget *parent)
    : QWidget(parent), m_wallets(std::move(wallets))
{
    setObjectName(QStringLiteral("wallet-selection"));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(WalletStyle::Wallets::kSelectionMargins);
    auto *header = new QHBoxLayout;
    header->addWidget(plainLabel(wt(u"select_wallet"), WalletStyle::Wallets::kPickerTitle, this, false), 1);
    auto *close = iconButton(QStringLiteral("close"), WalletStyle::Wallets::kHeaderIcon, MobileTone::color(&MobileTone::text), this);
    connect(close, &QAbstractButton::clicked, this, [this] { closeWalletRoute(this); });
    header->addWidget(close);
    box->addLayout(header);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *listHost = new QWidget;
    auto *list = new QVBoxLayout(listHost);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(WalletStyle::Wallets::kSelectionSpacing);
    for (int i = 0; i < m_wallets.size(); ++i) {
        const AccountAddressData &w = m_wallets[i];
        auto *row = pickerTap(&MobileTone::page, {}, WalletStyle::Wallets::kWalletCardRadius, listHost);
        row->setObjectName(QStringLiteral("wallet-row-%1").arg(i));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(WalletStyle::Wallets::kSelectionRowPadding);
        auto *texts = new QVBoxLayout;
        auto *top = new QHBoxLayout;
        top->addWidget(plainLabel(w.name, WalletStyle::Wallets::kWalletName, row, false));
        if (current && current->address == w.address) {
            auto *chip = walletPillButton(wt(u"current_wallet"), WalletStyle::Wallets::kCurrentChip, row);
            chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            // The chip is a button used as a label; letting the mouse through makes a press on it
            // select the row.
            chip->setAttribute(Qt::WA_TransparentForMouseEvents);
            chip->setObjectName(QStringLiteral("current-chip"));
            top->addWidget(chip);
        }
        top->addStretch(1);
        texts->addLayout(top);
        texts->addWidget(plainLabel(shortAddress(w.address), WalletStyle::Wallets::kWalletAddress, row, false));
        line->addLayout(texts, 1);
        auto *copy = iconButton(QStringLiteral("content_copy"), WalletStyle::Wallets::kSelectionCopyIcon, MobileTone::color(&MobileTone::hint), row);
        const QString address = w.address;
        connect(copy, &QAbstractButton::clicked, this, [this, address] { copyAddress(this, address); });
        line->addWidget(copy);
        connect(row, &QAbstractButton::clicked, this, [this, i] { closeWalletRoute(this, i); });
        list->addWidget(row);
    }
    list->addStretch(1);
    scroll->setWidget(listHost);
    box->addWidget(scroll, 1);
    // The minimum equals the maximum height that show() sets for the sheet, so the number of
    // wallets does not change the size; a long list scrolls inside.
    setMinimumHeight(WalletStyle::Wallets::kSelectionHeight);
}

// The same scheme with longer ends: 9 + 3 + 8 = 20 characters, so anything up to 20 is shown
// whole.
QString WalletSelectionDialog::shortAddress(const QString &address)
{
    return address.size() > 20 ? address.left(9) + QStringLiteral("...") + address.right(8) : address;
}

QCoro::Task<std::optional<AccountAddressData>>
WalletSelectionDialog::show(QWidget *context, std::optional<AccountAddressData> current, QList<AccountAddressData> wallets)
{
    // The returned index is resolved against this list, which has the same order as the one given
    // to the dialog.
    const QList<AccountAddressData> copy = wallets;
    WalletSheetOptions options;
    options.background = MobileTone::surface();
    options.maxHeight = WalletStyle::Wallets::kSelectionHeight;
    const QVariant chosen = co_await showWalletBottomSheet(context, new WalletSelectionDialog(current, wallets), options);
    // The type check matters because an invalid QVariant converts to 0: without it, closing the
    // sheet would select the first wallet. The range check keeps the index inside the list.
    if (chosen.typeId() != QMetaType::Int || chosen.toInt() < 0 || chosen.toInt() >= copy.size())
        co_return std::nullopt;
    co_return copy[chosen.toInt()];
}

AddWalletDialog::AddWalletDialog(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("add-wallet-dialog"));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(WalletStyle::Wallets::kAddMargins);
    box->setSpacing(WalletStyle::Wallets::kAddSpacing);
    auto *title = plainLabel(wt(u"select_add_method"), WalletStyle::Wallets::kPickerTitle, this, false);
    title->setAlignment(Qt::AlignCenter);
    box->addWidget(title);
    // Create must stay first, since select() takes card 0 for create and the other for import.
    const std::pair<WalletAddMethod, const char16_t *> options[] = {
        {WalletAddMethod::create, u"create_wallet_option"}, {WalletAddMethod::import, u"import_wallet_option"}};
    for (const auto &[method, key] : options) {
        auto *card = pickerTap(&MobileTone::surface, &MobileTone::divider, WalletStyle::Wallets::kWalletCardRadius, this);
        card->setObjectName(method == WalletAddMethod::create ? QStringLiteral("add-create")
                                                              : QStringLiteral("add-import"));
        card->setFixedHeight(WalletStyle::Wallets::kAddCardHeight);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(WalletStyle::Wallets::kAddCardPadding);
        auto *icon = new AppIconView(method == WalletAddMethod::create ? QStringLiteral("add_circle_outline")
                                                                          : QStringLiteral("download"),
                                        WalletStyle::Wallets::kAddCardIcon, MobileTone::color(&MobileTone::accentText), card);
        row->addWidget(icon);
        row->addWidget(plainLabel(wt(key), WalletStyle::Wallets::kAddCardText, card, false), 1);
        auto *tick = new AppIconView(QStringLiteral("check_circle"), WalletStyle::Wallets::kAddCardTick, MobileTone::color(&MobileTone::accentText), card);
        tick->setObjectName(QStringLiteral("tick"));
        row->addWidget(tick);
        // Called after the icon, text and tick are in place, so that presses on them count as
        // presses on the card.
        card->letChildrenClickThrough();
        const WalletAddMethod m = method;
        connect(card, &QAbstractButton::clicked, this, [this, m] { select(m); });
        m_cards.append(card);
        box->addWidget(card);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(WalletStyle::Wallets::kAddSpacing);
    auto *cancel = walletPillButton(wt(u"cancel"), WalletStyle::Wallets::kAddCancel, this);
    auto *confirm = walletPillButton(wt(u"confirm_button"), WalletStyle::Wallets::kAddConfirm, this);
    cancel->setObjectName(QStringLiteral("add-cancel"));
    confirm->setObjectName(QStringLiteral("add-confirm"));
    connect(cancel, &QAbstractButton::clicked, this, [this] { closeWalletRoute(this); });
    connect(confirm, &QAbstractButton::clicked, this, &AddWalletDialog::confirm);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(confirm, 1);
    box->addLayout(buttons);
    // Needs the cards to be in m_cards already. It gives the dialog a valid choice from the start,
    // so Confirm can be pressed straight away.
    select(WalletAddMethod::create);
}

// Records the choice and redraws both cards, so that one alone has the accent border and a visible
// tick.
void AddWalletDialog::select(WalletAddMethod method)
{
    m_selected = method;
    for (int i = 0; i < m_cards.size(); ++i) {
        // True when card and method belong together. For import, card 0 gives true == false, so
        // off, and card 1 gives false == false, so on.
        const bool on = (i == 0) == (method == WalletAddMethod::create);
        setPickerBorder(m_cards[i], on ? ColorRef(&MobileTone::accent) : ColorRef(&MobileTone::divider));
        if (auto *tick = m_cards[i]->findChild<AppIconView *>(QStringLiteral("tick")))
            tick->setVisible(on);
    }
}

void AddWalletDialog::confirm()
{
    // Sent as a plain int because show() accepts only a QVariant of that type.
    closeWalletRoute(this, int(m_selected));
}

QCoro::Task<std::optional<WalletAddMethod>> AddWalletDialog::show(QWidget *context)
{
    WalletSheetOptions options;
    options.background = MobileTone::surface();
    const QVariant chosen = co_await showWalletBottomSheet(context, new AddWalletDialog, options);
    // Closing without a choice leaves an invalid QVariant, whose toInt() is 0; without the type
    // check that would be cast to a method the user never confirmed.
    if (chosen.typeId() != QMetaType::Int)
        co_return std::nullopt;
    co_return WalletAddMethod(chosen.toInt());
}

} // namespace qv::wallet
