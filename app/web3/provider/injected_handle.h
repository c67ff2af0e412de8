#pragma once

// The host side of the injected provider's handler "_qvlifewallethandle_":
// decodes a page request, routes it by network and name to the wallet side,
// and answers the page by evaluating window.<network>.sendResponse(...) or
// window.<network>.sendError(...). Only the network "ethereum" is served.
//
// Main thread.

#include "app/web3/browser/web_view_tab_data.h"
#include "app/web3/provider/provider_requests.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>

namespace qv::web3 {

// Who asks: the page's origin as the web engine reports it and the tab's record.
struct PageRequester
{
    QString origin; // scheme://host[:port]; "null" for pages without one
    WebViewTabData tab;
};

// The wallet side of the provider (EvmAddressWallet). Refusals throw
// ProviderRPCError; other failures ProviderFailure.
class EvmWalletPort
{
public:
    virtual ~EvmWalletPort() = default;
    // The current address in lower case; asks the page's origin for its
    // approval once (no requester: no question).
    virtual QCoro::Task<QStringList> requestAccounts(std::optional<PageRequester> requester) = 0;
    virtual QCoro::Task<QString> signTransaction(Json params, PageRequester requester) = 0;
    virtual QCoro::Task<QString> signMessage(EthSignMessage request, PageRequester requester) = 0;
    virtual QCoro::Task<QString> signEthMessage(EthSignMessage request, PageRequester requester) = 0;
    virtual QCoro::Task<QString> ecRecover(EthEcRecover request) = 0;
    virtual QCoro::Task<bool> addEthereumChain(EthAddEthereumChain request, PageRequester requester) = 0;
    virtual QCoro::Task<bool> switchEthereumChain(QString chainId) = 0;
    // "0x" + lower-case hex of the current chain; "0x1" without an account.
    virtual QString chainId() const = 0;
    virtual std::optional<QString> address() const = 0;
    virtual QString rpcUrl() const = 0;
    // The current address in lower case when the requester's origin is
    // connected to it, else the empty text: what a page may be told.
    virtual QString connectedAddress(const PageRequester &requester) const = 0;
};

// The reply writers of one network, evaluating their scripts through `evaluate`.
class InjectedReplies
{
public:
    using Evaluate = std::function<void(const QString &script)>;
    InjectedReplies(QString network, Evaluate evaluate) : m_network(std::move(network)), m_evaluate(std::move(evaluate)) {}

    void sendResponse(const Json &result, qint64 id) const;
    void sendError(const QString &text, qint64 id) const;
    void sendException(const class ProviderRPCError &error, qint64 id) const;
    void sendCustomResponse(const QString &script) const;

private:
    QString m_network;
    Evaluate m_evaluate;
};

// Handles one page call of "_qvlifewallethandle_" (the JSON text of its
// argument list). Every request that has an argument is answered.
QCoro::Task<void> handleInjectedCall(EvmWalletPort &wallet, QString argsJson, PageRequester requester,
                                     InjectedReplies::Evaluate evaluate);

// The setConfig script pushing the wallet's chain, RPC URL and address into the page.
QString setConfigScript(const QString &chainId, const QString &rpcUrl, const QString &address);

} // namespace qv::web3
