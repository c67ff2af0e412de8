#pragma once

// How the rest of the wallet screens open the transfer page and the
// transaction history, and the ways out of them into pages other parts of
// the wallet screens build (token picker, receive page). An unset way out has
// a plain default (see each one). The address risk check and the QR scanner
// are the wallet screens' own (checkWalletAddressRisk, QRScanPage).

#include "app/wallet/storage/db/wallet_rows.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <QCoroTask>

#include <functional>
#include <optional>

class QWidget;

namespace qv::wallet {

struct WalletTransferHooks
{
    // The token picker over `tokens`; none when closed. Unset: a plain list of the assets.
    static inline std::function<QCoro::Task<std::optional<AddressBalanceData>>(QWidget *context,
                                                                               QList<AddressBalanceData> tokens)>
        selectToken;
    // The receive page of an account and its network. Unset: nothing happens.
    static inline std::function<void(QWidget *context, AccountAddressData account, NetworkData network)> openReceive;
};

namespace TransferRoutes {

// Pushes the transfer page; completes with true after a send, else a null value.
QCoro::Task<QVariant> openTransfer(QWidget *context, QList<AddressBalanceData> tokens, AddressBalanceData token,
                                   QString toAddress = {});
// Pushes the transaction history of one asset, or of the account (none).
void openHistory(QWidget *context, std::optional<AddressBalanceData> asset);

} // namespace TransferRoutes

} // namespace qv::wallet
