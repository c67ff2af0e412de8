/*
 * Feeds the history page from stored transactions and brings the store up to date in the
 * background. Each tab has its own PagedList, filled page by page through queryPage, and
 * listChanged tells the view which tab to redraw. onInit must run first, as it sets the account
 * and network the queries use; it shows stored rows at once and then starts refreshData, which
 * reloads all tabs if new data may have come in. An optional token narrows the queries and drops
 * the last tab.
 */
#include "app/wallet/pages/history/transaction_controller.h"

#include "app/core/l10n/app_strings.h"
#include "app/wallet/pages/widgets/wallet_text.h"
#include "app/wallet/services/browser/explorer_links.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/data/wallet_books.h"
#include "app/wallet/services/history/contract_call_transfers.h"
#include "app/wallet/services/history/transaction_book.h"
#include "app/wallet/pages/base/do_toast.h"
#include "app/wallet/services/utils/wallet_kit.h"

#include <QPointer>

namespace qv::wallet {

TransactionController::TransactionController(Deps deps, std::optional<AddressBalanceData> token, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_token(std::move(token))
{
}

TransactionController::~TransactionController() = default;

// The order matters: the network is looked up from the account, and the tab queries need the
// account too.
void TransactionController::onInit()
{
    if (m_deps.data)
        m_account = m_deps.data->currentAccount();
    if (m_account && m_deps.data)
        m_network = NetworkBook(*m_deps.data).network(m_account->chainType, m_account->chainid);
    for (Tab tab : {Tab::other, Tab::receive, Tab::transfer, Tab::all})
        refresh(tab);
    [](QPointer<TransactionController> self) -> QCoro::Task<void> {
        if (self)
            co_await self->refreshData();
    }(this);
}

// Looks the network up again if onInit found none, and keeps the result once there is one.
std::optional<NetworkData> TransactionController::networkRow()
{
    if (!m_network && m_account && m_deps.data)
        m_network = NetworkBook(*m_deps.data).network(m_account->chainType, m_account->chainid);
    return m_network;
}

QList<TransactionController::Tab> TransactionController::tabs() const
{
    if (m_token)
        return {Tab::all, Tab::transfer, Tab::receive};
    return {Tab::all, Tab::transfer, Tab::receive, Tab::other};
}

QString TransactionController::tabLabel(Tab tab)
{
    switch (tab) {
    case Tab::all:
        return wt(u"all");
    case Tab::transfer:
        return wt(u"transfer");
    case Tab::receive:
        return wt(u"receive");
    case Tab::other:
        return AppStrings::s(QStringLiteral("walletTransfer.otherTab"));
    }
    return QString();
}

QString TransactionController::pageTitle() const
{
    return m_token ? m_token->symbol : wt(u"transaction_history");
}

// Asks the data service each time, whereas m_account keeps the account that was current at onInit;
// the two can differ after a switch.
QString TransactionController::currentAddress() const
{
    if (m_deps.data && m_deps.data->currentAccount())
        return m_deps.data->currentAccount()->address;
    return QString();
}

QList<Transaction> TransactionController::queryPage(Tab tab, int page)
{
    if (!m_deps.data)
        return {};
    const QString symbol = m_token ? m_token->symbol : QString();
    // No token counts as native, with an empty symbol.
    const bool isNative = !m_token || m_token->tokenAddress == u"native";
    // Pages count from 1: page 1 starts at offset 0, page 3 at twice kPageSize. Widening before
    // the multiplication keeps a large page number from overflowing int.
    const qint64 offset = qint64(page - 1) * kPageSize;
    // int(tab) is the index, so these entries must stand in the order of the Tab values.
    static constexpr TransactionBook::Kind kinds[] = {TransactionBook::Kind::all, TransactionBook::Kind::sent,
                                                      TransactionBook::Kind::received, TransactionBook::Kind::other};
    return TransactionBook(*m_deps.data)
        .page(kinds[int(tab)], m_account.value_or(AccountAddressData{}), symbol, isNative, kPageSize, offset);
}

// Only an empty page marks the end. With two pages of rows, the third call finds nothing, sets
// `ended` and still emits; later calls return at once without a query or a signal.
void TransactionController::loadNextPage(Tab tab)
{
    PagedList &list = m_lists[int(tab)];
    if (list.ended)
        return;
    ++list.requests;
    const QList<Transaction> page = queryPage(tab, list.pagesLoaded + 1);
    if (page.isEmpty()) {
        list.ended = true;
    } else {
        list.rows += page;
        ++list.pagesLoaded;
    }
    emit listChanged(tab);
}

// Starts the tab over with its first page, so further pages already loaded are dropped. `ended`
// must be cleared before loading, or loadNextPage would return at once.
void TransactionController::refresh(Tab tab)
{
    PagedList &list = m_lists[int(tab)];
    list.rows.clear();
    list.pagesLoaded = 0;
    list.ended = false;
    loadNextPage(tab);
}

QCoro::Task<void> TransactionController::refreshData()
{
    QPointer<TransactionController> self(this);
    bool fetched = false;
    // A network without a source value counts as source 0. With any other source, or no network
    // row, the fetch is skipped and only the backfill below can bring rows.
    if (m_network && m_network->source.value_or(0) == 0 && m_account) {
        if (m_deps.fetchTransactions)
            co_await m_deps.fetchTransactions(*m_account);
        else if (m_deps.data)
            co_await TransactionBook(*m_deps.data).fetchFromBackend(*m_account);
        // The controller may be deleted during a wait, so each one is followed by this check
        // before members are used again.
        if (!self)
            co_return;
        fetched = true;
    }
    bool backfilled = false;
    if (m_account && m_deps.transfers) {
        backfilled = co_await m_deps.transfers->backfill(*m_account);
        if (!self)
            co_return;
    } else if (m_account && m_deps.data) {
        // No backfill of the window's: one of this refresh's own.
        EventBus *bus = m_deps.kit ? &m_deps.kit->eventBus() : nullptr;
        backfilled = co_await TransactionBook(*m_deps.data).backfillContractCalls(*m_account, bus);
        if (!self)
            co_return;
    }
    // `fetched` means the fetch ran, not that it found rows, so the tabs reload after each one. If
    // neither step did anything, the lists keep their loaded pages.
    if (backfilled || fetched) {
        for (Tab tab : {Tab::all, Tab::transfer, Tab::receive, Tab::other})
            refresh(tab);
    }
}

void TransactionController::pullToRefresh(Tab tab)
{
    [](QPointer<TransactionController> self) -> QCoro::Task<void> {
        if (self)
            co_await self->refreshData();
    }(this);
    // Shows the stored rows of this tab without waiting for the refresh, which reloads all tabs
    // itself when it has something.
    refresh(tab);
}

QString TransactionController::explorerAddressUrl()
{
    const std::optional<NetworkData> network = networkRow();
    const QString address = m_account ? m_account->address : QString();
    // Chain id and type come from the network row, each falling back to the account's when the row
    // is absent or its value is empty.
    const QString chainId = network && !network->chainid.isEmpty() ? network->chainid
                                                                      : (m_account ? m_account->chainid : QString());
    const QString chainType = network && !network->chainType.isEmpty()
                                  ? network->chainType
                                  : (m_account ? m_account->chainType : QString());
    const std::optional<ParsedExplorer> explorer =
        parseExplorerField(network ? network->browserUrl : std::nullopt, chainType, chainId);
    if (!explorer || address.isEmpty())
        return QString();
    return explorer->addressUrl(address);
}

QCoro::Task<void> TransactionController::goDapp()
{
    const QString url = explorerAddressUrl();
    WalletKit *kit = m_deps.kit;
    if (!kit)
        co_return;
    // With an empty URL no browser is asked for. openWalletExplorer still runs with a null
    // browser, and any notice it returns becomes the toast.
    WalletBrowser *browser = !url.isEmpty() && m_deps.browser ? m_deps.browser() : nullptr;
    const Notice notice = co_await openWalletExplorer(browser, url);
    if (notice && m_deps.toast)
        m_deps.toast->baseToast(noticeText(notice, kit->l10n()));
}

} // namespace qv::wallet
