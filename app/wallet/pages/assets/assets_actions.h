#pragma once

// What the asset views (desktop dashboard, assets page) do on their buttons,
// shared by both. Pages of other wallet flows (transfer, history, wallet
// details, node choice) open through the window's WalletRoutes; DApp windows
// through WalletDappHooks, which the shell sets on each window. An unset
// route or hook makes the button do nothing.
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

// What the asset views open of other features, set on the window's context.
struct WalletDappHooks
{
    // Opens a Swap/Buy address as a DApp in a window of its own (id
    // "desktop-swap" / "desktop-buy", the chip's label as its name).
    std::function<void(QWidget *context, QString id, QString name, QString url)> openWalletDapp;
};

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
