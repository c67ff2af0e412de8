#pragma once

// The ways from one flow of the wallet screens into another (assets ->
// transfer, history -> transfer, network list -> custom network, ...): one
// table per window, held by the window's WalletHost. The standard table
// (standardWalletRoutes) is filled in one place, app/wallet/pages/host, the
// only folder that sees every flow; the flows themselves only call through
// it, so no flow folder includes another it could be reached from. An unset
// entry does nothing (a null result). Tests and screenshots replace entries
// on their host.
//
// Main thread.

#include "app/wallet/storage/db/wallet_rows.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <QCoroTask>

#include <functional>
#include <optional>

class QWidget;

namespace qv::wallet {

class WalletHost;

struct WalletRoutes
{
    // The name of the home route of the wallet navigator.
    static constexpr const char *kHomeMain = "/home_main";

    // The home pages: the desktop dashboard (a wallet exists), the desktop
    // onboarding (none yet) and the phone-style assets page.
    std::function<QWidget *(WalletHost &host)> assetsDashboard;
    std::function<QWidget *(WalletHost &host)> onboarding;
    std::function<QWidget *(WalletHost &host)> assetsPage;

    // The transfer page for `asset` with the asset list and a recipient (may
    // be empty); completes with true after a send, else a null value.
    std::function<QCoro::Task<QVariant>(QWidget *context, QList<AddressBalanceData> assets, AddressBalanceData asset,
                                        QString to)>
        openTransfer;
    // The transaction history of one asset, or of the account (none).
    std::function<void(QWidget *context, std::optional<AddressBalanceData> asset)> openHistory;
    // The token picker over `tokens`; none when closed.
    std::function<QCoro::Task<std::optional<AddressBalanceData>>(QWidget *context, QList<AddressBalanceData> tokens)>
        selectToken;
    // The token manager of an account; completes when it is closed.
    std::function<QCoro::Task<void>(QWidget *context, AccountAddressData account)> openTokenManager;
    // The receive page of an account and its network.
    std::function<void(QWidget *context, AccountAddressData account, NetworkData network)> openReceive;

    // The wallet details of `account`; completes when the page is shown.
    std::function<QCoro::Task<void>(QWidget *context, AccountAddressData account)> openWalletDetail;
    // The node page of a chain; completes when the page is shown.
    std::function<QCoro::Task<void>(QWidget *context, QString chainId, QString chainType)> openNodePage;
    // The custom network page for a new network; true when one was added.
    std::function<QCoro::Task<bool>(QWidget *context)> addCustomNetwork;

    // Reads one QR code; none when the user went back or nothing was read.
    // Unset: the user picks a picture file (QrScanner).
    std::function<QCoro::Task<std::optional<QString>>(QWidget *context)> scanQrCode;
    // The risk check before a send to an address or a DApp opens; true to go on.
    std::function<QCoro::Task<bool>(QWidget *context, WalletHost *host, QString input)> checkAddressRisk;
};

// The table of `host`, else of the wallet host of `context` (its wallet app
// or window); an unset table when there is none.
const WalletRoutes &walletRoutes(const QWidget *context, const WalletHost *host = nullptr);

// Every entry pointed at the page that serves it (app/wallet/pages/host).
WalletRoutes standardWalletRoutes();

} // namespace qv::wallet
