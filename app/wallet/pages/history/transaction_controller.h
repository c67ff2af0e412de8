#pragma once

// The data of one transaction history page: the account (copied when the
// page opens), its network, and four endlessly paged lists of the account's
// stored transactions on its chain (All, Transfer, Receive, Other), pages of
// 20 newest first. Opening syncs the history from the wallet backend (chains
// of the backend's list only) and backfills token transfers of contract
// calls, then reloads the lists.
//
// A list asks for page p+1 after p pages; it ends at the first empty page
// (a short page does not end it). Main thread.

#include "app/wallet/storage/db/wallet_rows.h"

#include <QList>
#include <QObject>

#include <QCoroTask>

#include <array>
#include <functional>
#include <optional>

namespace qv::wallet {

class ContractCallTransfers;
class DataService;
class WalletBrowser;
class DoToast;
class WalletKit;

class TransactionController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;

    enum class Tab { all = 0, transfer = 1, receive = 2, other = 3 };

    struct Deps
    {
        DataService *data = nullptr;            // required
        WalletKit *kit = nullptr;               // string table (may be null)
        DoToast *toast = nullptr;               // where its notices show (may be null)
        ContractCallTransfers *transfers = nullptr; // the window's backfill (null: one per refresh)
        // The backend sync; unset: TransactionBook::fetchFromBackend.
        std::function<QCoro::Task<void>(AccountAddressData)> fetchTransactions;
        // The wallet browser for explorer pages (may be unset: the toast of a failure).
        std::function<WalletBrowser *()> browser;
    };

    // One paged list.
    struct PagedList
    {
        QList<Transaction> rows;
        int pagesLoaded = 0;
        bool ended = false;
        int requests = 0; // queries run (tests)
    };

    TransactionController(Deps deps, std::optional<AddressBalanceData> token, QObject *parent = nullptr);
    ~TransactionController() override;
    Q_DISABLE_COPY(TransactionController)

    // Copies the account, reads its network, loads the first page of every
    // list and starts the sync (not awaited).
    void onInit();

    const std::optional<AddressBalanceData> &token() const { return m_token; }
    const std::optional<AccountAddressData> &account() const { return m_account; }
    const std::optional<NetworkData> &network() const { return m_network; }
    // The network row, read when still unknown and an account exists.
    std::optional<NetworkData> networkRow();

    // The tabs shown: three with an asset, four without.
    QList<Tab> tabs() const;
    static QString tabLabel(Tab tab);
    QString pageTitle() const;

    const PagedList &list(Tab tab) const { return m_lists[int(tab)]; }
    // Loads the next page of `tab` (nothing after the end).
    void loadNextPage(Tab tab);
    // Drops the loaded pages and loads page 1 again.
    void refresh(Tab tab);

    // Sync and backfill, then reload every list when anything may have changed.
    QCoro::Task<void> refreshData();
    // Pull to refresh of one list: the sync starts, the list reloads at once.
    void pullToRefresh(Tab tab);
    // The explorer page of the account's address in the wallet browser.
    QCoro::Task<void> goDapp();
    // The explorer URL goDapp() opens; empty when there is none.
    QString explorerAddressUrl();

    // The current account's address (for classification; empty without one).
    QString currentAddress() const;

signals:
    void listChanged(qv::wallet::TransactionController::Tab tab);

private:
    QList<Transaction> queryPage(Tab tab, int page);

    Deps m_deps;
    std::optional<AddressBalanceData> m_token;
    std::optional<AccountAddressData> m_account;
    std::optional<NetworkData> m_network;
    std::array<PagedList, 4> m_lists;
};

} // namespace qv::wallet
