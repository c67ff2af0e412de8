#pragma once

// The transaction history of one asset (coin panel, All / Transfer / Receive,
// Receive and Send buttons) or of the account (All / Transfer / Receive /
// Other): endlessly scrolling lists of the stored transactions; a row opens
// the transaction's detail.

#include "app/wallet/pages/history/transaction_controller.h"
#include "app/wallet/storage/keys/blockchain_type.h"

#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace qv::wallet {

class ConfigService;
class CopyHandler;
class WalletHost;

class TransactionHistoryPage : public QWidget
{
    Q_OBJECT
public:
    struct Deps
    {
        TransactionController::Deps controller;
        ConfigService *config = nullptr; // risk labels (may be null)
        CopyHandler *copy = nullptr;     // copies with the "copied" toast (may be null)
        // The assets the Send button offers (the assets controller's list); unset: the page's asset only.
        std::function<QList<AddressBalanceData>()> assets;
    };

    TransactionHistoryPage(Deps deps, std::optional<AddressBalanceData> asset, QWidget *parent = nullptr);
    ~TransactionHistoryPage() override;

    static Deps depsFor(WalletHost *host);

    TransactionController *controller() const { return m_controller; }
    int currentTab() const;
    void setCurrentTab(int index);
    // The rows shown by a tab (tests).
    int shownRows(TransactionController::Tab tab) const;

    void openReceive();
    void openSend();
    void showDetail(const Transaction &transaction, TransactionUIType shown);

private:
    void rebuildList(TransactionController::Tab tab);
    void maybeLoadMore(TransactionController::Tab tab);
    QWidget *buildCoinPanel(const AddressBalanceData &asset);
    QWidget *buildTabs(const QPalette &pal);
    QWidget *buildActions();
    QWidget *footer(bool empty);

    Deps m_deps;
    TransactionController *m_controller;
    std::optional<TokenData> m_tokenRow;
    QList<QWidget *> m_tabButtons;
    QStackedWidget *m_stack;
    QList<QScrollArea *> m_scrolls;
    QList<QVBoxLayout *> m_columns;
    QList<int> m_shown;
};

} // namespace qv::wallet
