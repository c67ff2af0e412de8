#pragma once

// The network choice for a new wallet: the shown networks (sorted by their
// sort value, highest first), filtered by name or symbol (trimmed, any
// case), reloaded on every chain-list change, with "add custom network" at
// the bottom. It fills the wallet navigator and closes with the chosen row.

#include "app/wallet/services/events/event_manager.h"
#include "app/wallet/storage/db/wallet_rows.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class QLineEdit;
class QVBoxLayout;
class QAbstractButton;

namespace qv::wallet {

class WalletHost;

class SelectWalletNetworkDialog : public QWidget
{
    Q_OBJECT
public:
    explicit SelectWalletNetworkDialog(WalletHost *host, QWidget *parent = nullptr);

    // The rows shown, in order.
    const QList<NetworkData> &shownNetworks() const { return m_shown; }
    const QList<NetworkData> &allNetworks() const { return m_all; }
    QLineEdit *searchField() const { return m_search; }
    QAbstractButton *clearButton() const { return m_clear; }

    void loadData();
    void onSearchChanged();
    void selectNetwork(int shownIndex);

    // The rows of `all` whose name or symbol contains `query` (trimmed, any case).
    static QList<NetworkData> filter(const QList<NetworkData> &all, const QString &query);

    // Opens the dialog; the chosen network or none.
    static QCoro::Task<std::optional<NetworkData>> show(QWidget *context);

private:
    void rebuildList();

    QPointer<WalletHost> m_host;
    EventManager m_events;
    QList<NetworkData> m_all;
    QList<NetworkData> m_shown;
    QLineEdit *m_search;
    QAbstractButton *m_clear;
    QVBoxLayout *m_list;
};

} // namespace qv::wallet
