#pragma once

#include <QByteArray>
#include <QString>

// The home pages of the development server's seeded DApps.
namespace DevDappPages {

// A first-party DApp: buttons that read the client's environment, ask for an
// authorization code and pay an order through window._quorvexNative, with
// the answers written into the page.
QByteArray firstPartyPage(const QString &name, const QString &description);

// A web3 DApp: connects to the wallet through window.ethereum, signs a
// message and typed data and sends a small transaction with ethers.js (served
// beside it as /ethers.umd.min.js), with the results in the page.
QByteArray web3Page(const QString &name, const QString &description);

// The ethers.js browser bundle that scripts/setup fetched; empty when there is none.
QByteArray ethersScript();

} // namespace DevDappPages
