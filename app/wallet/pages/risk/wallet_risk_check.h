#pragma once

// The risk check of the wallet screens: before a send to an address and
// before a DApp address opens. A wallet address ("0x", 42 characters) may
// show the risk warning dialog; any other text is a DApp address and may
// show the DApp check sheet. True when the caller may go on.
//
// The dialogs open on the wallet navigator of `context` (any widget inside
// the wallet app), else on the window's of `host`.

#include <QCoroTask>
#include <QString>

class QWidget;

namespace qv::wallet {

class WalletHost;

QCoro::Task<bool> checkWalletAddressRisk(QWidget *context, WalletHost *host, QString input);

} // namespace qv::wallet
