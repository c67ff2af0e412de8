#pragma once

#include "app/wallet/services/blockchain/rpc_service.h"

#include <QString>

#include <memory>

namespace qv::wallet {

// JSON-RPC over one WebSocket connection: requests go out as binary frames of
// the UTF-8 JSON text, replies (text or binary frames) are matched to pending
// requests by their "id". The connection opens with the first request; once
// the server closes it or it fails, the service stays closed and further
// requests fail with "socket has beed discounected". Pending requests end by
// their own timeout. Destroying the service closes the connection.
class RPCWebSocketService : public RpcService
{
public:
    static constexpr Millis kDefaultTimeout{10000};

    // A service for `url`; no socket is opened yet.
    [[nodiscard]] static std::unique_ptr<RPCWebSocketService> connect(QString url);
    ~RPCWebSocketService() override;
    Q_DISABLE_COPY(RPCWebSocketService)

    QCoro::Task<Result<RpcReply>> doRequest(Json request, std::optional<Millis> timeout) override;

    // Writes one request frame (the connection is opened when needed); fails
    // once the service is closed.
    Status add(const Json &request);

    // Closes the connection for good.
    void close();
    bool isClosed() const;
    const QString &url() const { return m_url; }

private:
    explicit RPCWebSocketService(QString url);
    struct State;

    QString m_url;
    std::shared_ptr<State> m_state;
};

} // namespace qv::wallet
