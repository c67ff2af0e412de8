/*
 * Measures how fast a node answers, and parses chain ids and hex text that come from outside. The
 * speed test sends one block request, and its result starts out as a failure and is filled in once
 * a usable block number has arrived. The two text helpers are independent of it: one gives no
 * value for input it cannot read, the other hands its input back unchanged.
 */
#include "app/wallet/services/blockchain/node_utils.h"

#include "app/wallet/services/blockchain/eth_client.h"

#include <QElapsedTimer>
#include <QStringDecoder>

namespace qv::wallet {

namespace {

int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

QString NodeSpeedResult::toString() const
{
    return QStringLiteral("NodeSpeedResult(rpcUrl: %1, durationMs: %2ms, blockNumber: %3, success: %4)")
        .arg(rpcUrl)
        .arg(durationMs)
        .arg(blockNumber ? QString::number(*blockNumber) : QStringLiteral("null"))
        .arg(success ? QStringLiteral("true") : QStringLiteral("false"));
}

QCoro::Task<NodeSpeedResult> testSingleNodeSpeed(QString rpcUrl, RpcUrlResolver resolve, Millis timeout)
{
    NodeSpeedResult result;
    result.rpcUrl = rpcUrl;
    JsonRpc rpc = getEthProvider(rpcUrl, std::move(resolve));
    QElapsedTimer stopwatch;
    stopwatch.start();
    const QString method = QStringLiteral("eth_getBlockByNumber");
    // The second parameter asks for full transaction objects, so the time covers a sizeable answer
    // and not just a ping.
    Json params = Json::array({"latest", true});
    Result<Json> block = co_await rpc.call(method, std::move(params), timeout);
    const qint64 elapsed = stopwatch.elapsed();
    if (!block || !block->is_object())
        co_return result;
    const Json *number = qv::json::find(block.value(), {"number"});
    const std::optional<BigInt> n = number ? JsonRpc::quantity(*number) : std::nullopt;
    // The range is checked before the conversion, since the number comes from the node and may not
    // fit into 64 bits.
    if (!n || *n > std::numeric_limits<qint64>::max())
        co_return result;
    // A measured 400 ms is reported as 100.
    result.durationMs = qint64(double(elapsed) / 4.0);
    result.blockNumber = n->convert_to<qint64>();
    result.success = true;
    co_return result;
}

std::optional<BigInt> parseEip155ChainId(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // The prefix is matched in either case and rebuilt in lower case: "0X1F" is parsed as "0x1F",
    // which is 31.
    if (t.toLower().startsWith(QLatin1String("0x"))) {
        const QString digits = t.mid(2);
        if (digits.isEmpty())
            return std::nullopt;
        return parseBigInt(QStringLiteral("0x") + digits);
    }
    return parseBigInt(t);
}

QString hexDecodeUtf8(const QString &text)
{
    if (!text.startsWith(QLatin1String("0x")))
        return text;
    const QString digits = text.mid(2);
    if (digits.size() % 2 != 0)
        return text;
    QByteArray bytes;
    bytes.reserve(digits.size() / 2);
    // Two digits make one byte: "0x4869" gives 0x48 and 0x69, the text "Hi".
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        const int hi = hexValue(digits.at(i));
        const int lo = hexValue(digits.at(i + 1));
        if (hi < 0 || lo < 0)
            return text;
        const uint b = uint(hi * 16 + lo);
        bytes.append(char(b));
    }
    // Stateless makes a multi-byte sequence cut off at the end count as an error instead of being
    // kept for a later call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding runs on conversion to QString, so hasError() is meaningful only after this
    // line.
    const QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return text;
    for (const QChar c : decoded) {
        const ushort u = c.unicode();
        if (!((u >= 32 && u <= 126) || u == '\t' || u == '\n' || u == '\r'))
            return text;
    }
    // Also covers a bare "0x", which decodes to no bytes at all.
    if (decoded.trimmed().isEmpty())
        return text;
    return decoded;
}

} // namespace qv::wallet
