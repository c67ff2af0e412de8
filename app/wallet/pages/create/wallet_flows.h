#pragma once

// The ways into a new wallet, shared by the welcome page, the desktop
// onboarding, the dashboard's "add wallet" and the wallet pickers.

#include <QString>

#include <QCoroTask>

class QWidget;

namespace qv::wallet {

struct NetworkData;

namespace WalletFlows {

// The product's terms-of-service page ("wallet.terms_url").
QString termsUrl();
// Shows the terms: the host channel's openLegalUrl when it answers true,
// else the titled in-app page (openTermsPage).
void openTerms(QWidget *context);
// Pushes the titled in-app web page of the terms on the navigator of
// `context`; without a web page maker, the system browser shows them.
void openTermsPage(QWidget *context);
// The network choice, then the creation guide ("create") or the import
// method page ("import") for the chosen network, pushed on the navigator of
// `context`. Nothing when the choice is cancelled.
QCoro::Task<void> chooseNetworkAndStart(QWidget *context, QString type);
// The creation guide or the import method page for `network`.
void startOnNetwork(QWidget *context, const QString &type, const NetworkData &network);

} // namespace WalletFlows

} // namespace qv::wallet
