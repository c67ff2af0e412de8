#pragma once

#include "app/wallet/services/blockchain/json_rpc.h"
#include "app/wallet/services/blockchain/multi_rpc_provider.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace qv::wallet {

// The request layer over one node URL without failover: "#" URLs resolved, a
// WebSocket connection (kept for every request of the layer) for "ws://" and
// "wss://", otherwise HTTP POST.
[[nodiscard]] JsonRpc getEthProvider(const QString &url, RpcUrlResolver resolve = {});

struct ReceiptLog
{
    QString address;
    QStringList topics;
    QString data;
    std::optional<qint64> logIndex;
    bool removed = false;
    QString transactionHash;
    std::optional<qint64> blockNumber;

    [[nodiscard]] static ReceiptLog fromJson(const Json &json);
};

// A mined transaction's block and receipt.
struct BlockData
{
    qint64 timestamp = 0; // seconds
    qint64 number = 0;
    std::optional<bool> status; // none: the node gave none
    BigInt effectiveGasPrice;
    BigInt gasUsed;
    QList<ReceiptLog> logs;
};

// A small reader of balances, the chain id and mined transactions. Readers
// never fail: an error is logged and gives none.
class EthClient
{
public:
    [[nodiscard]] static EthClient fromProvider(std::shared_ptr<RpcService> service);
    [[nodiscard]] static EthClient fromUrl(const QString &url, RpcUrlResolver resolve = {});

    // Wei at "latest".
    QCoro::Task<std::optional<BigInt>> balance(QString address);
    // "eth_chainId"; `timeout` bounds the request.
    QCoro::Task<std::optional<BigInt>> getChainid(std::optional<Millis> timeout = std::nullopt);
    // None for an unknown hash, a receipt without a block number, a receipt
    // that names another transaction, or any error.
    QCoro::Task<std::optional<BlockData>> getBlockInfoByHash(QString txHash);

    JsonRpc &rpc() { return m_rpc; }

private:
    explicit EthClient(JsonRpc rpc) : m_rpc(std::move(rpc)) {}
    JsonRpc m_rpc;
};

} // namespace qv::wallet
