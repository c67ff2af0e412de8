#include "tools/devserver/dev_wallet_services.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <boost/multiprecision/cpp_int.hpp>

namespace {

using BigInt = boost::multiprecision::cpp_int;

// One JSON-RPC call over a blocking loopback connection (the node answers in
// milliseconds; a development server may wait for it).
std::optional<Json> rpcCall(const QString &nodeUrl, const std::string &method, const Json &params)
{
    const QUrl url(nodeUrl);
    QTcpSocket socket;
    socket.connectToHost(url.host(), quint16(url.port(8545)));
    if (!socket.waitForConnected(2000))
        return std::nullopt;
    const QByteArray body =
        QByteArray::fromStdString(Json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", method}, {"params", params}}.dump());
    const QByteArray request = "POST / HTTP/1.1\r\nHost: " + url.host().toLatin1() +
                               "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    socket.write(request);
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 3000) {
        if (!socket.waitForReadyRead(500)) {
            if (socket.state() != QAbstractSocket::ConnectedState)
                break;
            continue;
        }
        answer += socket.readAll();
        const int split = int(answer.indexOf("\r\n\r\n"));
        if (split < 0)
            continue;
        const QByteArray head = answer.left(split).toLower();
        const int at = int(head.indexOf("content-length:"));
        if (at >= 0) {
            const int end = int(head.indexOf("\r\n", at));
            const int length = head.mid(at + 15, end < 0 ? -1 : end - at - 15).trimmed().toInt();
            if (answer.size() - split - 4 >= length)
                break;
        }
    }
    answer += socket.readAll();
    const int split = int(answer.indexOf("\r\n\r\n"));
    if (split < 0)
        return std::nullopt;
    const std::optional<Json> reply = qv::json::parse(answer.mid(split + 4));
    if (!reply || !reply->is_object() || !reply->contains("result"))
        return std::nullopt;
    return reply->at("result");
}

QString weiToEther(const QString &hexWei)
{
    QString digits = hexWei;
    if (digits.startsWith(QLatin1String("0x")))
        digits = digits.mid(2);
    BigInt value = 0;
    for (QChar c : digits) {
        value *= 16;
        value += QString(c).toInt(nullptr, 16);
    }
    static const BigInt unit = BigInt(1000000000) * BigInt(1000000000);
    const BigInt whole = value / unit;
    BigInt fraction = value % unit;
    QString text = QString::fromStdString(whole.str());
    if (fraction != 0) {
        QString f = QString::fromStdString(fraction.str()).rightJustified(18, u'0');
        while (f.endsWith(u'0'))
            f.chop(1);
        text += u'.' + f;
    }
    return text;
}

} // namespace

Json DevChainData::localChain() const
{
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

std::optional<QString> DevChainData::nodeBalanceWei(const QString &address) const
{
    if (nodeUrl.isEmpty())
        return std::nullopt;
    const std::optional<Json> result = rpcCall(nodeUrl, "eth_getBalance", Json::array({address.toStdString(), "latest"}));
    if (!result || !result->is_string())
        return std::nullopt;
    return QString::fromStdString(result->get<std::string>());
}

FakeHttpResponder::Reply DevChainData::handle(const Request &request)
{
    if (!request.bearer() || request.bearer()->isEmpty())
        return json(401, Json{{"code", 401}, {"message", "token invalid"}});
    const Reply notServed = json(400, Json{{"code", 400}, {"message", "chain not support"}});
    const auto served = [this](const QString &type, const QString &id) {
        return !nodeUrl.isEmpty() && type == QLatin1String("evm") && id == QLatin1String(kChainId);
    };
    if (request.path == QLatin1String("/api/strandnet/v1/chain/list") && request.method == "GET")
        return json(200, Json{{"code", 0}, {"data", nodeUrl.isEmpty() ? Json::array() : Json::array({localChain()})}});
    const QString type = request.queryValue(QStringLiteral("chainType"));
    const QString id = request.queryValue(QStringLiteral("chainId"));
    if (request.path == QLatin1String("/api/strandnet/v1/chain/token/list") && request.method == "GET") {
        if (!served(type, id))
            return notServed;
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
        return json(200, Json{{"code", 0}, {"data", Json::array()}});
    }
    if (request.path == QLatin1String("/api/strandnet/v1/account/balance") && request.method == "POST") {
        const std::optional<Json> body = request.json();
        if (!body || !body->is_object())
            return json(400, Json{{"code", 400}, {"message", "bad body"}});
        if (!served(qv::json::text(*body, {"chainType"}), qv::json::text(*body, {"chainId"})))
            return notServed;
        const QString address = qv::json::text(*body, {"address"});
        Json data = Json::object();
        const Json *wanted = qv::json::find(*body, {"tokenAddresses"});
        for (const Json &token : wanted && wanted->is_array() ? *wanted : Json::array()) {
            if (qv::json::toText(token) != QLatin1String("native"))
                continue;
            const std::optional<QString> wei = nodeBalanceWei(address);
            if (!wei)
                continue;
            data["native"] = Json{{"balance", weiToEther(*wei).toStdString()},
                                  {"symbol", "ETH"},
                                  {"tokenAddress", "native"},
                                  {"price", nullptr}};
        }
        return json(200, Json{{"code", 0}, {"data", data}});
    }
    return json(404, Json{{"code", 404}, {"message", "not found"}});
}

DevWalletServices::DevWalletServices()
{
    m_backend.appConfig = Json{{"is_ios_review", false}, {"api_base_url", nullptr}, {"icon_url", nullptr}};
}

DevWalletServices::~DevWalletServices()
{
    if (m_node && m_node->state() != QProcess::NotRunning) {
        m_node->terminate();
        if (!m_node->waitForFinished(3000))
            m_node->kill();
    }
}

bool DevWalletServices::start(const Options &options, QString *error)
{
    if (!m_backend.listen(options.backendPort) || !m_chainData.listen(options.chainDataPort)) {
        if (error)
            *error = QStringLiteral("cannot listen for the wallet services");
        return false;
    }
    startNode(options);
    return true;
}

bool DevWalletServices::startNode(const Options &options)
{
    if (options.anvil.isEmpty() || !QFileInfo(options.anvil).isExecutable()) {
        m_nodeProblem = QStringLiteral("no anvil binary (scripts/setup unpacks it into third_party/anvil)");
        return false;
    }
    quint16 port = options.nodePort;
    if (port == 0) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) {
            m_nodeProblem = QStringLiteral("no free port for the node");
            return false;
        }
        port = probe.serverPort();
    }
    m_node = std::make_unique<QProcess>();
    m_node->setProcessChannelMode(QProcess::MergedChannels);
    QStringList args{QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                     QString::number(port), QStringLiteral("--chain-id"), QString::fromLatin1(DevChainData::kChainId),
                     QStringLiteral("--silent")};
    if (!options.stateFile.isEmpty())
        args << QStringLiteral("--state") << options.stateFile;
    m_node->start(options.anvil, args);
    if (!m_node->waitForStarted(5000)) {
        m_nodeProblem = QStringLiteral("anvil did not start: ") + m_node->errorString();
        return false;
    }
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(port);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 15000) {
        if (rpcCall(url, "eth_chainId", Json::array())) {
            m_chainData.nodeUrl = url;
            return true;
        }
        if (m_node->state() == QProcess::NotRunning)
            break;
        QThread::msleep(100);
    }
    m_nodeProblem = QStringLiteral("anvil did not answer: ") + QString::fromUtf8(m_node->readAll()).trimmed();
    return false;
}

Json DevWalletServices::clientConfig() const
{
    Json config = Json::object();
    config["wallet.api_base"] = m_backend.origin().toStdString();
    config["wallet.chain_data_base"] = m_chainData.origin().toStdString();
    // Any key serves the development back end, which checks the signature only.
    config["wallet.device_login_seed"] = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
    // The built-in networks point at a closed local port: nothing real is contacted.
    for (const char *id : {"56", "1", "5216"}) {
        config[std::string("wallet.network_") + id + ".rpc"] = "http://127.0.0.1:9/";
    }
    config["wallet.icon_store"] = m_chainData.origin().toStdString();
    return config;
}
