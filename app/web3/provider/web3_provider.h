#pragma once

// The wallet browser's provider set: the injected Ethereum provider (the core
// script, the init script generated from the wallet's chain, RPC URL and
// address, and the handler "_qvlifewallethandle_") plus extra handlers such as
// the ad bridge.
//
// Main thread.

#include "app/web3/browser/provider_set.h"

#include <memory>
#include <vector>

namespace qv::web3 {

class EvmWalletPort;

// The init script of a page (chain id and address as the wallet has them).
QString generateWeb3WalletJS(const QString &address, const QString &chainId, const QString &rpcUrl);
// The provider core script (the packaged asset).
QString providerCoreScript();

// The handler of the wallet's requests.
class Web3Handler : public ProviderHandler
{
public:
    static constexpr const char *kHandlerName = "_qvlifewallethandle_";

    Web3Handler(EvmWalletPort &wallet, QString source) : m_wallet(wallet), m_source(std::move(source)) {}

    QString name() const override { return QString::fromLatin1(kHandlerName); }
    QString userScript() const override { return m_source; }
    void setSource(QString source) { m_source = std::move(source); }
    void javaScriptHandler(webview::WebView &view, const webview::WebHandlerCall &call,
                           const webview::WebHandlerReply &reply, const WebViewTabData &tab) override;

private:
    EvmWalletPort &m_wallet;
    QString m_source;
};

class Web3Provider : public ProviderSet
{
public:
    // `wallet` is borrowed and must outlive the set.
    explicit Web3Provider(EvmWalletPort &wallet) : m_wallet(wallet) {}

    void load(std::function<void(const QString &error)> done) override;
    QString initScript() const override { return m_initScript; }
    QList<ProviderHandler *> handlers() const override;
    void addExtraHandler(std::unique_ptr<ProviderHandler> handler) override { m_extra.push_back(std::move(handler)); }

    // The init script for the wallet's state now.
    QString web3JaveScript() const;

private:
    EvmWalletPort &m_wallet;
    QString m_coreScript;
    bool m_coreLoaded = false;
    QString m_initScript;
    std::unique_ptr<Web3Handler> m_handler;
    std::vector<std::unique_ptr<ProviderHandler>> m_extra;
};

} // namespace qv::web3
