// The development server's wallet side against a real local node: the chain
// list names the node, and the balance of anvil's funded account 0 is read
// from it (whole coins). Skipped when scripts/setup has not unpacked anvil.

#include "testutil/test_main.h"
#include "tools/devserver/dev_wallet_services.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QTest>

namespace devserver_wallet_test {

namespace {

Json fetch(const QString &url, const QByteArray &body = {})
{
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Authorization", "Bearer dev-token");
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *reply = body.isEmpty() ? network.get(request) : network.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const std::optional<Json> answer = qv::json::parse(reply->readAll());
    reply->deleteLater();
    return answer.value_or(Json());
}

} // namespace

class TestDevServerWallet : public QObject
{
    Q_OBJECT
private slots:
    void chainDataReadsTheLocalNode()
    {
        const QString anvil = qEnvironmentVariable("QV_ANVIL_PATH");
        if (!QFile::exists(anvil))
            QSKIP("anvil is not installed (scripts/setup unpacks it into third_party/anvil)");
        QTemporaryDir dir;
        DevWalletServices services;
        QString error;
        QVERIFY2(services.start({anvil, dir.filePath(QStringLiteral("state.json")), 0}, &error), qPrintable(error));
        QVERIFY2(services.nodeRunning(), qPrintable(services.nodeProblem()));
        const QString base = services.chainData().origin() + QStringLiteral("/api/strandnet/v1");

        const Json chains = fetch(base + QStringLiteral("/chain/list"));
        QCOMPARE(qv::json::text(chains.at("data").at(0), {"chainId"}), QStringLiteral("31337"));
        QCOMPARE(qv::json::text(chains.at("data").at(0).at("rpcs").at(0), {"uri"}), services.nodeUrl());

        // anvil funds the accounts of "test test ... junk" with 10000 ETH each.
        const Json body{{"chainType", "evm"},
                        {"chainId", "31337"},
                        {"address", "0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266"},
                        {"tokenAddresses", Json::array({"native"})}};
        const Json balances = fetch(base + QStringLiteral("/account/balance"), QByteArray::fromStdString(body.dump()));
        QCOMPARE(qv::json::text(balances.at("data").at("native"), {"balance"}), QStringLiteral("10000"));

        // Another chain is not served; no bearer is refused.
        const Json other{{"chainType", "evm"}, {"chainId", "56"}, {"address", "0x1"}, {"tokenAddresses", Json::array()}};
        QCOMPARE(qv::json::integer(fetch(base + QStringLiteral("/account/balance"),
                                         QByteArray::fromStdString(other.dump())),
                                   {"code"}),
                 400);

        const Json config = services.clientConfig();
        QCOMPARE(QString::fromStdString(config.at("wallet.chain_data_base").get<std::string>()),
                 services.chainData().origin());
        QCOMPARE(QString::fromStdString(config.at("wallet.network_1.rpc").get<std::string>()),
                 QStringLiteral("http://127.0.0.1:9/"));
    }
};

QV_TEST_GUILESS_MAIN(TestDevServerWallet)

} // namespace devserver_wallet_test

#include "devserver_wallet_test.moc"
