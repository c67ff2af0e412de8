#pragma once

// The wallet's home in the Assets tab while a wallet exists: a header with
// the node indicator and the wallet buttons, an overview card (account,
// total value, address, actions) and a searchable token table. From 960
// pixels of width the two panes stand side by side, else one above the other
// in a scrolling column. Everything is read from the assets controller and
// repainted when it changes; every flow opens on the wallet navigator.

#include "app/wallet/storage/db/wallet_rows.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class AppIconButton;
class QLabel;
class QLineEdit;
class QListView;
class QScrollArea;
class QStackedWidget;

namespace qv::wallet {

class AssetActionChip;
class AssetListModel;
class MyAssetsController;
class NodeDot;
class WalletHost;
class WrapRow;

class DesktopAssetsDashboard : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopAssetsDashboard(WalletHost *host, QWidget *parent = nullptr);

    // The current query (the search text, trimmed) and the rows shown.
    QString query() const { return m_query; }
    QList<AddressBalanceData> shownRows() const;
    QLineEdit *searchField() const { return m_search; }
    QListView *tableView() const { return m_table; }
    QString emptyText() const;
    bool isSideBySide() const { return m_sideBySide; }
    int tableHeight() const;
    QString totalText() const;
    NodeDot *nodeDot() const { return m_node; }
    AssetActionChip *swapChip() const { return m_swap; }
    AssetActionChip *buyChip() const { return m_buy; }
    bool actionsLoaded() const { return m_actionsLoaded; }

    // Reads the controller again (also after every change it reports).
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildOverview();
    QWidget *buildTable();
    void placePanes();
    QCoro::Task<void> loadWalletActions();
    // The header's refresh: the node tested and the balances read again.
    void retry();

    QPointer<WalletHost> m_host;
    QPointer<MyAssetsController> m_assets;
    QString m_query;
    bool m_sideBySide = true;
    // The header's refresh waits for the node test it started.
    bool m_retryAsked = false;
    bool m_actionsLoaded = false;
    NodeDot *m_node = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_overview = nullptr;
    QWidget *m_tablePane = nullptr;
    QLabel *m_name = nullptr;
    AppIconButton *m_eye = nullptr;
    QLabel *m_total = nullptr;
    QWidget *m_addressChip = nullptr;
    QLabel *m_address = nullptr;
    QLabel *m_backup = nullptr;
    WrapRow *m_chips = nullptr;
    AssetActionChip *m_swap = nullptr;
    AssetActionChip *m_buy = nullptr;
    QLineEdit *m_search = nullptr;
    QStackedWidget *m_tableStack = nullptr;
    QListView *m_table = nullptr;
    QLabel *m_empty = nullptr;
    AssetListModel *m_model = nullptr;
};

} // namespace qv::wallet
