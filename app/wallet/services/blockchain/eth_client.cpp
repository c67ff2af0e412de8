#include "app/wallet/services/blockchain/eth_client.h"

#include "app/wallet/services/blockchain/rpc_http_service.h"
#include "app/wallet/services/blockchain/rpc_websocket_service.h"
#include "platform/log.h"

namespace qv::wallet {

JsonRpc getEthProvider(const QString &url, RpcUrlResolver resolve)
{
    // The scheme is tested on the resolved URL, since that is the address connected to and it may
    // differ in scheme from the one passed in.
    const QString target = resolve ? resolve(url) : url;
    if (isWebSocketUrl(target))
        return JsonRpc(std::shared_ptr<RpcService>(RPCWebSocketService::connect(target)));
    return JsonRpc(std::make_shared<RPCHttpService>(target));
}

// Reads leniently: a missing text field becomes an empty string and a missing or unreadable number
// becomes none, so block 0 stays distinct from an unknown block. One bad field does not discard
// the log.
ReceiptLog ReceiptLog::fromJson(const Json &json)
{
    ReceiptLog log;
    auto text = [&json](const char *key) {
        const Json *v = qv::json::find(json, {key});
        return v ? qv::json::toText(*v) : QString();
    };
    auto number = [&json](const char *key) -> std::optional<qint64> {
        const Json *v = qv::json::find(json, {key});
        if (!v)
            return std::nullopt;
        // The bound is checked before the conversion because a quantity may be as wide as 256
        // bits, while qint64 ends at 9223372036854775807.
        const auto n = JsonRpc::quantity(*v);
        if (!n || *n > std::numeric_limits<qint64>::max())
            return std::nullopt;
        return n->convert_to<qint64>();
    };
    log.address = text("address");
    log.data = text("data");
    log.transactionHash = text("transactionHash");
    log.logIndex = number("logIndex");
    log.blockNumber = number("blockNumber");
    if (const Json *removed = qv::json::find(json, {"removed"}))
        log.removed = qv::json::toBool(*removed);
    if (const Json *topics = qv::json::find(json, {"topics"}); topics && topics->is_array()) {
        // The node's order is kept, since topics are told apart by position: for a non-anonymous
        // event the first is the hash of its signature and the indexed arguments follow.
        for (const Json &t : *topics)
            log.topics.append(qv::json::toText(t));
    }
    return log;
}

EthClient EthClient::fromProvider(std::shared_ptr<RpcService> service)
{
    return EthClient(JsonRpc(std::move(service)));
}

EthClient EthClient::fromUrl(const QString &url, RpcUrlResolver resolve)
{
    return EthClient(getEthProvider(url, std::move(resolve)));
}

QCoro::Task<std::optional<BigInt>> EthClient::balance(QString address)
{
    const QString method = QStringLiteral("eth_getBalance");
    Json params = Json::array({address.toStdString(), "latest"});
    Result<Json> result = co_await m_rpc.call(method, std::move(params));
    if (!result) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("get balance failed"), result.error());
        co_return std::nullopt;
    }
    const std::optional<BigInt> wei = JsonRpc::quantity(result.value());
    // A balance of zero is a valid answer; only a reply that is no quantity gives none, so callers
    // must not treat none as an empty account.
    if (!wei)
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("get balance failed"), QStringLiteral("not a quantity"));
    co_return wei;
}

QCoro::Task<std::optional<BigInt>> EthClient::getChainid(std::optional<Millis> timeout)
{
    const QString method = QStringLiteral("eth_chainId");
    Json params = Json::array();
    Result<Json> result = co_await m_rpc.call(method, std::move(params), timeout);
    if (!result) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("get chain id failed"), result.error());
        co_return std::nullopt;
    }
    const std::optional<BigInt> id = JsonRpc::quantity(result.value());
    if (!id)
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("get chain id failed"), QStringLiteral("not a quantity"));
    co_return id;
}

QCoro::Task<std::optional<BlockData>> EthClient::getBlockInfoByHash(QString txHash)
{
    // Drops the distinction receiptByHash makes: both `none` and `noAnswer` come out as an empty
    // optional here. Use receiptByHash where "not mined" and "could not ask" lead to different
    // actions.
    ReceiptAnswer answer = co_await receiptByHash(std::move(txHash));
    co_return std::move(answer.block);
}

// A default TransactionAnswer means `noAnswer`, so a failed request, a non-object reply and a
// reply naming another hash all end that way; only a JSON null gives `none`. Hashes are compared
// without regard to case, as 0xAB and 0xab are the same bytes. A reply without a "hash" field is
// accepted.
QCoro::Task<TransactionAnswer> EthClient::transactionByHash(QString txHash)
{
    const QString method = QStringLiteral("eth_getTransactionByHash");
    Json params = Json::array({txHash.toStdString()});
    Result<Json> result = co_await m_rpc.call(method, std::move(params));
    if (!result) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("get transaction failed"), result.error());
        co_return TransactionAnswer{};
    }
    const Json &t = result.value();
    if (t.is_null())
        co_return TransactionAnswer{NodeAnswer::none, std::nullopt};
    if (!t.is_object())
        co_return TransactionAnswer{};
    // Only the transaction asked for counts.
    if (const Json *named = qv::json::find(t, {"hash"});
        named && qv::json::toText(*named).compare(txHash, Qt::CaseInsensitive) != 0)
        co_return TransactionAnswer{};
    TransactionAnswer answer{NodeAnswer::found, std::nullopt};
    // A missing, unreadable or oversized nonce leaves the answer at `found` with no nonce, so
    // callers must test the nonce separately.
    if (const Json *nonce = qv::json::find(t, {"nonce"})) {
        if (const std::optional<BigInt> n = JsonRpc::quantity(*nonce); n && *n <= std::numeric_limits<qint64>::max())
            answer.nonce = n->convert_to<qint64>();
    }
    co_return answer;
}

QCoro::Task<std::optional<BigInt>> EthClient::transactionCount(QString address, QString tag)
{
    const QString method = QStringLiteral("eth_getTransactionCount");
    Json params = Json::array({address.toStdString(), tag.toStdString()});
    Result<Json> result = co_await m_rpc.call(method, std::move(params));
    if (!result) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("get transaction count failed"), result.error());
        co_return std::nullopt;
    }
    // A reply that is no quantity gives none without a log entry. The count equals the next nonce:
    // after nonces 0 to 4 are mined, "latest" gives 5.
    co_return JsonRpc::quantity(result.value());
}

// The checks run in a fixed order: a receipt without a block is `none` even before its hash is
// compared, and any failure after that point is `noAnswer`, because the node did claim a mined
// transaction that could not be confirmed.
QCoro::Task<ReceiptAnswer> EthClient::receiptByHash(QString txHash)
{
    const QString receiptMethod = QStringLiteral("eth_getTransactionReceipt");
    Json receiptParams = Json::array({txHash.toStdString()});
    Result<Json> receipt = co_await m_rpc.call(receiptMethod, std::move(receiptParams));
    if (!receipt) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("get block info failed"), receipt.error());
        co_return ReceiptAnswer{};
    }
    const Json &r = receipt.value();
    // Null, or a receipt without a block (some nodes give one for a
    // transaction in their pool): not mined there.
    if (r.is_null())
        co_return ReceiptAnswer{NodeAnswer::none, std::nullopt};
    if (!r.is_object())
        co_return ReceiptAnswer{};
    // This points into `receipt`, which must stay alive and unchanged until the block request
    // below has copied the value.
    const Json *blockNumber = qv::json::find(r, {"blockNumber"});
    if (!blockNumber || blockNumber->is_null())
        co_return ReceiptAnswer{NodeAnswer::none, std::nullopt};
    // Only the receipt of the transaction asked for counts.
    if (const Json *named = qv::json::find(r, {"transactionHash"});
        named && qv::json::toText(*named).compare(txHash, Qt::CaseInsensitive) != 0) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("get block info failed"),
                  QStringLiteral("the receipt names another transaction: ") + qv::json::toText(*named));
        co_return ReceiptAnswer{};
    }
    const QString blockMethod = QStringLiteral("eth_getBlockByNumber");
    // The block number is passed on exactly as the node wrote it, with no round trip through a
    // number. `true` asks for full transaction objects, though only the block's number and
    // timestamp are read.
    Json blockParams = Json::array({*blockNumber, true});
    Result<Json> block = co_await m_rpc.call(blockMethod, std::move(blockParams));
    // A null reply, meaning the node has no such block, is a successful request, so it needs the
    // object test. Only a failed request has an error text to log.
    if (!block || !block->is_object()) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("get block info failed"), block ? QStringLiteral("no block") : block.error());
        co_return ReceiptAnswer{};
    }
    auto quantityOf = [](const Json &object, const char *key) -> std::optional<BigInt> {
        const Json *v = qv::json::find(object, {key});
        return v ? JsonRpc::quantity(*v) : std::nullopt;
    };
    const auto number = quantityOf(block.value(), "number");
    const auto timestamp = quantityOf(block.value(), "timestamp");
    if (!number || !timestamp || *number > std::numeric_limits<qint64>::max()
        || *timestamp > std::numeric_limits<qint64>::max()) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("get block info failed"), QStringLiteral("block without number or timestamp"));
        co_return ReceiptAnswer{};
    }
    BlockData data;
    data.number = number->convert_to<qint64>();
    data.timestamp = timestamp->convert_to<qint64>();
    // 1 means success and any other readable value means the transaction failed. Receipts from
    // before the Byzantium fork carry no status, so the field stays empty rather than claiming
    // failure.
    if (const auto status = quantityOf(r, "status"))
        data.status = *status == 1;
    // Zero also stands for a field the node left out. The fee paid for gas is the product of the
    // two: 21000 gas at 20 gwei is 420000 gwei, or 0.00042 ETH.
    data.effectiveGasPrice = quantityOf(r, "effectiveGasPrice").value_or(BigInt(0));
    data.gasUsed = quantityOf(r, "gasUsed").value_or(BigInt(0));
    if (const Json *logs = qv::json::find(r, {"logs"}); logs && logs->is_array()) {
        for (const Json &l : *logs)
            data.logs.append(ReceiptLog::fromJson(l));
    }
    qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("block number: %1, timestamp: %2").arg(data.number).arg(data.timestamp));
    co_return ReceiptAnswer{NodeAnswer::found, std::move(data)};
}

} // namespace qv::wallet
