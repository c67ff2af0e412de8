#pragma once

// The risk warning of the address check on a wallet navigator: the wallet's
// tip dialog, with the check's one-button footer when it gives one.

#include "app/wallet/services/risk/risk_dialogs.h"

#include <QPointer>
#include <QWidget>

namespace qv::wallet {

class WalletHost;

class RiskTipPrompt : public RiskTipDialog
{
public:
    RiskTipPrompt(QWidget *context, WalletHost *host);
    QCoro::Task<bool> show(QString text, QString title, std::optional<TipFooter> footer) override;

private:
    QPointer<QWidget> m_context;
    QPointer<WalletHost> m_host;
};

} // namespace qv::wallet
