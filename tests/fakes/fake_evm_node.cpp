/*
 * Plays an Ethereum node by answering JSON-RPC requests from settable chain state and recording
 * what it was asked. HTTP bodies and WebSocket frames meet in dispatch(), which logs the call,
 * applies a scripted error for the path, and otherwise lets result() compute the answer. Raw
 * transactions are decoded with a small RLP reader and kept in one list, which later answers
 * lookups by hash and receipt polls. Both transports share that state, so a transaction sent over
 * one is visible over the other. Amounts are held as decimal text and turned into hex only when an
 * answer is built.
 */
#include "tests/fakes/fake_evm_node.h"

#include <QCryptographicHash>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <boost/multiprecision/cpp_int.hpp>

using boost::multiprecision::cpp_int;

namespace {

// cpp_int picks the base from the prefix, so the text must be plain decimal without leading zeros
// ("010" would be read as octal); text that is no number throws.
cpp_int fromDecimal(const QString &text)
{
    return cpp_int(text.toStdString());
}

// Gives the JSON-RPC quantity form, hex without leading zeros: "100" becomes "0x64" and "0"
// becomes "0x0".
std::string quantity(const QString &decimal)
{
    const cpp_int v = fromDecimal(decimal);
    std::stringstream s;
    s << std::hex << v;
    return "0x" + s.str();
}

// Reads the bytes as a big-endian number: 52 08 gives 82 * 256 + 8 = 21000. Empty input gives "0",
// which matters because RLP writes zero as an empty string.
QString decimalOfBytes(const QByteArray &bytes)
{
    cpp_int v = 0;
    for (const char c : bytes)
        v = v * 256 + static_cast<unsigned char>(c);
    return QString::fromStdString(v.str());
}

// Accepts hex with or without the prefix; a bare "0x" counts as zero. "0x64" gives "100".
QString decimalOfHex(const QString &hex)
{
    QString digits = hex.startsWith(QLatin1String("0x")) ? hex.mid(2) : hex;
    if (digits.isEmpty())
        return QStringLiteral("0");
    return QString::fromStdString(cpp_int("0x" + digits.toStdString()).str());
}

// Minimal RLP reader: an item is a byte string or a list of items.
struct RlpItem
{
    bool list = false;
    QByteArray bytes;
    QList<RlpItem> items;
};

// Reads a big-endian length of `lenOfLen` bytes and moves `pos` past it; on false `pos` is
// unchanged. The two bytes 01 00 give 256.
bool readLength(const QByteArray &in, qsizetype &pos, int lenOfLen, qsizetype &len)
{
    if (pos + lenOfLen > in.size())
        return false;
    len = 0;
    for (int i = 0; i < lenOfLen; ++i)
        len = len * 256 + static_cast<unsigned char>(in.at(pos + i));
    pos += lenOfLen;
    return true;
}

// Decodes the item at `pos` and leaves `pos` just behind it, calling itself for the children of a
// list. The first byte tells both the kind and how the length is stored. After false, `out` may be
// partly filled and must not be used.
bool readItem(const QByteArray &in, qsizetype &pos, RlpItem &out)
{
    if (pos >= in.size())
        return false;
    const int b = static_cast<unsigned char>(in.at(pos));
    qsizetype len = 0;
    // A byte below 0x80 is its own encoding, with no length prefix.
    if (b < 0x80) {
        out.bytes = in.mid(pos, 1);
        pos += 1;
        return true;
    }
    if (b <= 0xb7) {
        // Short strings carry their length in the first byte: 0x94 announces 0x94 - 0x80 = 20
        // bytes, the size of an address, and 0x80 is the empty string.
        len = b - 0x80;
        ++pos;
    } else if (b <= 0xbf) {
        ++pos;
        // For longer strings the first byte gives the size of the length field instead: 0xb9 means
        // two length bytes follow.
        if (!readLength(in, pos, b - 0xb7, len))
            return false;
    } else {
        out.list = true;
        ++pos;
        if (b <= 0xf7)
            len = b - 0xc0;
        else if (!readLength(in, pos, b - 0xf7, len))
            return false;
        const qsizetype end = pos + len;
        if (end > in.size())
            return false;
        // Children are read against the whole input, not against `end`, so a child may run past
        // its list; the comparison after the loop rejects that case.
        while (pos < end) {
            RlpItem child;
            if (!readItem(in, pos, child))
                return false;
            out.items.append(child);
        }
        return pos == end;
    }
    if (pos + len > in.size())
        return false;
    out.bytes = in.mid(pos, len);
    pos += len;
    return true;
}

} // namespace

// Builds a default fee history that agrees with the other defaults: 20 blocks starting at 0x51 =
// 81 end at block 100.
FakeEvmNode::FakeEvmNode(QObject *parent) : FakeHttpResponder(parent)
{
    Json baseFees = Json::array();
    Json ratios = Json::array();
    Json rewards = Json::array();
    for (int i = 0; i < 20; ++i) {
        baseFees.push_back("0x2540be400"); // 10 gwei
        ratios.push_back(0.5);
        rewards.push_back(Json::array({"0x3b9aca00", "0x77359400", "0xb2d05e00"})); // 1, 2, 3 gwei
    }
    // The base fee list has one entry more than there are blocks, because eth_feeHistory also
    // reports the fee of the block after the range.
    baseFees.push_back("0x2540be400");
    feeHistory = Json{{"oldestBlock", "0x51"}, {"baseFeePerGas", baseFees}, {"gasUsedRatio", ratios}, {"reward", rewards}};
}

FakeEvmNode::~FakeEvmNode()
{
    for (const QPointer<QWebSocket> &s : std::as_const(m_wsSockets)) {
        // The pointer is null for a socket that was already deleted after its disconnect.
        if (s)
            s->abort();
    }
}

// Port 0 lets the system pick a free port, so wsUrl() is of use only after this has returned true;
// before that it reports port 0.
bool FakeEvmNode::listenAll()
{
    if (!listen())
        return false;
    m_ws = new QWebSocketServer(QStringLiteral("fake-evm-node"), QWebSocketServer::NonSecureMode, this);
    if (!m_ws->listen(QHostAddress::LocalHost, 0))
        return false;
    connect(m_ws, &QWebSocketServer::newConnection, this, &FakeEvmNode::onWsConnection);
    return true;
}

QString FakeEvmNode::wsUrl() const
{
    return QStringLiteral("ws://127.0.0.1:%1").arg(m_ws ? m_ws->serverPort() : 0);
}

void FakeEvmNode::setRpcError(const QString &path, int code, const QString &message)
{
    m_rpcErrors.insert(path, {code, message});
}

// Hands scriptFaults() a finite list of `count` equal delays rather than a standing setting.
void FakeEvmNode::setPathDelay(const QString &path, int ms, int count)
{
    QList<Fault> faults;
    for (int i = 0; i < count; ++i)
        faults.append(Fault::delay(ms));
    scriptFaults(path, faults);
}

QList<FakeEvmNode::Call> FakeEvmNode::callsOf(const QString &method) const
{
    QList<Call> out;
    for (const Call &c : m_calls) {
        if (c.method == method)
            out.append(c);
    }
    return out;
}

// Closed sockets stay in the list, as null pointers once deleted, so the state is checked here
// instead of using the list's size.
int FakeEvmNode::wsOpenConnections() const
{
    int n = 0;
    for (const QPointer<QWebSocket> &s : m_wsSockets) {
        if (s && s->state() == QAbstractSocket::ConnectedState)
            ++n;
    }
    return n;
}

// Expects the "0x" prefix, as the first two characters are dropped unread. The hash covers all raw
// bytes, including the type byte, which is how Ethereum defines a transaction's hash.
std::optional<FakeEvmNode::SentTransaction> FakeEvmNode::decodeRaw(const QString &rawHex)
{
    const QByteArray raw = QByteArray::fromHex(rawHex.mid(2).toLatin1());
    if (raw.isEmpty())
        return std::nullopt;
    SentTransaction tx;
    tx.raw = rawHex;
    tx.hash = QStringLiteral("0x")
              + QString::fromLatin1(QCryptographicHash::hash(raw, QCryptographicHash::Keccak_256).toHex());
    qsizetype pos = 0;
    RlpItem root;
    auto field = [&root](int i) { return decimalOfBytes(root.items.at(i).bytes); };
    auto hexOf = [&root](int i) { return QStringLiteral("0x") + QString::fromLatin1(root.items.at(i).bytes.toHex()); };
    // A legacy transaction is an RLP list and starts at 0xc0 or above, so a leading 0x02 can't be
    // mistaken for one. The type byte stands outside the RLP data and is cut off before reading.
    if (static_cast<unsigned char>(raw.at(0)) == 0x02) {
        const QByteArray body = raw.mid(1);
        // The twelve items are the eight copied below, then the access list and the three
        // signature values, which are not kept.
        if (!readItem(body, pos, root) || !root.list || root.items.size() != 12)
            return std::nullopt;
        tx.type = 2;
        tx.chainId = field(0);
        tx.nonce = field(1);
        tx.maxPriorityFeePerGas = field(2);
        tx.maxFeePerGas = field(3);
        tx.gasLimit = field(4);
        tx.to = hexOf(5);
        tx.value = field(6);
        tx.data = hexOf(7);
        return tx;
    }
    if (!readItem(raw, pos, root) || !root.list || root.items.size() != 9)
        return std::nullopt;
    tx.type = 0;
    tx.nonce = field(0);
    tx.gasPrice = field(1);
    tx.gasLimit = field(2);
    // An empty recipient, as in a contract creation, comes out as "0x".
    tx.to = hexOf(3);
    tx.value = field(4);
    tx.data = hexOf(5);
    const cpp_int v = fromDecimal(field(6));
    // EIP-155 folds the chain id into v as 35 + 2 * id + parity. For id 31337 v is 62709 or 62710,
    // and the integer division gives 31337 for both. A smaller v (27 or 28) names no chain and is
    // reported as "0".
    tx.chainId = v >= 35 ? QString::fromStdString(cpp_int((v - 35) / 2).str()) : QStringLiteral("0");
    return tx;
}

FakeHttpResponder::Reply FakeEvmNode::handle(const Request &request)
{
    const std::optional<Json> body = request.json();
    if (!body || !body->is_object())
        return json(400, Json{{"error", "bad request"}});
    // The request is carried out before the answer is dropped, so a lost send still records the
    // transaction and moves the pending nonce. The counter goes down for a refused send too.
    Reply reply = json(200, dispatch(request.path, *body));
    if (loseSendAnswers > 0 && body->value("method", std::string()) == "eth_sendRawTransaction") {
        --loseSendAnswers;
        reply.drop = true;
    }
    return reply;
}

Json FakeEvmNode::dispatch(const QString &path, const Json &request)
{
    Call call;
    call.path = path;
    call.method = QString::fromStdString(request.value("method", std::string()));
    call.params = request.value("params", Json::array());
    call.id = request.value("id", Json());
    // Logged before any error is applied, so calls() also shows requests that failed.
    m_calls.append(call);
    Json reply = Json::object();
    reply["jsonrpc"] = "2.0";
    reply["id"] = call.id;
    // A scripted path error ends the request here, before result() can change any state. The path
    // "ws" works as well and covers the WebSocket.
    if (const auto it = m_rpcErrors.constFind(path); it != m_rpcErrors.constEnd()) {
        reply["error"] = Json{{"code", it->first}, {"message", it->second.toStdString()}};
        return reply;
    }
    std::optional<Json> error;
    Json value = result(call.method, call.params, error);
    if (error)
        reply["error"] = *error;
    else
        reply["result"] = value;
    return reply;
}

// Computes the answer for one method. A failure is reported by filling `error`, and the returned
// value is then ignored; a null result without `error` is a valid answer, such as for an unknown
// hash.
Json FakeEvmNode::result(const QString &method, const Json &params, std::optional<Json> &error)
{
    auto rpcError = [&error](int code, const QString &message) {
        error = Json{{"code", code}, {"message", message.toStdString()}};
        return Json();
    };
    // A parameter that is missing or not a string reads as an empty text, so the branches below
    // need no checks of their own.
    auto param = [&params](int i) -> QString {
        if (!params.is_array() || int(params.size()) <= i)
            return {};
        return params.at(i).is_string() ? QString::fromStdString(params.at(i).get<std::string>()) : QString();
    };
    if (method == u"eth_chainId")
        return quantity(chainId);
    if (method == u"eth_blockNumber")
        return quantity(blockNumber);
    if (method == u"eth_gasPrice") {
        if (gasPriceFails)
            return rpcError(-32000, QStringLiteral("gas price unavailable"));
        return quantity(gasPrice);
    }
    if (method == u"eth_feeHistory")
        return feeHistory;
    if (method == u"eth_maxPriorityFeePerGas") {
        if (priorityFee.isEmpty())
            return rpcError(-32601, QStringLiteral("the method eth_maxPriorityFeePerGas does not exist"));
        return quantity(priorityFee);
    }
    if (method == u"eth_getTransactionByHash") {
        const QString hash = param(0).toLower();
        // A null block number marks the transaction as pending. Sent transactions are shown that
        // way even after their receipt is available.
        if (const auto pooled = poolNonces.constFind(hash); pooled != poolNonces.constEnd())
            return Json{{"hash", param(0).toStdString()}, {"nonce", quantity(*pooled)}, {"blockNumber", Json()}};
        for (const SentTransaction &s : m_sent) {
            if (s.accepted && s.hash.toLower() == hash)
                return Json{{"hash", s.hash.toStdString()}, {"nonce", quantity(s.nonce)}, {"blockNumber", Json()}};
        }
        return Json();
    }
    if (method == u"eth_estimateGas") {
        if (estimateError)
            return rpcError(-32000, *estimateError);
        return quantity(gasEstimate);
    }
    if (method == u"eth_getBalance")
        return quantity(balances.value(param(0).toLower(), QStringLiteral("0")));
    // Any block tag other than "pending" gets the latest nonce. Sending moves only the pending
    // one; tests set `latestNonce` themselves.
    if (method == u"eth_getTransactionCount")
        return quantity(param(1) == u"pending" ? pendingNonce : latestNonce);
    if (method == u"eth_call") {
        const Json tx = params.is_array() && !params.empty() ? params.at(0) : Json::object();
        const QString to = QString::fromStdString(tx.value("to", std::string())).toLower();
        const QString data = QString::fromStdString(tx.value("data", std::string())).toLower();
        const QHash<QString, QString> answers = callResults.value(to);
        // The first matching prefix wins and a QHash has no fixed order, so prefixes for one
        // contract should not overlap. A key holding just the function selector matches any
        // arguments.
        for (auto it = answers.constBegin(); it != answers.constEnd(); ++it) {
            if (data.startsWith(it.key().toLower()))
                return it.value().toStdString();
        }
        return "0x"; // no code at that address
    }
    if (method == u"eth_sendRawTransaction") {
        std::optional<SentTransaction> tx = decodeRaw(param(0));
        if (!tx)
            return rpcError(-32602, QStringLiteral("invalid raw transaction"));
        if (!m_sendErrors.isEmpty()) {
            // A rejected send is still recorded with `accepted` false: tests can inspect it, while
            // lookups by hash and receipt polls pass over it.
            m_sent.append(*tx);
            return rpcError(-32000, m_sendErrors.takeFirst());
        }
        tx->accepted = !sendAnswerHash; // a node answering another hash keeps nothing
        m_sent.append(*tx);
        if (sendAnswerHash)
            return sendAnswerHash->toStdString();
        // Taken from the transaction, not counted up: nonce 4 gives 5, and sending a replacement
        // with nonce 4 leaves it at 5.
        pendingNonce = QString::fromStdString(cpp_int(fromDecimal(tx->nonce) + 1).str());
        return tx->hash.toStdString();
    }
    if (method == u"eth_getTransactionReceipt") {
        const QString hash = param(0).toLower();
        if (receipts.contains(hash))
            return receipts.value(hash);
        const SentTransaction *found = nullptr;
        for (const SentTransaction &s : m_sent) {
            if (s.accepted && s.hash.toLower() == hash)
                found = &s;
        }
        if (!found)
            return Json();
        // Only polls for an accepted transaction are counted, separately per hash. With
        // `receiptAfterPolls` at 2, polls one and two answer null and the third gets the receipt;
        // with 0 the first one does.
        const int polls = ++m_receiptPolls[hash];
        if (receiptAfterPolls < 0 || polls <= receiptAfterPolls)
            return Json();
        return Json{{"transactionHash", found->hash.toStdString()},
                    {"blockNumber", quantity(blockNumber)},
                    {"status", receiptStatus.toStdString()},
                    {"gasUsed", quantity(gasEstimate)},
                    {"effectiveGasPrice", quantity(gasPrice)},
                    {"logs", Json::array()}};
    }
    if (method == u"eth_getBlockByNumber") {
        const QString tag = param(0);
        // Tags such as "latest" stand for the current block; a hex number is echoed back, whether
        // or not that height has been reached.
        const QString number = tag.startsWith(QLatin1String("0x")) ? decimalOfHex(tag) : blockNumber;
        return Json{{"number", quantity(number)}, {"timestamp", "0x6553f100"}, {"transactions", Json::array()}};
    }
    return rpcError(-32601, QStringLiteral("the method %1 does not exist/is not available").arg(method));
}

void FakeEvmNode::onWsConnection()
{
    while (QWebSocket *socket = m_ws->nextPendingConnection()) {
        ++m_wsConnections;
        m_wsSockets.append(socket);
        // The socket would otherwise belong to the WebSocket server; now it lives until its
        // disconnect or the end of this object.
        socket->setParent(this);
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket](const QByteArray &frame) {
            ++m_wsBinaryFrames;
            onWsFrame(socket, frame);
        });
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString &frame) { onWsFrame(socket, frame.toUtf8()); });
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void FakeEvmNode::onWsFrame(QWebSocket *socket, const QByteArray &frame)
{
    const std::optional<Json> request = qv::json::parse(frame);
    if (!request || !request->is_object())
        return;
    // The request takes effect on arrival, and only its answer is held back, so state changes
    // follow arrival order even when replies are reversed.
    const QByteArray reply = QByteArray::fromStdString(qv::json::dump(dispatch(QStringLiteral("ws"), *request)));
    const QPointer<QWebSocket> guard(socket);
    if (m_wsDelayMs <= 0 && !m_wsReverse) {
        socket->sendTextMessage(QString::fromUtf8(reply));
        return;
    }
    // One timer serves the whole burst. With a delay of 50 ms, frames arriving at 0 and 30 ms are
    // both answered at 50 ms.
    m_wsBurst.append({guard, reply});
    if (m_wsBurst.size() > 1)
        return; // the first frame of the burst schedules the answers
    QTimer::singleShot(m_wsDelayMs, this, [this] {
        // The list is emptied before sending, so the next frame finds itself first again and
        // starts a timer of its own.
        QList<QPair<QPointer<QWebSocket>, QByteArray>> burst = std::exchange(m_wsBurst, {});
        if (m_wsReverse)
            std::reverse(burst.begin(), burst.end());
        for (const auto &[s, r] : burst) {
            if (s)
                s->sendTextMessage(QString::fromUtf8(r));
        }
    });
}
