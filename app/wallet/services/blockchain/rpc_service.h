#pragma once

// JSON-RPC 2.0 to EVM nodes: the transport interface every node connection
// implements (HTTP POST, WebSocket, the failover provider over a list of URLs).

#include "app/core/json/json.h"
#include "app/wallet/storage/keys/wallet_result.h"

#include <QByteArray>
#include <QCoroTask>

#include <chrono>
#include <optional>

namespace qv::wallet {

using Millis = std::chrono::milliseconds;

// What one node answered: the HTTP status (200 for a WebSocket reply) and the
// body, decoded when it is JSON.
struct RpcReply
{
    int status = 200;
    QByteArray raw;
    std::optional<Json> body;
};

// One way of sending JSON-RPC requests. Main thread only; the object must stay
// alive until a request's task has ended.
class RpcService
{
public:
    virtual ~RpcService() = default;
    // Sends one request object and waits at most `timeout` (none: the
    // service's default) for its reply. Fails on a timeout or a broken
    // connection; an HTTP error status is a reply, not a failure.
    virtual QCoro::Task<Result<RpcReply>> doRequest(Json request, std::optional<Millis> timeout) = 0;
};

} // namespace qv::wallet
