#pragma once

// The request layer over one RpcService: builds JSON-RPC 2.0 requests
// ("jsonrpc", "method", "params", "id" in this order, ids counted from 0 per
// object) and reads their replies. A reply with an "error" member becomes a
// failure whose text holds the node's code and message.

#include "app/wallet/services/blockchain/rpc_service.h"
#include "app/wallet/services/chain/amount.h"

#include <QString>

#include <memory>

namespace qv::wallet {

class JsonRpc
{
public:
    explicit JsonRpc(std::shared_ptr<RpcService> service) : m_service(std::move(service)) {}

    // The request object; `params` must be an array.
    [[nodiscard]] static Json buildRequest(const QString &method, const Json &params, qint64 id);
    // The "result" of a reply object, or the failure it reports.
    [[nodiscard]] static Result<Json> readReply(const RpcReply &reply);
    // "RPCError: got code <code> with msg \"<message>\"." (code left out when absent).
    [[nodiscard]] static QString errorText(const Json &error);

    // Sends `method` with `params` (an array) and returns the result member.
    // Keep this object alive until the task has ended.
    QCoro::Task<Result<Json>> call(QString method, Json params, std::optional<Millis> timeout = std::nullopt);

    // Typed readers of results: a hex quantity, an integer.
    [[nodiscard]] static std::optional<BigInt> quantity(const Json &value);

    RpcService &service() const { return *m_service; }
    const std::shared_ptr<RpcService> &servicePtr() const { return m_service; }
    qint64 nextId() const { return m_counter; }

private:
    std::shared_ptr<RpcService> m_service;
    qint64 m_counter = 0;
};

} // namespace qv::wallet
