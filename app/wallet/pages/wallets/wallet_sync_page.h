#pragma once

// Copies an EVM wallet onto further EVM networks: the user ticks networks
// (those where the address already lives are marked and cannot be ticked)
// and "Start sync" adds the rows in the order of selection.

#include "app/wallet/storage/db/wallet_rows.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QVBoxLayout;

namespace qv::wallet {

class WalletHost;

class WalletSyncPage : public QWidget
{
    Q_OBJECT
public:
    WalletSyncPage(WalletHost *host, AccountAddressData account, QWidget *parent = nullptr);

    static void show(QWidget *context, WalletHost *host, const AccountAddressData &account);

    // The networks of `all` whose symbol, name or chain id, lower-cased,
    // contains the lower-cased (untrimmed) query; empty for an empty query.
    [[nodiscard]] static QList<NetworkData> filterNetworks(const QList<NetworkData> &all, const QString &query);

    // What the list shows: the filtered networks, or all when none matched.
    QList<NetworkData> shownNetworks() const;
    bool existsOn(const QString &chainId) const { return m_existing.value(chainId, false); }
    // The selection in the order it was made.
    QStringList selectedChainIds() const { return m_order; }
    bool headerVisible() const;
    QLineEdit *searchField() const { return m_search; }

    // A tap on a network row.
    void tapNetwork(const QString &chainId);
    QCoro::Task<bool> startSync();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadData();
    void rebuildList();

    QPointer<WalletHost> m_host;
    AccountAddressData m_account;
    QList<NetworkData> m_all;
    QList<NetworkData> m_filtered;
    QHash<QString, bool> m_existing;
    QHash<QString, NetworkData> m_selected;
    QStringList m_order;
    QWidget *m_header;
    QLineEdit *m_search;
    QWidget *m_clear;
    QWidget *m_list;
    QVBoxLayout *m_listBox;
};

} // namespace qv::wallet
