#pragma once

#include "app/wallet/services/blockchain/rpc_service.h"
#include "app/wallet/services/hive/custom_rpc_model.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace qv::wallet {

class ConfigService;
class CustomRPCManager;
struct NetworkData;

// Turns a node URL as stored into the one to use ("#path" becomes relative to
// the wallet backend's base URL); empty: URLs stay as they are.
using RpcUrlResolver = std::function<QString(const QString &)>;
// The resolver of a window's configuration service (held weakly: once the
// service is gone, URLs stay as they are).
[[nodiscard]] RpcUrlResolver rpcUrlResolver(const ConfigService &config);

// True when the URL starts with "ws://" or "wss://" (case-sensitive).
[[nodiscard]] bool isWebSocketUrl(const QString &url);

// One logical JSON-RPC request spread over a network's list of node URLs:
// ordered, sticky failover (a walk starts at the URL that last answered and
// wraps around once), each try bounded by the try timeout (or the caller's
// shorter one) and the whole walk by the total budget. An answer with an HTTP
// status below 400 ends the walk, a JSON-RPC error included; 400 and above,
// time-outs, connection failures and bodies that are not JSON are skipped.
// WebSocket URLs get a connection per try, closed when the try ends.
// One object per network and operation; main thread only.
class MultiRPCProvider : public RpcService
{
public:
    static constexpr Millis kTryTimeout{10000};
    static constexpr Millis kTotalBudget{30000};

    // The network's node list before resolution: its rpc_url, then the URLs of
    // server_rpcs (ignored unless a JSON array), then `custom` in order, exact
    // duplicates dropped where they repeat.
    [[nodiscard]] static QStringList rpcList(const NetworkData &network, const QList<CustomRPCModel> &custom);
    // The provider of a network (`custom` may be null: no custom nodes).
    [[nodiscard]] static std::shared_ptr<MultiRPCProvider> fromNetwork(const NetworkData &network,
                                                                       const CustomRPCManager *custom,
                                                                       RpcUrlResolver resolve = {});
    [[nodiscard]] static std::shared_ptr<MultiRPCProvider> create(const QStringList &urls, RpcUrlResolver resolve = {});

    ~MultiRPCProvider() override;
    Q_DISABLE_COPY(MultiRPCProvider)

    QCoro::Task<Result<RpcReply>> doRequest(Json request, std::optional<Millis> timeout) override;

    const QStringList &urls() const { return m_urls; }
    int startIndex() const { return m_startIndex; }

    // Limits (tests scale them down).
    Millis tryTimeout() const { return m_tryTimeout; }
    Millis totalBudget() const { return m_totalBudget; }
    void setTimings(Millis tryTimeout, Millis totalBudget)
    {
        m_tryTimeout = tryTimeout;
        m_totalBudget = totalBudget;
    }

private:
    MultiRPCProvider(QStringList urls, RpcUrlResolver resolve);
    QCoro::Task<Result<RpcReply>> doRequestToUrl(QString url, Json request, Millis timeout);
    QString resolve(const QString &url) const { return m_resolve ? m_resolve(url) : url; }

    QStringList m_urls;
    RpcUrlResolver m_resolve;
    int m_startIndex = 0;
    Millis m_tryTimeout = kTryTimeout;
    Millis m_totalBudget = kTotalBudget;
    std::shared_ptr<QNetworkAccessManager> m_network;
};

} // namespace qv::wallet
