#pragma once

#include "app/wallet/services/blockchain/rpc_service.h"

#include <QString>

#include <memory>

class QNetworkAccessManager;

namespace qv::wallet {

// One POST of a JSON-RPC body to `url` ("Content-Type: application/json"),
// bounded as a whole (response included) by `timeout`. Any HTTP status is a
// reply; a timeout or a transport error is a failure. The task keeps `network`
// alive until it ends.
QCoro::Task<Result<RpcReply>> postJsonRpc(std::shared_ptr<QNetworkAccessManager> network, QString url,
                                          QByteArray body, Millis timeout);

// JSON-RPC over HTTP POST to one URL with its own HTTP client.
class RPCHttpService : public RpcService
{
public:
    static constexpr Millis kDefaultTimeout{30000};

    explicit RPCHttpService(QString url);
    ~RPCHttpService() override;

    QCoro::Task<Result<RpcReply>> doRequest(Json request, std::optional<Millis> timeout) override;

    const QString &url() const { return m_url; }

private:
    QString m_url;
    std::shared_ptr<QNetworkAccessManager> m_network;
};

} // namespace qv::wallet
