/*
 * Answers a JSON-RPC request either with a reply made here or with the upstream node's own answer.
 * The handler reads the method name, lets each raw-transaction send use up one scripted fault, and
 * otherwise forwards the body unchanged over a fresh blocking socket. Invented hashes are
 * remembered so that a later receipt request for one is answered here too, while fee history is
 * altered after the node has answered.
 */
#include "tests/fakes/misbehaving_node_proxy.h"

#include <QCryptographicHash>
#include <QTcpSocket>
#include <QUrl>

#include <sstream>

#include <boost/multiprecision/cpp_int.hpp>

namespace {

using boost::multiprecision::cpp_int;

// 0x quantity × factor, as a 0x quantity; the text unchanged when it is none.
Json scaled(const Json &value, int factor)
{
    // Non-strings, and text with no digits after the prefix, come back as they were. With factor
    // 1000000, "0x3" becomes 3000000, written "0x2dc6c0"; cpp_int has no fixed width, so large
    // fees cannot overflow.
    if (!value.is_string())
        return value;
    const std::string text = value.get<std::string>();
    if (text.size() < 3 || text.rfind("0x", 0) != 0)
        return value;
    cpp_int n(text);
    n *= factor;
    std::ostringstream out;
    out << std::hex << std::showbase << n;
    return out.str();
}

} // namespace

MisbehavingNodeProxy::MisbehavingNodeProxy(QString upstreamUrl, QObject *parent) : FakeHttpResponder(parent)
{
    const QUrl url(upstreamUrl);
    m_upstreamHost = url.host();
    m_upstreamPort = quint16(url.port(80));
}

QByteArray MisbehavingNodeProxy::forward(const QByteArray &body) const
{
    QTcpSocket socket;
    socket.connectToHost(m_upstreamHost, m_upstreamPort);
    if (!socket.waitForConnected(3000))
        return {};
    QByteArray request = "POST / HTTP/1.1\r\nHost: " + m_upstreamHost.toLatin1() + "\r\n";
    request += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    // Asking the node to close the connection lets the loop below take the close as the end of the
    // answer.
    request += "Connection: close\r\n\r\n" + body;
    socket.write(request);
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    answer += socket.readAll();
    const qsizetype split = answer.indexOf("\r\n\r\n");
    return split < 0 ? QByteArray() : answer.mid(split + 4);
}

FakeHttpResponder::Reply MisbehavingNodeProxy::handle(const Request &request)
{
    const std::optional<Json> call = request.json();
    // A body that does not parse or is no object, such as a batch array, leaves the method empty
    // and so is passed on without a fault.
    const std::string method = call && call->is_object() ? call->value("method", std::string()) : std::string();
    const Json id = call && call->is_object() ? call->value("id", Json(0)) : Json(0);
    auto result = [&id](const Json &value) { return json(200, Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", value}}); };

    if (method == "eth_sendRawTransaction") {
        ++m_sendsSeen;
        // With no faults left, sends go through. After {fakeHash, loseAnswer}, three sends give
        // sendsSeen 3 and sendsPassedOn 2.
        const std::optional<SendFault> fault =
            m_sendFaults.isEmpty() ? std::nullopt : std::optional<SendFault>(m_sendFaults.takeFirst());
        if (fault == SendFault::fakeHash) {
            // The running count in the seed gives a repeated identical send a different hash.
            const QByteArray seed = QByteArray::number(m_sendsSeen) + request.body;
            const QString hash = QStringLiteral("0x")
                                 + QString::fromLatin1(QCryptographicHash::hash(seed, QCryptographicHash::Sha256).toHex());
            m_fakeHashes.insert(hash);
            return result(hash.toStdString());
        }
        if (fault == SendFault::underpriced)
            return json(200, Json{{"jsonrpc", "2.0"},
                                  {"id", id},
                                  {"error", {{"code", -32000}, {"message", "transaction underpriced"}}}});
        ++m_sendsPassedOn;
        Reply passed{200, forward(request.body), "application/json"};
        // The body was forwarded above, so the node can hold a transaction whose sender sees no
        // answer.
        passed.drop = fault == SendFault::loseAnswer;
        return passed;
    }
    if (method == "eth_getTransactionReceipt" && call->contains("params") && (*call)["params"].is_array()
        && !(*call)["params"].empty() && (*call)["params"][0].is_string()) {
        // Stored hashes are lower-case hex, so the requested one is lowered before the lookup.
        const QString hash = QString::fromStdString((*call)["params"][0].get<std::string>()).toLower();
        if (m_fakeHashes.contains(hash))
            return result(Json{{"transactionHash", hash.toStdString()}, {"blockNumber", "0x1"}, {"status", "0x1"},
                               {"gasUsed", "0x5208"}, {"effectiveGasPrice", "0x1"}, {"logs", Json::array()}});
    }
    const QByteArray answer = forward(request.body);
    if (method == "eth_feeHistory" && inflateFeeHistory) {
        // An error reply or an unparsable answer has no result to scale and goes out as the node
        // gave it.
        std::optional<Json> reply = qv::json::parse(answer);
        if (reply && reply->is_object() && reply->contains("result")) {
            Json &history = (*reply)["result"];
            if (history.contains("baseFeePerGas"))
                for (Json &b : history["baseFeePerGas"])
                    b = scaled(b, 1000000);
            if (history.contains("reward"))
                for (Json &row : history["reward"])
                    for (Json &r : row)
                        r = scaled(r, 1000000);
            return json(200, *reply);
        }
    }
    return Reply{200, answer, "application/json"};
}
