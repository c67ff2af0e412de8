#pragma once

// The wallet pickers:
// - ChainWalletSelectionDialog: the wallet switcher (a rail of the chains
//   that have accounts, the wallets of the selected chain with their native
//   balance, search by name or address, add a wallet on a chain);
// - WalletSelectionDialog: the own wallets of a chain, the current one marked;
// - AddWalletDialog: create or import.
// None writes anything.

#include "app/wallet/storage/db/wallet_rows.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <optional>

class QLineEdit;
class QVBoxLayout;
class QLabel;
class QStackedWidget;

namespace qv::wallet {

class WalletHost;

struct AccountAddressWithBalance
{
    AccountAddressData account;
    QString balanceText; // formatted native balance, a blank and the symbol
};

enum class WalletAddMethod { create, import };

class ChainWalletSelectionDialog : public QWidget
{
    Q_OBJECT
public:
    explicit ChainWalletSelectionDialog(WalletHost *host, QWidget *parent = nullptr);

    const QList<NetworkData> &chains() const { return m_chains; }
    std::optional<NetworkData> selectedChain() const { return m_selected; }
    const QList<AccountAddressWithBalance> &shownEntries() const { return m_shown; }
    std::optional<AccountAddressData> preselected() const { return m_preselected; }
    QLineEdit *searchField() const { return m_search; }

    void selectChain(const NetworkData &chain);
    void setSearchMode(bool on);
    void updateFilteredWallets();
    void selectWallet(int shownIndex);
    QCoro::Task<void> handleAddWallet(std::optional<NetworkData> network);

    // Rules of the sheet.
    static int initialChainIndex(const QList<NetworkData> &chains, const std::optional<AccountAddressData> &current);
    static QList<AccountAddressWithBalance> mergeAccountWithBalance(const QList<AccountAddressData> &accounts,
                                                                    const QList<AddressBalanceData> &balances);
    static QList<AccountAddressWithBalance> filter(const QList<AccountAddressWithBalance> &all, const QString &query);
    // First 6 and last 7 joined by "..." when longer than 16.
    static QString shortAddress(const QString &address);

    static QCoro::Task<std::optional<AccountAddressData>> show(QWidget *context);

private:
    void loadData();
    // Asks the nodes for the shown chain's balances; the list shows them when
    // they come, unless another chain was selected (or this one reloaded) first.
    void refreshBalances();
    void rebuildRail();
    void rebuildList();

    QPointer<WalletHost> m_host;
    std::optional<AccountAddressData> m_current;
    QList<NetworkData> m_chains;
    std::optional<NetworkData> m_selected;
    QList<AccountAddressWithBalance> m_all;
    QList<AccountAddressWithBalance> m_shown;
    std::optional<AccountAddressData> m_preselected;
    bool m_searchMode = false;
    quint64 m_balanceRound = 0;
    QLineEdit *m_search;
    QStackedWidget *m_header;
    QVBoxLayout *m_rail;
    QVBoxLayout *m_list;
    QLabel *m_chainName;
};

class WalletSelectionDialog : public QWidget
{
    Q_OBJECT
public:
    WalletSelectionDialog(std::optional<AccountAddressData> current, QList<AccountAddressData> wallets,
                          QWidget *parent = nullptr);

    // First 9 and last 8 joined by "..." when longer than 20.
    static QString shortAddress(const QString &address);
    static QCoro::Task<std::optional<AccountAddressData>> show(QWidget *context,
                                                               std::optional<AccountAddressData> current,
                                                               QList<AccountAddressData> wallets);
    QSize sizeHint() const override { return {375, 400}; }

private:
    QList<AccountAddressData> m_wallets;
};

class AddWalletDialog : public QWidget
{
    Q_OBJECT
public:
    explicit AddWalletDialog(QWidget *parent = nullptr);

    WalletAddMethod selected() const { return m_selected; }
    void select(WalletAddMethod method);
    void confirm();

    static QCoro::Task<std::optional<WalletAddMethod>> show(QWidget *context);

private:
    WalletAddMethod m_selected = WalletAddMethod::create;
    QList<QWidget *> m_cards;
};

} // namespace qv::wallet
