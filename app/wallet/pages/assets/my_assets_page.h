#pragma once

// The phone-style wallet home (the "/home_main" page of DApp windows): the
// current account with its total value and actions, then the asset list
// with a search. The account header folds away when the list scrolls down
// more than 50 and comes back when the list is pulled down at its top.

#include "app/wallet/storage/db/wallet_rows.h"

#include <QHash>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

class QLabel;
class QListView;
class QStackedLayout;
class QStackedWidget;
class QVariantAnimation;

namespace qv::wallet {

class AssetActionChip;
class AssetListModel;
class MyAssetsController;
class SearchField;
class WalletHost;

class MyAssetsPage : public QWidget
{
    Q_OBJECT
public:
    explicit MyAssetsPage(WalletHost *host, QWidget *parent = nullptr);

    bool headerExpanded() const { return m_headerExpanded; }
    bool tabHeaderVisible() const { return m_tabHeaderVisible; }
    bool isSearching() const { return m_searching; }
    QString searchQuery() const { return m_query; }
    QList<AddressBalanceData> shownRows() const;
    QListView *listView() const { return m_list; }
    SearchField *searchField() const { return m_search; }
    QString emptyText() const;
    QString totalText() const;
    QColor nodeColor() const { return m_nodeColor; }
    bool nodeSpinning() const { return m_nodeSpinning; }
    QWidget *swapAction() const { return m_swapAction; }
    QWidget *buyAction() const { return m_buyAction; }

    void handleSearch();
    void closeSearch();
    // The list's scroll position changed (pixels from the top; below 0 = pulled).
    void onScroll(int position);
    void refresh();
    // True while no wallet exists: the page shows the welcome page instead.
    bool showsWelcome() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildBar();
    QWidget *buildHeader();
    QWidget *buildTabs();
    QWidget *action(const QString &icon, const QString &labelKey, std::function<void()> onTap);
    void setHeaderExpanded(bool expanded);
    void followWalletCreated();
    QHash<QString, QVariantMap> riskLabels(const QList<AddressBalanceData> &rows) const;

    QPointer<WalletHost> m_host;
    QPointer<MyAssetsController> m_assets;
    QStackedLayout *m_pages = nullptr;
    QWidget *m_content = nullptr;
    QPointer<QWidget> m_welcome;
    bool m_headerExpanded = true;
    bool m_tabHeaderVisible = true;
    bool m_searching = false;
    QString m_query;
    QColor m_nodeColor;
    bool m_nodeSpinning = true;
    QWidget *m_node = nullptr;
    QWidget *m_header = nullptr;
    QVariantAnimation *m_headerAnim = nullptr;
    QWidget *m_tabs = nullptr;
    QStackedWidget *m_tabHeader = nullptr;
    SearchField *m_search = nullptr;
    QLabel *m_name = nullptr;
    QWidget *m_eye = nullptr;
    QLabel *m_backup = nullptr;
    QLabel *m_total = nullptr;
    QWidget *m_swapAction = nullptr;
    QWidget *m_buyAction = nullptr;
    QStackedWidget *m_listStack = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_empty = nullptr;
    AssetListModel *m_model = nullptr;
};

} // namespace qv::wallet
