#pragma once

// Entry points of the wallet management screens for other wallet pages (the
// assets page, the dashboard, the transfer page, the network list). A narrow
// header: no camera, big-number or JSON headers behind it.

#include "app/wallet/storage/db/wallet_rows.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace qv::wallet {

class WalletHost;

// The details page of `account` (pushed on the navigator of `context`).
void showWalletDetailPage(QWidget *context, WalletHost *host, const AccountAddressData &account);
// The node page of one network.
void showNodePage(QWidget *context, WalletHost *host, const QString &chainId, const QString &chainType = QStringLiteral("evm"));
// The QR scanner; the scanned text, or none when the user went back.
QCoro::Task<std::optional<QString>> scanQrCode(QWidget *context);
// The custom network page; true when a network was saved or deleted.
QCoro::Task<bool> showCustomNetworkPage(QWidget *context, WalletHost *host, std::optional<NetworkData> info = std::nullopt,
                                        bool isEdit = false);
// The risk check before a send to an address or a DApp opens (see
// manage/risk/wallet_risk_check.h).
QCoro::Task<bool> checkWalletAddressRisk(QWidget *context, WalletHost *host, QString input);

// Installs the hooks other wallet screens call into these (the network
// list's custom network page). The wallet host calls it once.
void installWalletManageHooks();

} // namespace qv::wallet
