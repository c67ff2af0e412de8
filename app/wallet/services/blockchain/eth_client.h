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

// What a node said when asked about one transaction: it has it, it does not
// know it (its answer was null), or it gave no answer to go by (unreachable,
// timed out, an error reply, or an answer that cannot be believed).
enum class NodeAnswer { found, none, noAnswer };

struct ReceiptAnswer
{
    NodeAnswer answer = NodeAnswer::noAnswer;
    std::optional<BlockData> block; // with `found` only
};

struct TransactionAnswer
{
    NodeAnswer answer = NodeAnswer::noAnswer;
    std::optional<qint64> nonce; // with `found`, when the node gave a readable one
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
    // The same, telling "no receipt" (`none`: the node answered that it has
    // none, the transaction is not mined there) from "could not ask"
    // (`noAnswer`, which includes a receipt naming another transaction and a
    // block that could not be read).
    QCoro::Task<ReceiptAnswer> receiptByHash(QString txHash);
    // "eth_getTransactionByHash": `found` with its nonce, `none` for null.
    QCoro::Task<TransactionAnswer> transactionByHash(QString txHash);
    // "eth_getTransactionCount" of `address` at `tag` ("latest": the nonce
    // of the next transaction to be mined), or none.
    QCoro::Task<std::optional<BigInt>> transactionCount(QString address, QString tag);

    JsonRpc &rpc() { return m_rpc; }

private:
    explicit EthClient(JsonRpc rpc) : m_rpc(std::move(rpc)) {}
    JsonRpc m_rpc;
};

} // namespace qv::wallet
