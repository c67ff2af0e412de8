// walletcli send / fee end to end: a wallet folder whose current account is a
// funded development key on a local anvil node, the key in the vault behind a
// wallet password, and a real transfer that gets mined. Runs inside
// with_test_keyring.sh; skipped when anvil is not installed.

#include "app/wallet/services/blockchain/eth_client.h"
#include "app/wallet/storage/db/app_database.h"
#include "app/wallet/storage/db/wallet_db_open.h"
#include "app/wallet/storage/keys/core_private_key.h"
#include "app/wallet/storage/keys/wallet_account.h"
#include "app/wallet/storage/kv/storage_impl.h"
#include "app/wallet/storage/kv/wallet_folders.h"
#include "app/wallet/storage/vault/secure_storage_impl.h"
#include "platform/secure_storage.h"
#include "walletcli_run.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace qv::wallet;

namespace {

// anvil's development account 0 (funded with 10000 ETH by anvil) and account 1.
const char *const kKey = "ac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80";
const char *const kFrom = "0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266";
const char *const kTo = "0x70997970C51812dc3A010C7d01b50e0d17dc79C8";
const char *const kPassword = "walletcli-test-pw";

template <class T>
T await(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

using Run = qv::test::WalletCliRun;

Run walletcli(const QStringList &args, const QByteArray &input = {})
{
    return qv::test::runWalletCli(args, input, 120000);
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

class TestWalletCliSend : public QObject
{
    Q_OBJECT
private:
    QProcess m_anvil;
    QString m_rpc;
    QTemporaryDir m_dir;
    QString m_folder;

    std::optional<BigInt> balanceOf(const char *address)
    {
        EthClient client = EthClient::fromUrl(m_rpc);
        return await(client.balance(QString::fromLatin1(address)));
    }

    // A wallet folder as the wallet leaves it: database with the node's network
    // and the account, vault with the app password and the key.
    QCoro::Task<Status> prepareFolder()
    {
        const WalletFolders folders(m_folder, m_folder);
        Result<std::unique_ptr<StorageImpl>> kv = StorageImpl::init(folders);
        if (!kv)
            co_return fail(kv.error());
        const QString path = WalletDbOpener::databasePath(m_folder, kv.value()->readDbUuid());
        SecureStorage storage;
        SecureStorageSecrets secrets(storage);
        SecureStorageImpl vault(m_folder, secrets);
        const bool allowRecovery = true;
        Result<std::shared_ptr<AppDatabase>> db = co_await WalletDbOpener::initDB(path, allowRecovery, &vault);
        if (!db)
            co_return fail(db.error());

        NetworkData network;
        network.rpcUrl = m_rpc;
        network.chainid = QStringLiteral("31337");
        network.chainType = QStringLiteral("evm");
        network.name = QStringLiteral("Anvil");
        network.symbol = QStringLiteral("ETH");
        network.decimals = 18;
        if (Status s = db.value()->insertOne(NetworkCompanion::fromRow(network)); !s)
            co_return s;

        Result<CorePrivateKey> key = CorePrivateKey::fromHex(kKey);
        if (!key)
            co_return fail(key.error());
        const WalletAccount walletAccount = WalletAccount::fromPrivateKey(key.value(), QStringLiteral("evm"));
        AccountAddressData account;
        account.accountId = walletAccount.privateKeyHash();
        account.name = QStringLiteral("Account 1");
        account.address = QString::fromLatin1(kFrom);
        account.chainid = network.chainid;
        account.chainType = network.chainType;
        account.walletId = QStringLiteral("w1");
        account.createdAt = account.updatedAt = 1000;
        if (Status s = db.value()->insertOne(AccountAddressCompanion::fromRow(account)); !s)
            co_return s;
        const QString password = QString::fromLatin1(kPassword);
        if (Status s = co_await vault.createAppPwd(password); !s)
            co_return s;
        Result<QString> appPassword = co_await vault.readAppPwd(password);
        if (!appPassword)
            co_return fail(appPassword.error());
        if (Status s = co_await vault.saveAccountPrivateKey(key.value(), appPassword.value()); !s)
            co_return s;
        Json current = Json::object();
        current["address"] = kFrom;
        current["chainid"] = "31337";
        current["chain_type"] = "evm";
        co_return kv.value()->changeCurrentAccount(current);
    }

private slots:
    void initTestCase()
    {
        const QString anvil = QStringLiteral(QV_ANVIL_PATH);
        if (!QFile::exists(anvil))
            QSKIP(qPrintable(QStringLiteral("anvil is not installed at %1 (scripts/setup installs it from the npm "
                                            "package @foundry-rs/anvil)")
                                 .arg(anvil)));
        const quint16 port = freePort();
        m_rpc = QStringLiteral("http://127.0.0.1:%1").arg(port);
        m_anvil.setProcessChannelMode(QProcess::MergedChannels);
        m_anvil.start(anvil, {QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                              QString::number(port), QStringLiteral("--silent")});
        QVERIFY2(m_anvil.waitForStarted(), qPrintable(m_anvil.errorString()));
        // Ready when it answers.
        std::optional<BigInt> chainId;
        for (int i = 0; i < 100 && !chainId; ++i) {
            EthClient client = EthClient::fromUrl(m_rpc);
            chainId = await(client.getChainid(Millis(1000)));
            if (!chainId)
                QTest::qWait(100);
        }
        QCOMPARE(chainId, std::optional<BigInt>(31337));
        QVERIFY(m_dir.isValid());
        m_folder = m_dir.filePath(QStringLiteral("wallet"));
        QVERIFY(QDir().mkpath(m_folder));
        const Status prepared = await(prepareFolder());
        QVERIFY2(prepared.ok(), qPrintable(prepared.error()));
    }
    void cleanupTestCase()
    {
        if (m_anvil.state() != QProcess::NotRunning) {
            m_anvil.terminate();
            if (!m_anvil.waitForFinished(5000))
                m_anvil.kill();
        }
    }

    void fee()
    {
        const Run run = walletcli({QStringLiteral("fee"), m_folder});
        QVERIFY2(run.status == 0, run.err.constData());
        const QJsonObject standard = run.json().value(QStringLiteral("standard")).toObject();
        QCOMPARE(standard.value(QStringLiteral("mode")).toString(), QStringLiteral("eip1559"));
        QCOMPARE(standard.value(QStringLiteral("gasLimit")).toString(), QStringLiteral("21000"));
        QCOMPARE(standard.value(QStringLiteral("maxGasLimit")).toString(), QStringLiteral("37800"));
    }

    void sendIsMined()
    {
        const std::optional<BigInt> before = balanceOf(kTo);
        const std::optional<BigInt> senderBefore = balanceOf(kFrom);
        QVERIFY(before && senderBefore);
        const Run run = walletcli({QStringLiteral("send"), m_folder, QStringLiteral("--to"), QString::fromLatin1(kTo),
                                   QStringLiteral("--value"), QStringLiteral("1.5")},
                                  QByteArray(kPassword) + '\n');
        QVERIFY2(run.status == 0, run.err.constData());
        const QJsonObject out = run.json();
        QCOMPARE(out.value(QStringLiteral("status")).toString(), QStringLiteral("confirmed"));
        QCOMPARE(out.value(QStringLiteral("value")).toString(), QStringLiteral("1500000000000000000"));
        QVERIFY(out.value(QStringLiteral("hash")).toString().startsWith(QLatin1String("0x")));
        QCOMPARE(*balanceOf(kTo) - *before, BigInt("1500000000000000000"));
        const BigInt spent = *senderBefore - *balanceOf(kFrom);
        QVERIFY(spent > BigInt("1500000000000000000")); // the value and the fee
        QVERIFY(spent < BigInt("1501000000000000000"));

        // A second transfer right after the first uses the next nonce.
        const Run again = walletcli({QStringLiteral("send"), m_folder, QStringLiteral("--to"), QString::fromLatin1(kTo),
                                     QStringLiteral("--value"), QStringLiteral("0.25")},
                                    QByteArray(kPassword) + '\n');
        QVERIFY2(again.status == 0, again.err.constData());
        QCOMPARE(*balanceOf(kTo) - *before, BigInt("1750000000000000000"));
    }

    void wrongPasswordSendsNothing()
    {
        const std::optional<BigInt> before = balanceOf(kTo);
        const Run run = walletcli({QStringLiteral("send"), m_folder, QStringLiteral("--to"), QString::fromLatin1(kTo),
                                   QStringLiteral("--value"), QStringLiteral("1")},
                                  QByteArray("not-the-password\n"));
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains("取消交易"), run.err.constData());
        QCOMPARE(balanceOf(kTo), before);
    }

    void badArguments()
    {
        QCOMPARE(walletcli({QStringLiteral("send"), m_folder, QStringLiteral("--to"), QStringLiteral("0x12"),
                            QStringLiteral("--value"), QStringLiteral("1")})
                     .status,
                 2);
        QCOMPARE(walletcli({QStringLiteral("send"), m_folder, QStringLiteral("--to"), QString::fromLatin1(kTo),
                            QStringLiteral("--value"), QStringLiteral("1e3")},
                           QByteArray(kPassword) + '\n')
                     .status,
                 2);
        QCOMPARE(walletcli({QStringLiteral("fee"), m_dir.filePath(QStringLiteral("none"))}).status, 1);
    }
};

QTEST_GUILESS_MAIN(TestWalletCliSend)
#include "tst_walletcli_send.moc"
