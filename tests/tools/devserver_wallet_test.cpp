// The development server's wallet side against a real local node: the chain
// list names the node, and the balance of anvil's funded account 0 is read
// from it (whole coins). Skipped when scripts/setup has not unpacked anvil.

#include "testutil/port_block.h"
#include "testutil/test_main.h"
#include "tools/devserver/dev_wallet_services.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QDateTime>
#include <QDir>
#include <QProcess>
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

        // The history is read from the node: a coin transfer and a token
        // transfer to a fresh account are listed for it, newest first, in
        // whole units; the token's mint counts for the deployer.
        const QString receiver = QStringLiteral("0x70997970C51812dc3A010C7d01b50e0d17dc79C8");
        const Json sendCoin{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "eth_sendTransaction"},
                            {"params", Json::array({Json{{"from", "0xf39fd6e51aad88f6f4ce6ab8827279cfffb92266"},
                                                        {"to", receiver.toStdString()},
                                                        {"value", "0x16345785d8a0000"}}})}}; // 0.1 ETH
        QVERIFY(fetch(services.nodeUrl(), QByteArray::fromStdString(sendCoin.dump())).contains("result"));
        QProcess deploy;
        deploy.start(QStringLiteral("python3"), {QStringLiteral(QV_SOURCE_DIR "/scripts/deploy-dev-token"), QStringLiteral("--node"),
                                                 services.nodeUrl(), QStringLiteral("--to"), receiver,
                                                 QStringLiteral("--amount"), QStringLiteral("5")});
        QVERIFY(deploy.waitForFinished(30000));
        const QString contract = QString::fromUtf8(deploy.readAllStandardOutput()).trimmed().split(u'\n').last();
        QVERIFY2(contract.startsWith(QLatin1String("0x")), qPrintable(QString::fromUtf8(deploy.readAllStandardError())));
        const QString list = base + QStringLiteral("/account/transaction/list?chainType=evm&chainId=31337&page=1&pageSize=20&address=");
        const Json received = fetch(list + receiver).at("data");
        QCOMPARE(received.size(), size_t(2));
        QCOMPARE(qv::json::text(received.at(0), {"type"}), QStringLiteral("erc20"));
        QCOMPARE(qv::json::text(received.at(0), {"tokenAddress"}).toLower(), contract.toLower());
        QCOMPARE(qv::json::text(received.at(0), {"to"}), receiver);
        QCOMPARE(qv::json::text(received.at(0), {"value"}), QStringLiteral("5"));
        QCOMPARE(qv::json::text(received.at(0), {"status"}), QStringLiteral("success"));
        QCOMPARE(qv::json::text(received.at(1), {"type"}), QStringLiteral("native"));
        QCOMPARE(qv::json::text(received.at(1), {"value"}), QStringLiteral("0.1"));
        // Block times in milliseconds, as the wallet's own records keep them
        // (the list is ordered by them): within a day of now.
        for (const Json &item : received) {
            const qint64 at = qv::json::text(item, {"blockTimestamp"}).toLongLong();
            QVERIFY2(std::abs(at - QDateTime::currentMSecsSinceEpoch()) < 24LL * 3600 * 1000,
                     qPrintable(qv::json::text(item, {"blockTimestamp"})));
        }
        const Json deployer = fetch(list + QStringLiteral("0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266")).at("data");
        bool minted = false;
        for (const Json &item : deployer)
            minted = minted || (qv::json::text(item, {"from"}) == QStringLiteral("0x0000000000000000000000000000000000000000")
                                && qv::json::text(item, {"value"}) == QStringLiteral("1000000"));
        QVERIFY(minted);

        const Json config = services.clientConfig();
        QCOMPARE(QString::fromStdString(config.at("wallet.chain_data_base").get<std::string>()),
                 services.chainData().origin());
        QCOMPARE(QString::fromStdString(config.at("wallet.network_1.rpc").get<std::string>()),
                 QStringLiteral("http://127.0.0.1:9/"));
    }

    void leftOverNodeIsEndedAndItsStateKept_data()
    {
        QTest::addColumn<bool>("fresh");
        QTest::addColumn<QString>("receiverWei");
        QTest::newRow("started on its state") << false << QStringLiteral("0x21e1b440f330fca0000"); // 10000.1 ETH
        QTest::newRow("fresh start") << true << QStringLiteral("0x21e19e0c9bab2400000");          // 10000 ETH
    }

    // A node an earlier server left running on the state (that server was
    // killed before it could end it) is ended before the node of this one
    // starts: one node runs on the state, on the same port, with what the
    // left-over one had (it writes its dump as it is asked to end). A fresh
    // start drops that chain, the dump the left-over node wrote as it ended
    // included: the funded accounts are as new, on the same port.
    void leftOverNodeIsEndedAndItsStateKept()
    {
        QFETCH(bool, fresh);
        QFETCH(QString, receiverWei);
        const QString anvil = qEnvironmentVariable("QV_ANVIL_PATH");
        if (!QFile::exists(anvil))
            QSKIP("anvil is not installed (scripts/setup unpacks it into third_party/anvil)");
        QTemporaryDir dir;
        const QString stateFile = dir.filePath(QStringLiteral("anvil-state.json"));
        DevNodeState files(stateFile);
        // Outside the ephemeral range: free again when the left-over node has
        // ended and the server's starts.
        const quint16 port = qv::test::ownFreePort();
        QProcess leftOver;
        leftOver.start(anvil, QStringList{QStringLiteral("--port"), QString::number(port), QStringLiteral("--silent")}
                                  + files.nodeArguments(5));
        QVERIFY(leftOver.waitForStarted());
        files.recordNode(leftOver.processId());
        const QString url = QStringLiteral("http://127.0.0.1:%1").arg(port);
        QTRY_VERIFY(fetch(url, R"({"jsonrpc":"2.0","id":1,"method":"eth_chainId","params":[]})").contains("result"));
        const QByteArray send = R"({"jsonrpc":"2.0","id":1,"method":"eth_sendTransaction","params":[{"from":"0xf39fd6e51aad88f6f4ce6ab8827279cfffb92266","to":"0x70997970C51812dc3A010C7d01b50e0d17dc79C8","value":"0x16345785d8a0000"}]})";
        QVERIFY(fetch(url, send).contains("result"));

        DevWalletServices services;
        QStringList lines;
        services.log = [&lines](const QString &line) { lines << line; };
        QString error;
        DevWalletServices::Options options{anvil, stateFile, port};
        options.freshState = fresh;
        QVERIFY2(services.start(options, &error), qPrintable(error));
        QVERIFY2(services.nodeRunning(), qPrintable(services.nodeProblem() + u'\n' + lines.join(u'\n')));
        QVERIFY(leftOver.waitForFinished(5000)); // ended, not left beside the new one
        QVERIFY2(lines.join(u'\n').contains(QLatin1String("still running on this state")), qPrintable(lines.join(u'\n')));
        QCOMPARE(services.nodeUrl(), url);
        QCOMPARE(services.chainData().nodeBalanceWei(QStringLiteral("0x70997970C51812dc3A010C7d01b50e0d17dc79C8")).value_or(QString()),
                 receiverWei);
        int nodes = 0;
        for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs))
            nodes += pid.toLongLong() > 0 && files.isNodeOfThisState(pid.toLongLong());
        QCOMPARE(nodes, 1);
    }

    // A state that is not whole JSON does not leave the server without a
    // chain: it is set aside, said, and a new chain runs.
    void damagedStateStillGivesAChain()
    {
        const QString anvil = qEnvironmentVariable("QV_ANVIL_PATH");
        if (!QFile::exists(anvil))
            QSKIP("anvil is not installed (scripts/setup unpacks it into third_party/anvil)");
        QTemporaryDir dir;
        const QString stateFile = dir.filePath(QStringLiteral("anvil-state.json"));
        QFile damaged(stateFile);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(R"({"block":{"number":)");
        damaged.close();
        DevWalletServices services;
        QStringList lines;
        services.log = [&lines](const QString &line) { lines << line; };
        QString error;
        QVERIFY2(services.start({anvil, stateFile, 0}, &error), qPrintable(error));
        QVERIFY2(services.nodeRunning(), qPrintable(services.nodeProblem()));
        QVERIFY2(lines.join(u'\n').contains(QLatin1String("starts anew")), qPrintable(lines.join(u'\n')));
    }
};

QV_TEST_GUILESS_MAIN(TestDevServerWallet)

} // namespace devserver_wallet_test

#include "devserver_wallet_test.moc"
