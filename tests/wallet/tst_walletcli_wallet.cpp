// walletcli create / import / list / balance on a temporary folder, against
// the fake chain-data service in this process and a private Secret Service
// (the test runs inside with_test_keyring.sh).

#include "fakes/fake_chain_data.h"
#include "walletcli_run.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Run = qv::test::WalletCliRun;

class TestWalletCliWallet : public QObject
{
    Q_OBJECT
private:
    FakeChainData m_service;

    // Runs the tool while this process's event loop keeps serving the fake.
    Run walletcli(const QStringList &args, const QByteArray &input = {})
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QV_WALLET_CHAIN_DATA_BASE"), m_service.origin());
        env.insert(QStringLiteral("QV_PARTNER_ACCESS_TOKEN"), m_service.accessToken);
        process.setProcessEnvironment(env);
        QSignalSpy finished(&process, &QProcess::finished);
        process.start(QStringLiteral(QV_WALLETCLI_PATH), args);
        if (!process.waitForStarted())
            return {};
        process.write(input);
        process.closeWriteChannel();
        if (!finished.wait(60000))
            process.kill();
        Run run{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput(), process.readAllStandardError()};
        return run;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_service.listen());
        m_service.chains = Json::array({FakeChainData::chain(QStringLiteral("56"), QStringLiteral("BSC"),
                                                             QStringLiteral("https://bsc.node.example"))});
        m_service.tokens.insert(QStringLiteral("evm:56"),
                                Json::array({Json{{"address", "0x00000000000000000000000000000000000000aa"},
                                                  {"symbol", "USDT"}, {"decimals", 6}, {"isPin", true}}}));
    }

    void createThenList()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("wallet"));
        const Run created = walletcli({QStringLiteral("create"), QStringLiteral("--chain"), QStringLiteral("56"),
                                       QStringLiteral("--password-stdin"), folder},
                                      "secret password\n");
        QVERIFY2(created.status == 0, created.err.constData());
        const QString address = created.json().value(QStringLiteral("address")).toString();
        QVERIFY(address.startsWith(QStringLiteral("0x")) && address.size() == 42);
        QCOMPARE(created.json().value(QStringLiteral("name")).toString(), QStringLiteral("BNB-0"));
        QCOMPARE(created.json().value(QStringLiteral("mnemonic")).toString().split(u' ').size(), 12);
        QVERIFY(!created.err.contains("secret password"));

        const Run listed = walletcli({QStringLiteral("list"), folder});
        QVERIFY2(listed.status == 0, listed.err.constData());
        const QJsonArray accounts = listed.json().value(QStringLiteral("accounts")).toArray();
        QCOMPARE(accounts.size(), 1);
        QCOMPARE(accounts.at(0).toObject().value(QStringLiteral("address")).toString(), address);
        QCOMPARE(accounts.at(0).toObject().value(QStringLiteral("current")).toBool(), true);

        // A key imported on the same chain, then balances from the service.
        const Run imported = walletcli({QStringLiteral("import"), QStringLiteral("--chain"), QStringLiteral("56"),
                                        QStringLiteral("--password-stdin"), folder},
                                       "4646464646464646464646464646464646464646464646464646464646464646\n"
                                       "secret password\n");
        QVERIFY2(imported.status == 0, imported.err.constData());
        const QString keyAddress = imported.json().value(QStringLiteral("address")).toString();
        QCOMPARE(imported.json().value(QStringLiteral("name")).toString(), QStringLiteral("BNB-1"));
        const Run wrong = walletcli({QStringLiteral("import"), QStringLiteral("--chain"), QStringLiteral("56"),
                                     QStringLiteral("--password-stdin"), folder},
                                    "4646464646464646464646464646464646464646464646464646464646464647\n"
                                    "not the password\n");
        QCOMPARE(wrong.status, 1);

        m_service.balances[QStringLiteral("evm:56")].insert(
            keyAddress, Json{{"0x00000000000000000000000000000000000000aa",
                              {{"balance", "123"}, {"symbol", "USDT"},
                               {"tokenAddress", "0x00000000000000000000000000000000000000aa"}}}});
        const Run balances = walletcli({QStringLiteral("balance"), folder});
        QVERIFY2(balances.status == 0, balances.err.constData());
        const QJsonArray withBalances = balances.json().value(QStringLiteral("accounts")).toArray();
        QCOMPARE(withBalances.size(), 2);
        QString usdt;
        for (const QJsonValue &a : withBalances) {
            if (a.toObject().value(QStringLiteral("address")).toString() != keyAddress)
                continue;
            for (const QJsonValue &b : a.toObject().value(QStringLiteral("balances")).toArray()) {
                if (b.toObject().value(QStringLiteral("symbol")).toString() == u"USDT")
                    usdt = b.toObject().value(QStringLiteral("balance")).toString();
            }
        }
        QCOMPARE(usdt, QStringLiteral("123"));
    }

    void usage()
    {
        QCOMPARE(walletcli({QStringLiteral("create"), QStringLiteral("/tmp/x")}).status, 2);       // no --chain
        QCOMPARE(walletcli({QStringLiteral("list"), QStringLiteral("--chain"), QStringLiteral("1"),
                            QStringLiteral("/tmp/x")}).status,
                 2);
        QCOMPARE(walletcli({QStringLiteral("create"), QStringLiteral("--chain"), QStringLiteral("x1"),
                            QStringLiteral("/tmp/x")}).status,
                 2);
    }
};

QTEST_GUILESS_MAIN(TestWalletCliWallet)
#include "tst_walletcli_wallet.moc"
