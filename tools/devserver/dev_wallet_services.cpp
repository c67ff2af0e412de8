/*
 * Runs the wallet side of the development server: a wallet back end, a chain-data HTTP service and
 * a local Ethereum node as a child process. start() opens both listeners, readies the saved chain
 * state and then launches the node; without a node the services still run, and the reason is kept
 * in m_nodeProblem. DevChainData answers from the node through blocking JSON-RPC calls and offers
 * the local chain only while nodeUrl is set, which runNode() does once the node answers and
 * restartNode() undoes. When a running node ends, a timer leads to restartNode(), which brings it
 * back on the same port and state until it has ended too often.
 */
#include "tools/devserver/dev_wallet_services.h"

#include "tools/devserver/dev_ports.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

using BigInt = boost::multiprecision::cpp_int;

// One JSON-RPC call over a blocking loopback connection (the node answers in
// milliseconds; a development server may wait for it).
std::optional<Json> rpcCall(const QString &nodeUrl, const std::string &method, const Json &params)
{
    const QUrl url(nodeUrl);
    QTcpSocket socket;
    // 8545 is used when the URL names no port.
    socket.connectToHost(url.host(), quint16(url.port(8545)));
    if (!socket.waitForConnected(2000))
        return std::nullopt;
    const QByteArray body =
        QByteArray::fromStdString(Json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", method}, {"params", params}}.dump());
    // The request asks the node to close the connection after its answer, so the end of the
    // connection can end the loop below when no length is given.
    const QByteArray request = "POST / HTTP/1.1\r\nHost: " + url.host().toLatin1() +
                               "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    socket.write(request);
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    // About three seconds are allowed for the whole answer, in waits of at most half a second. A
    // wait that brings nothing ends the loop only if the connection is gone.
    while (timer.elapsed() < 3000) {
        if (!socket.waitForReadyRead(500)) {
            if (socket.state() != QAbstractSocket::ConnectedState)
                break;
            continue;
        }
        answer += socket.readAll();
        // The answer may arrive in pieces, so the search for the blank line after the headers is
        // repeated on all that has come so far.
        const int split = int(answer.indexOf("\r\n\r\n"));
        if (split < 0)
            continue;
        // Header names may come in any letter case, so the head is searched in lower case.
        const QByteArray head = answer.left(split).toLower();
        const int at = int(head.indexOf("content-length:"));
        if (at >= 0) {
            const int end = int(head.indexOf("\r\n", at));
            // 15 is the length of "content-length:". When it is the last header no line end
            // follows it within head, and -1 takes the rest: "content-length: 42" gives 42.
            const int length = head.mid(at + 15, end < 0 ? -1 : end - at - 15).trimmed().toInt();
            // The 4 stands for the blank line's own characters. With the headers ending at 100, a
            // length of 42 is complete at 146 bytes.
            if (answer.size() - split - 4 >= length)
                break;
        }
    }
    // Picks up what arrived together with the closing of the connection, after the last read in
    // the loop.
    answer += socket.readAll();
    const int split = int(answer.indexOf("\r\n\r\n"));
    if (split < 0)
        return std::nullopt;
    const std::optional<Json> reply = qv::json::parse(answer.mid(split + 4));
    // A JSON-RPC error carries no "result" and so counts as no answer. A result of null does
    // count, so callers may get a Json that is null and have to check its type.
    if (!reply || !reply->is_object() || !reply->contains("result"))
        return std::nullopt;
    return reply->at("result");
}

// Reads hex of any length, with or without "0x": "0x1a" is 1 * 16 + 10 = 26. Empty text gives 0,
// and a character that is no hex digit counts as 0. The unbounded integer matters because 256-bit
// token amounts do not fit a built-in type.
BigInt hexValue(const QString &hex)
{
    QString digits = hex;
    if (digits.startsWith(QLatin1String("0x")))
        digits = digits.mid(2);
    BigInt value = 0;
    for (QChar c : digits) {
        value *= 16;
        value += QString(c).toInt(nullptr, 16);
    }
    return value;
}

// `value` base units as whole units with `decimals` places, trailing zeros dropped.
QString unitsText(const BigInt &value, int decimals)
{
    BigInt unit = 1;
    for (int i = 0; i < decimals; ++i)
        unit *= 10;
    const BigInt whole = value / unit;
    const BigInt fraction = value % unit;
    QString text = QString::fromStdString(whole.str());
    if (fraction != 0) {
        // The fraction has to be padded to its full width before zeros are cut from its end.
        // 1050000 with 6 decimals is whole 1 and fraction 50000, padded to "050000" and cut to
        // "05", so the text is "1.05"; without the padding it would be "1.5".
        QString f = QString::fromStdString(fraction.str()).rightJustified(decimals, u'0');
        while (f.endsWith(u'0'))
            f.chop(1);
        text += u'.' + f;
    }
    return text;
}

// One ether is 10^18 wei, so "0xde0b6b3a7640000" gives "1".
QString weiToEther(const QString &hexWei)
{
    return unitsText(hexValue(hexWei), 18);
}

QString jsonText(const Json &object, const char *key)
{
    // A value that is no object, a missing key and a value that is no string all give empty text,
    // so node answers can be passed in unchecked, a null result among them.
    return object.is_object() && object.contains(key) && object.at(key).is_string()
               ? QString::fromStdString(object.at(key).get<std::string>())
               : QString();
}

// `address` ("0x" + 40 hex digits) with the EIP-55 letter case, as wallets
// write addresses; anything else unchanged.
QString checksummed(const QString &address)
{
    const QString hex = address.mid(2).toLower();
    // The empty receiver of a transaction that creates a contract leaves here unchanged.
    if (!address.startsWith(QLatin1String("0x")) || hex.size() != 40)
        return address;
    // The hash is taken over the lower-case digits without "0x". A letter becomes upper case where
    // the hash has a hex digit of 8 or more at the same position; digits stay as they are. It has
    // to be Keccak-256, which gives other values than the later SHA3-256 standard.
    const QByteArray hash = QCryptographicHash::hash(hex.toLatin1(), QCryptographicHash::Keccak_256).toHex();
    QString out = QStringLiteral("0x");
    for (qsizetype i = 0; i < hex.size(); ++i)
        out += hex.at(i).isLetter() && QString(QChar::fromLatin1(hash.at(i))).toInt(nullptr, 16) >= 8 ? hex.at(i).toUpper()
                                                                                                    : hex.at(i);
    return out;
}

// keccak256("Transfer(address,address,uint256)")
constexpr const char *kTransferTopic = "0xddf252ad1be2c89b69c2b068fc378daa952ba7f163c4a11628f55a4df523b3ef";
// How far back coin transfers are looked for (the local chain is short-lived).
constexpr qint64 kCoinBlocks = 500;

} // namespace

Json DevChainData::localChain() const
{
    // Describes the chain to clients, with the node's own URL under rpcs, so it makes sense only
    // while nodeUrl is set; handle() calls it only then. The chain id is the constant that
    // runNode() also hands to the node, so the two agree.
    return Json{{"chainType", "evm"},
                {"chainId", kChainId},
                {"name", "Local Anvil"},
                {"chainLogo", ""},
                {"browser", ""},
                {"symbol", "ETH"},
                {"coinLogo", ""},
                {"rpcs", Json::array({Json{{"uri", nodeUrl.toStdString()}, {"name", "anvil"}}})},
                {"sort", 100000},
                {"aliasName", "Local Anvil"},
                {"rate", "0"},
                {"category", "all"}};
}

// Returns the amount as the node writes it, in hex. Having no node or no usable answer is kept
// apart from a balance of zero, so the caller can leave the entry out instead of showing 0.
std::optional<QString> DevChainData::nodeBalanceWei(const QString &address) const
{
    if (nodeUrl.isEmpty())
        return std::nullopt;
    const std::optional<Json> result = rpcCall(nodeUrl, "eth_getBalance", Json::array({address.toStdString(), "latest"}));
    if (!result || !result->is_string())
        return std::nullopt;
    return QString::fromStdString(result->get<std::string>());
}

// Gathers coin transfers from the latest blocks and token transfers from event logs, sorts them
// together with the newest first and cuts the list to limit at the end. The limit therefore
// shortens the answer but not the number of calls to the node.
Json DevChainData::transactionsOf(const QString &address, int limit) const
{
    struct Item
    {
        qint64 block = 0;
        // Position within the block, in steps of 1000 for each transaction, which leaves room for
        // the token transfers between them.
        qint64 order = 0;
        Json json;
    };
    QList<Item> items;
    // Addresses are compared in lower case, since the same address may come with checksum letters
    // or without.
    const QString me = address.toLower();
    const std::optional<Json> latestHex = rpcCall(nodeUrl, "eth_blockNumber", Json::array());
    if (!latestHex || !latestHex->is_string())
        return Json::array();
    const qint64 latest = qint64(hexValue(QString::fromStdString(latestHex->get<std::string>())));
    // A block's time as the chain-data service gives it: milliseconds since
    // the epoch (the node counts seconds), as the wallet's own records have it.
    QHash<qint64, QString> timestamps;
    // A timestamp of "0x65" is 101 seconds and gives "101000".
    const auto millisOf = [](const Json &block) {
        return QString::fromStdString(BigInt(hexValue(jsonText(block, "timestamp")) * 1000).str());
    };
    // Asks for each block at most once, as several transfers can share one. A failed request is
    // remembered too, as empty text. The false in the call leaves the full transactions out of the
    // answer, since only the time is needed.
    const auto timestampOf = [&](qint64 block) {
        if (!timestamps.contains(block)) {
            const std::optional<Json> b = rpcCall(nodeUrl, "eth_getBlockByNumber",
                                                  Json::array({QStringLiteral("0x%1").arg(block, 0, 16).toStdString(), false}));
            timestamps.insert(block, b ? millisOf(*b) : QString());
        }
        return timestamps.value(block);
    };

    // Coin transfers: the blocks' own transactions with a value.
    for (qint64 n = std::max<qint64>(0, latest - kCoinBlocks + 1); n <= latest; ++n) {
        // The loop covers kCoinBlocks blocks, the latest included: with 500 and latest 1200 it
        // runs from 701 to 1200, and a shorter chain starts at 0. True asks for whole transactions
        // instead of their hashes. Each block costs one blocking call.
        const std::optional<Json> block =
            rpcCall(nodeUrl, "eth_getBlockByNumber", Json::array({QStringLiteral("0x%1").arg(n, 0, 16).toStdString(), true}));
        if (!block || !block->is_object() || !block->contains("transactions"))
            continue;
        // Keeps the time that came with the block, so the token part below need not ask for it
        // again.
        timestamps.insert(n, millisOf(*block));
        qint64 index = 0;
        for (const Json &tx : block->at("transactions")) {
            // Counted before any transaction is skipped, so the index stays the true position in
            // the block, starting at 1.
            ++index;
            const QString from = jsonText(tx, "from").toLower();
            const QString to = jsonText(tx, "to").toLower();
            const BigInt value = hexValue(jsonText(tx, "value"));
            // A transaction without value, such as a plain token transfer, is left to the event
            // search below.
            if (value == 0 || (from != me && to != me))
                continue;
            const QString hash = jsonText(tx, "hash");
            // Whether the transaction succeeded stands only in its receipt. If the node does not
            // answer, the transfer is listed as failed and with empty gas fields.
            const std::optional<Json> receipt = rpcCall(nodeUrl, "eth_getTransactionReceipt", Json::array({hash.toStdString()}));
            const bool ok = receipt && jsonText(*receipt, "status") == QLatin1String("0x1");
            // The uniqueId is the bare hash here, while a token transfer adds its log index to it,
            // so a coin transfer and a token transfer of one transaction stay distinct.
            Json j{{"hash", hash.toStdString()},
                   {"from", checksummed(from).toStdString()},
                   {"to", checksummed(to).toStdString()},
                   {"value", weiToEther(jsonText(tx, "value")).toStdString()},
                   {"type", "native"},
                   {"blockNumber", QString::number(n).toStdString()},
                   {"blockTimestamp", timestamps.value(n).toStdString()},
                   {"tokenAddress", "native"},
                   {"uniqueId", hash.toLower().toStdString()},
                   {"gasUsed", receipt ? QString::fromStdString(hexValue(jsonText(*receipt, "gasUsed")).str()).toStdString() : ""},
                   {"gasPrice", receipt ? QString::fromStdString(hexValue(jsonText(*receipt, "effectiveGasPrice")).str()).toStdString() : ""},
                   {"status", ok ? "success" : "failed"}};
            items.append(Item{n, index * 1000, std::move(j)});
        }
    }

    // Token transfers: the Transfer events that name the address as sender or receiver.
    const std::string padded = "0x" + me.mid(2).rightJustified(64, u'0').toStdString();
    // Decimals found so far by token address, so each contract is asked once in a call.
    QHash<QString, int> decimals;
    QSet<QString> seen;
    // Topics at different positions must all match, so sender and receiver need a query each; null
    // lets any sender pass in the second. An indexed address fills 32 bytes, hence the padding to
    // 64 digits. Unlike the coin search, this one covers the whole chain.
    for (const Json &topics : {Json::array({kTransferTopic, padded}), Json::array({kTransferTopic, nullptr, padded})}) {
        const std::optional<Json> logs = rpcCall(
            nodeUrl, "eth_getLogs", Json::array({Json{{"fromBlock", "0x0"}, {"toBlock", "latest"}, {"topics", topics}}}));
        if (!logs || !logs->is_array())
            continue;
        for (const Json &log : *logs) {
            const Json t = log.is_object() && log.contains("topics") ? log.at("topics") : Json::array();
            if (!t.is_array() || t.size() != 3)
                continue; // an ERC-721 Transfer indexes its token id too
            const QString hash = jsonText(log, "transactionHash");
            // One transaction can hold several transfers, so the hash alone would not tell them
            // apart; the log index is unique within the block.
            const QString logIndex = QString::fromStdString(hexValue(jsonText(log, "logIndex")).str());
            const QString uniqueId = hash.toLower() + u'_' + logIndex;
            if (seen.contains(uniqueId))
                continue; // a transfer to oneself matches both queries
            seen.insert(uniqueId);
            const QString token = jsonText(log, "address").toLower();
            if (!decimals.contains(token)) {
                // The contract itself is asked for its number of decimals. Without an answer 18 is
                // assumed, while an answer of "0x" reads as 0.
                const std::optional<Json> d =
                    rpcCall(nodeUrl, "eth_call", Json::array({Json{{"to", token.toStdString()}, {"data", "0x313ce567"}}, "latest"}));
                decimals.insert(token, d && d->is_string() ? int(hexValue(QString::fromStdString(d->get<std::string>()))) : 18);
            }
            // The address is the last 40 digits of the 64-digit topic; the zeros before it are
            // dropped.
            const auto addressIn = [](const Json &topic) {
                const QString text = topic.is_string() ? QString::fromStdString(topic.get<std::string>()) : QString();
                return QStringLiteral("0x") + text.right(40).toLower();
            };
            const qint64 block = qint64(hexValue(jsonText(log, "blockNumber")));
            // The status can be fixed to success because a reverted transaction leaves no logs.
            // The receipt is not fetched here, so the gas fields stay empty.
            Json j{{"hash", hash.toStdString()},
                   {"from", checksummed(addressIn(t.at(1))).toStdString()},
                   {"to", checksummed(addressIn(t.at(2))).toStdString()},
                   {"value", unitsText(hexValue(jsonText(log, "data")), decimals.value(token)).toStdString()},
                   {"type", "erc20"},
                   {"blockNumber", QString::number(block).toStdString()},
                   {"blockTimestamp", timestampOf(block).toStdString()},
                   {"tokenAddress", checksummed(token).toStdString()},
                   {"uniqueId", uniqueId.toStdString()},
                   {"gasUsed", ""},
                   {"gasPrice", ""},
                   {"status", "success"}};
            // transactionIndex counts from 0, while the coin loop counts from 1. For the first
            // transaction in a block, log 0 gets order 1 and the coin transfer 1000, so in the
            // newest-first list the coin transfer stands before its token transfers, as long as
            // log indexes stay below 999.
            items.append(Item{block, qint64(hexValue(jsonText(log, "transactionIndex"))) * 1000 + logIndex.toLongLong() + 1,
                              std::move(j)});
        }
    }
    // Later blocks come first and, within a block, the higher order.
    std::sort(items.begin(), items.end(), [](const Item &a, const Item &b) {
        return a.block != b.block ? a.block > b.block : a.order > b.order;
    });
    Json list = Json::array();
    for (qsizetype i = 0; i < items.size() && i < limit; ++i)
        list.push_back(items.at(i).json);
    return list;
}

FakeHttpResponder::Reply DevChainData::handle(const Request &request)
{
    // A missing or empty bearer token is refused before any route is looked at. The token's value
    // plays no part here.
    if (!request.bearer() || request.bearer()->isEmpty())
        return json(401, Json{{"code", 401}, {"message", "token invalid"}});
    const Reply notServed = json(400, Json{{"code", 400}, {"message", "chain not support"}});
    // Requires a running node as well as the right chain, so while the node is down the routes
    // below answer "chain not support" even for the local chain id.
    const auto served = [this](const QString &type, const QString &id) {
        return !nodeUrl.isEmpty() && type == QLatin1String("evm") && id == QLatin1String(kChainId);
    };
    // Handled before the chain is read from the query, as the list needs none. Without a node the
    // list is empty, not an error.
    if (request.path == QLatin1String("/api/strandnet/v1/chain/list") && request.method == "GET")
        return json(200, Json{{"code", 0}, {"data", nodeUrl.isEmpty() ? Json::array() : Json::array({localChain()})}});
    const QString type = request.queryValue(QStringLiteral("chainType"));
    const QString id = request.queryValue(QStringLiteral("chainId"));
    if (request.path == QLatin1String("/api/strandnet/v1/chain/token/list") && request.method == "GET") {
        if (!served(type, id))
            return notServed;
        // No tokens are listed for the local chain; the answer is a successful empty list, which
        // differs from the 400 for another chain.
        return json(200, Json{{"code", 0}, {"data", Json::array()}});
    }
    if (request.path == QLatin1String("/api/strandnet/v1/chain/token/info") && request.method == "GET") {
        if (!served(type, id))
            return notServed;
        return json(200, Json{{"code", 0}, {"data", nullptr}});
    }
    if (request.path == QLatin1String("/api/strandnet/v1/account/transaction/list") && request.method == "GET") {
        if (!served(type, id))
            return notServed;
        bool sized = false;
        // A pageSize that is missing, no number or not above zero falls back to 50: "10" gives 10,
        // while "abc" and "0" give 50.
        const int pageSize = request.queryValue(QStringLiteral("pageSize")).toInt(&sized);
        return json(200, Json{{"code", 0},
                              {"data", transactionsOf(request.queryValue(QStringLiteral("address")),
                                                      sized && pageSize > 0 ? pageSize : 50)}});
    }
    if (request.path == QLatin1String("/api/strandnet/v1/account/balance") && request.method == "POST") {
        const std::optional<Json> body = request.json();
        if (!body || !body->is_object())
            return json(400, Json{{"code", 400}, {"message", "bad body"}});
        // Here the chain comes from the JSON body and not from the query, so type and id read
        // above are not used.
        if (!served(qv::json::text(*body, {"chainType"}), qv::json::text(*body, {"chainId"})))
            return notServed;
        const QString address = qv::json::text(*body, {"address"});
        Json data = Json::object();
        const Json *wanted = qv::json::find(*body, {"tokenAddresses"});
        // A missing list, or one that is not an array, counts as empty and gives an empty data
        // object.
        for (const Json &token : wanted && wanted->is_array() ? *wanted : Json::array()) {
            // Only the coin's balance is answered; token addresses in the list are passed over
            // without an error.
            if (qv::json::toText(token) != QLatin1String("native"))
                continue;
            const std::optional<QString> wei = nodeBalanceWei(address);
            // The entry is left out when the node does not answer, so a client does not take a
            // failed request for a balance of zero.
            if (!wei)
                continue;
            data["native"] = Json{{"balance", weiToEther(*wei).toStdString()},
                                  {"symbol", "ETH"},
                                  {"tokenAddress", "native"},
                                  {"price", nullptr}};
        }
        return json(200, Json{{"code", 0}, {"data", data}});
    }
    // Also reached by a known path with the wrong method, since each route above tests both.
    return json(404, Json{{"code", 404}, {"message", "not found"}});
}

DevWalletServices::DevWalletServices()
{
    m_backend.appConfig = Json{{"is_ios_review", false}, {"api_base_url", nullptr}, {"icon_url", nullptr}};
    // Fires once for each start(), so one end of the node leads to one restart.
    m_restart.setSingleShot(true);
    QObject::connect(&m_restart, &QTimer::timeout, [this]() { restartNode(); });
    // m_state can be used without a check because runNode() starts this timer only when there is a
    // state.
    QObject::connect(&m_takeDump, &QTimer::timeout, [this]() { m_state->takeDump(); });
}

DevWalletServices::~DevWalletServices()
{
    // Both timers stop first, so that no restart and no dump can come in while the node is being
    // ended.
    m_restart.stop();
    m_takeDump.stop();
    if (m_node) {
        m_node->disconnect(); // its end is ours: not one to restart
        if (m_node->state() != QProcess::NotRunning) {
            m_node->terminate(); // the node writes its state as it ends
            // The node gets three seconds to write its state after SIGTERM. Only then is it
            // killed, which gives it no chance to write.
            if (!m_node->waitForFinished(3000)) {
                m_node->kill();
                m_node->waitForFinished(3000);
            }
        }
        // The last dump is taken only once the node has ended, when it no longer writes to it. If
        // it still runs even after the kill, its record is kept.
        if (m_state && m_node->state() == QProcess::NotRunning) {
            m_state->takeDump();
            m_state->forgetNode();
        }
    }
}

void DevWalletServices::say(const QString &line) const
{
    if (log)
        log(QStringLiteral("qv_devserver: ") + line);
}

// 0 means that no node is running, which includes one that is still starting.
qint64 DevWalletServices::nodeProcessId() const
{
    return m_node && m_node->state() == QProcess::Running ? m_node->processId() : 0;
}

bool DevWalletServices::start(const Options &options, QString *error)
{
    // A result of 0 means that no port could be had. Either listener failing ends the start, and
    // the caller may pass no error pointer.
    if (devListenOn(options.ports, QStringLiteral("wallet.api"), options.backendPort, m_backend) == 0
        || devListenOn(options.ports, QStringLiteral("chain_data"), options.chainDataPort, m_chainData) == 0) {
        if (error)
            *error = QStringLiteral("cannot listen for the wallet services");
        return false;
    }
    // A copy is kept because restartNode() needs the same options long after this call has
    // returned.
    m_options = options;
    // The state has to be in order before the node starts, since the node loads it at its start.
    if (!takeState(options, error))
        return false;
    // A node that cannot run does not make start() fail: the services are up, and the local chain
    // is not offered.
    if (startNode(options)) {
        // The port is read back from the URL because it may have been chosen automatically.
        // Restarts use it, so that the address clients already hold stays right.
        m_nodePort = quint16(QUrl(m_chainData.nodeUrl).port());
        watchNode();
    }
    return true;
}

bool DevWalletServices::takeState(const Options &options, QString *error)
{
    // Without a state file m_state stays empty, and the steps that save or record the node are
    // skipped.
    if (options.stateFile.isEmpty())
        return true;
    // Whatever an earlier server left: its node ended (its last dump
    // written), that dump taken, and a state that cannot be loaded set
    // aside rather than leaving the server without a chain. A fresh start
    // drops that chain once no node of it runs any more.
    m_state.emplace(options.stateFile);
    if (const QString line = m_state->endLeftOverNode(); !line.isEmpty())
        say(line);
    // A state that cannot be discarded fails the start, since going on would load the very chain
    // that was to be dropped. A damaged one below is only set aside and logged.
    if (options.freshState) {
        if (const QString problem = m_state->discard(); !problem.isEmpty()) {
            if (error)
                *error = problem;
            return false;
        }
    }
    m_state->takeDump();
    if (const QString line = m_state->setAsideDamagedState(); !line.isEmpty())
        say(line);
    return true;
}

bool DevWalletServices::startNode(const Options &options)
{
    if (options.anvil.isEmpty() || !QFileInfo(options.anvil).isExecutable()) {
        m_nodeProblem = QStringLiteral("no anvil binary (scripts/setup unpacks it into third_party/anvil)");
        return false;
    }
    // The node is another program that binds its port itself: the port is
    // found free here first (so that another program's node on it is not
    // taken for ours), and when it is taken before the node binds it the node
    // ends, and another free port is tried.
    const auto run = [&](quint16 wanted) -> quint16 {
        // Further attempts are made only when any port will do; see the test after runNode().
        for (int attempt = 0; attempt < 3; ++attempt) {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost, wanted)) {
                m_nodeProblem = QStringLiteral("no free port for the node");
                return 0;
            }
            const quint16 port = probe.serverPort();
            // The probe has to let go of the port before the node can bind it.
            probe.close();
            if (runNode(options, port))
                return port;
            // A fixed port is not tried again. Nor is another port tried when the node still runs
            // but gave no answer, since the port was then not the cause.
            if (wanted != 0 || m_node->state() != QProcess::NotRunning)
                return 0;
        }
        return 0;
    };
    return devListen(options.ports, QStringLiteral("node"), options.nodePort, run) != 0;
}

// Runs the node on `port`; true once it answers.
bool DevWalletServices::runNode(const Options &options, quint16 port)
{
    // Replaces any earlier process object, and QProcess kills a process that still runs when it is
    // destroyed. m_node is therefore set after every call, even a failed one.
    m_node = std::make_unique<QProcess>();
    // Error output is merged in so that the message at the end of this function can include it.
    m_node->setProcessChannelMode(QProcess::MergedChannels);
    // The node ends with the server however the server ends (killed too): the
    // kernel sends it SIGTERM (on which it writes its dump) when its parent
    // goes. A server that went before the signal was set leaves it at once.
    const pid_t server = ::getpid();
    // Runs in the child between fork and exec, where only simple system calls are allowed. The
    // server's process id is taken before the fork, because the child compares its parent with it.
    // The signal setting survives the exec.
    m_node->setChildProcessModifier([server]() {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != server)
            ::_exit(1);
    });
    QStringList args{QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                     QString::number(port), QStringLiteral("--chain-id"), QString::fromLatin1(DevChainData::kChainId),
                     QStringLiteral("--silent")};
    // The state is dumped every few seconds too, so that a node that is
    // killed loses at most those seconds.
    if (m_state)
        args << m_state->nodeArguments(5);
    m_node->start(options.anvil, args);
    if (!m_node->waitForStarted(5000)) {
        m_nodeProblem = QStringLiteral("anvil did not start: ") + m_node->errorString();
        return false;
    }
    // The node is recorded as soon as it runs, not once it answers, so a node that never answers
    // is on record too.
    if (m_state) {
        m_state->recordNode(m_node->processId());
        m_takeDump.start(2000);
    }
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(port);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 15000) {
        // Any answer shows that the node is ready. Setting nodeUrl only now keeps handle() from
        // offering a chain that cannot be reached yet.
        if (rpcCall(url, "eth_chainId", Json::array())) {
            m_chainData.nodeUrl = url;
            return true;
        }
        // Waiting for the end also serves as the pause of 100 ms between two tries, and it stops
        // the loop early when the node ends.
        if (m_node->state() == QProcess::NotRunning || m_node->waitForFinished(100))
            break;
    }
    m_nodeProblem = QStringLiteral("anvil did not answer: ") + QString::fromUtf8(m_node->readAll()).trimmed();
    return false;
}

// A node that ends under the running server (killed, crashed) is started
// again a moment later, on its port and state: the clients keep its address.
// The restart waits for the event loop, so that a server stopping together
// with its node (Ctrl+C reaches both) does not start it again.
void DevWalletServices::watchNode()
{
    // Called only after runNode() has succeeded, so a node that ends while starting is reported by
    // runNode() and sets off no restart. With the node as context, the connection goes away
    // together with the process object.
    QProcess *node = m_node.get();
    QObject::connect(node, &QProcess::finished, node, [this](int code, QProcess::ExitStatus status) {
        m_nodeEnd = status == QProcess::CrashExit ? QStringLiteral("was killed or crashed")
                                                  : QStringLiteral("exited with status %1").arg(code);
        m_restart.start(restartDelayMs);
    });
}

void DevWalletServices::restartNode()
{
    // Copied before nodeUrl is cleared, because the messages below still name the address.
    const QString url = m_chainData.nodeUrl;
    // The minute runs from the first restart of a series and does not slide: a node ending at
    // seconds 0, 20 and 50 counts three times, and an end at second 70 begins a new count at one.
    if (!m_restartWindow.isValid() || m_restartWindow.elapsed() > 60000) {
        m_restartWindow.start();
        m_restartsInWindow = 0;
    }
    m_node.release()->deleteLater(); // ended; deleted once out of its signal
    // While there is no node, the chain list is empty and chain requests are refused. runNode()
    // sets the address again on success.
    m_chainData.nodeUrl.clear();
    if (m_state) // its last whole dump is what the next node loads
        m_state->takeDump();
    // The common way to give up: it keeps the reason and reports it through nodeLost. No restart
    // is planned after it, and nodeUrl stays empty.
    const auto lost = [&](const QString &why) {
        m_nodeProblem = QStringLiteral("the local EVM node %1 %2 and %3").arg(url, m_nodeEnd, why);
        if (nodeLost)
            nodeLost(m_nodeProblem);
    };
    // The limit is the number of restarts allowed: if it were 3, the fourth end within the window
    // would give up.
    if (++m_restartsInWindow > restartsPerMinute) {
        lost(QStringLiteral("is not started again: it ended %1 times within a minute").arg(m_restartsInWindow));
        return;
    }
    // Another program that took the port meanwhile is not taken for the node.
    {
        // The probe is closed at the end of this block, before the node needs the port. No other
        // port is tried, as clients would not learn of it.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, m_nodePort)) {
            lost(QStringLiteral("cannot be started again: another program has taken port %1").arg(m_nodePort));
            return;
        }
    }
    if (runNode(m_options, m_nodePort)) {
        if (log)
            log(QStringLiteral("qv_devserver: the local EVM node %1 %2; started it again on the same port and state")
                    .arg(url, m_nodeEnd));
        // The new process object needs its own connection, or its end would go unnoticed.
        watchNode();
        return;
    }
    // A node that started but did not answer in time is still running here. It is ended, because
    // it would otherwise keep the port although nothing uses it.
    if (m_node && m_node->state() != QProcess::NotRunning) {
        m_node->kill();
        m_node->waitForFinished(3000);
    }
    lost(QStringLiteral("could not be started again on its port: ") + m_nodeProblem);
}

Json DevWalletServices::clientConfig() const
{
    Json config = Json::object();
    // Both origins contain ports that may be chosen only in start(), so the configuration has to
    // be read after it.
    config["wallet.api_base"] = m_backend.origin().toStdString();
    config["wallet.chain_data_base"] = m_chainData.origin().toStdString();
    // Any key serves the development back end, which checks the signature only.
    config["wallet.device_login_seed"] = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
    // The built-in networks point at a closed local port: nothing real is contacted.
    for (const char *id : {"56", "1", "5216"}) {
        config[std::string("wallet.network_") + id + ".rpc"] = "http://127.0.0.1:9/";
    }
    // Icons are looked for at the chain-data service, which has no route for them in handle().
    config["wallet.icon_store"] = m_chainData.origin().toStdString();
    return config;
}
