#pragma once

// What the asset views (desktop dashboard, assets page) do on their buttons,
// shared by both, and the ways out into pages that other parts of the wallet
// screens build (transfer, history, wallet details, node choice), and the
// way out of the wallet into DApp windows, which the shell sets on each
// window (WalletDappHooks). An unset hook makes the button do nothing.
//
// Every handler stops silently when a precondition is missing (no account,
// no network row, a dialog closed without a choice). Main thread.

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
struct WalletActionConfig;

struct WalletAssetsHooks
{
    // The transfer page for `asset` with the asset list and a recipient
    // (may be empty); completes with the page's result (non-null after a send).
    static inline std::function<QCoro::Task<QVariant>(QWidget *context, QList<AddressBalanceData> assets,
                                                      AddressBalanceData asset, QString to)>
        openTransfer;
    // The transaction history of one asset, or of the account (none).
    static inline std::function<void(QWidget *context, std::optional<AddressBalanceData> asset)> openHistory;
    // The wallet details of the account; completes when the page is closed.
    static inline std::function<QCoro::Task<void>(QWidget *context, AccountAddressData account,
                                                  std::optional<NetworkData> network,
                                                  std::optional<AddressBalanceData> nativeAsset)>
        openWalletDetail;
    // The node page of a chain; completes when the page is closed.
    static inline std::function<QCoro::Task<void>(QWidget *context, QString chainId, QString chainType)> openNodePage;
};

// What the asset views open of other features, set on the window's context.
struct WalletDappHooks
{
    // Opens a Swap/Buy address as a DApp in a window of its own (id
    // "desktop-swap" / "desktop-buy", the chip's label as its name).
    std::function<void(QWidget *context, QString id, QString name, QString url)> openWalletDapp;
};

// Points the unset hooks at the pages that serve them: wallet details and
// nodes (management pages), transfer and history, the camera QR scanner; and
// the transfer page's token picker and receive page at these. The wallet host
// calls it once.
void installWalletAssetsHooks();

namespace AssetsActions {

// Token picker over the assets, then the transfer page; a non-null result
// refreshes the assets.
QCoro::Task<void> send(QWidget *context, WalletHost *host, QString to = {});
// The receive page of the current account and its network.
void receive(QWidget *context, WalletHost *host);
// Create or import on the current account's network.
QCoro::Task<void> addChain(QWidget *context, WalletHost *host);
// The wallet switcher; a chosen account becomes current and everything reloads.
QCoro::Task<void> switchWallet(QWidget *context, WalletHost *host);
// The token manager; the account is re-read when it closes.
QCoro::Task<void> manageTokens(QWidget *context, WalletHost *host);
// The node page; the node is tested again when it closes.
QCoro::Task<void> nodePage(QWidget *context, WalletHost *host);
// The wallet details; the account is re-read when they close.
QCoro::Task<void> walletDetail(QWidget *context, WalletHost *host);
// The history of one asset, or of the account.
void history(QWidget *context, std::optional<AddressBalanceData> asset);
// Copies the current account's address with `toast`.
void copyAddress(WalletHost *host, const QString &toast);
// Swap/Buy of the assets page: the address in the wallet browser.
void openActionInBrowser(WalletHost *host, const WalletActionConfig &action, const QString &title);
// Swap/Buy of the dashboard: the address as a DApp window.
void openActionAsDapp(QWidget *context, const WalletActionConfig &action, const QString &id, const QString &name);

} // namespace AssetsActions

} // namespace qv::wallet
