#pragma once

// The management page of one wallet (one account row): rename, copy the
// address, export the private key, back up or export the phrase, sub-wallets,
// sync onto further EVM networks, and delete behind the wallet password.

#include "app/wallet/storage/db/wallet_rows.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace qv::wallet {

class WalletHost;

class WalletDetailPage : public QWidget
{
    Q_OBJECT
public:
    enum class Row { ExportKey, ExportPhrase, BackupPhrase, SubWallets, Sync };

    WalletDetailPage(WalletHost *host, AccountAddressData account, AddressBalanceData balance,
                     QWidget *parent = nullptr);

    // The action rows an account shows, in order.
    [[nodiscard]] static QList<Row> rowsFor(const AccountAddressData &account);
    // Pushes the page for `account` with its native-coin balance row (read
    // from the database; "0" when it has none).
    static void show(QWidget *context, WalletHost *host, const AccountAddressData &account);

    const AccountAddressData &account() const { return m_account; }

    void copyAddress();
    QCoro::Task<void> rename();
    QCoro::Task<void> exportPrivateKey();
    QCoro::Task<void> deleteWallet();
    void openRow(Row row);

private:
    QWidget *buildIdentity(QWidget *frame);
    void buildRows(QVBoxLayout &body, QWidget *frame);

    QPointer<WalletHost> m_host;
    AccountAddressData m_account;       // replaced after a rename
    const AccountAddressData m_created; // the row the page was made with
    AddressBalanceData m_balance;
    QLabel *m_name = nullptr;
};

} // namespace qv::wallet
