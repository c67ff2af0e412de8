// walletcli send / fee end to end: a wallet folder whose current account is a
// funded development key on a local anvil node, the key in the vault behind a
// wallet password, and real transfers that get mined. The network's first node
// is a proxy in front of anvil that misbehaves on request (a lost answer, a
// made-up hash and receipt, an inflated fee history, "underpriced"); anvil
// itself is the second node. Runs inside with_test_keyring.sh; skipped when
// anvil is not installed.

#include "app/wallet/services/blockchain/eth_client.h"
#include "app/wallet/storage/db/app_database.h"
#include "app/wallet/services/data/wallet_db_open.h"
#include "app/wallet/storage/keys/core_private_key.h"
#include "app/wallet/storage/keys/wallet_account.h"
#include "app/wallet/storage/kv/storage_impl.h"
#include "app/wallet/storage/kv/wallet_folders.h"
#include "app/wallet/storage/vault/secure_storage_impl.h"
#include "platform/secure_storage.h"
#include "tests/fakes/misbehaving_node_proxy.h"
#include "testutil/port_block.h"
#include "testutil/test_main.h"
#include "walletcli_run.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace tst_walletcli_send {

using namespace qv::wallet;

namespace {

// anvil's development account 0 (funded with 10000 ETH by anvil) and account 1.
const char *const kKey = "ac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80";
// This must be the address that belongs to kKey. prepareFolder writes it into the account row as
// given, while the row's id is worked out from the key, so the two constants can only change
// together.
const char *const kFrom = "0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266";
// The recipient of the transfers. The tests share one chain and earlier payments stay on it, so
// they compare this balance before and after a run and never expect a fixed total.
const char *const kTo = "0x70997970C51812dc3A010C7d01b50e0d17dc79C8";
// prepareFolder locks the vault with this password, and the sends pass it as a line on standard
// input.
const char *const kPassword = "walletcli-test-pw";

// Lets plain test code call a coroutine. QCoro::waitFor runs an event loop until the task ends, so
// the proxy living in this thread can still answer while a test waits.
template <class T>
T await(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

using Run = qv::test::WalletCliRun;

// Runs the tool while this process's event loop keeps serving the proxy.
Run walletcli(const QStringList &args, const QByteArray &input = {})
{
    QProcess process;
    // The spy is connected before the start, so the end of a very short run is recorded too.
    QSignalSpy finished(&process, &QProcess::finished);
    // With the variable unset the program name is empty, the start fails, and the caller gets a
    // default Run.
    process.start(qEnvironmentVariable("QV_WALLETCLI_PATH"), args);
    if (!qv::test::waitedFor(process.waitForStarted(), QStringLiteral("walletcli to start")))
        return {};
    process.write(input);
    // Closing the channel takes effect once the written input has gone out. A tool that reads more
    // lines than it was given then meets the end of input and does not hang until the timeout.
    process.closeWriteChannel();
    // Waiting on the spy spins the event loop. QProcess::waitForFinished would block this thread,
    // and with it the proxy the tool is talking to, so neither side could go on.
    if (!qv::test::waitedFor(finished.wait(120000), QStringLiteral("walletcli %1 to end").arg(args.join(u' ')))) {
        process.kill();
        // Reaps the killed child before the QProcess goes out of scope, since destroying one that
        // still runs makes Qt warn and block.
        process.waitForFinished();
        return {};
    }
    // A crashed process has no meaningful exit code. It becomes -1, which matches none of the
    // statuses the tests expect (0, 1, 2 and 3).
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

} // namespace

// Qt Test runs the slots in the order they are declared, here against one chain and one wallet
// folder that initTestCase prepares. Transfers, nonces and history therefore add up from test to
// test. The tool reaches anvil through the proxy, while the checks ask anvil directly, so a
// scripted fault can mislead the tool but not the test's own readings.
class TestWalletCliSend : public QObject
{
    Q_OBJECT
private:
    QProcess m_anvil;
    // anvil's own address. The balance and nonce checks use it, and it is also the second node in
    // the stored network.
    QString m_rpc;
    // Built once anvil answers, because it needs m_rpc, and null until then. prepareFolder reads
    // its origin, so it has to exist before the folder is prepared.
    std::unique_ptr<MisbehavingNodeProxy> m_proxy;
    QTemporaryDir m_dir;
    QString m_folder;

    // Reads the balance in wei straight from anvil, past the proxy.
    std::optional<BigInt> balanceOf(const char *address)
    {
        EthClient client = EthClient::fromUrl(m_rpc);
        return await(client.balance(QString::fromLatin1(address)));
    }

    // A wallet folder as the wallet leaves it: database with the node's network
    // and the account, vault with the app password and the key (its
    // secret-store entries under the plain keys, as a wallet from before the
    // per-folder scoping left them).
    QCoro::Task<Status> prepareFolder()
    {
        // Both folder arguments are the same path, so the key-value store sits in the folder that
        // the tool is later given, beside the database and the vault.
        const WalletFolders folders(m_folder, m_folder);
        Result<std::unique_ptr<StorageImpl>> kv = StorageImpl::init(folders);
        if (!kv)
            co_return fail(kv.error());
        // The database path depends on an id kept in the key-value store, so that store must be
        // initialised first.
        const QString path = WalletDbOpener::databasePath(m_folder, kv.value()->readDbUuid());
        SecureStorage storage;
        SecureStorageSecrets secrets(storage);
        // The storage, the secrets and the vault build on one another in this order. As locals of
        // a coroutine they live in its frame and last across the co_awaits below.
        SecureStorageImpl vault(m_folder, secrets);
        const bool allowRecovery = true;
        Result<std::shared_ptr<AppDatabase>> db = co_await WalletDbOpener::initDB(path, allowRecovery, &vault);
        if (!db)
            co_return fail(db.error());

        NetworkData network;
        // The proxy is the primary node and anvil the listed alternative. lostAnswerIsPaidOnce
        // depends on this: when the first node's answer is lost, the second can still tell what
        // became of the transfer.
        network.rpcUrl = m_proxy->origin();
        network.serverRpcs = QStringLiteral("[{\"uri\":\"%1\",\"name\":\"anvil\"}]").arg(m_rpc);
        // The same chain id has to appear in the network, the account row and the current-account
        // record. They belong together through this value, and initTestCase checks that anvil
        // reports it too.
        network.chainid = QStringLiteral("31337");
        network.chainType = QStringLiteral("evm");
        network.name = QStringLiteral("Anvil");
        network.symbol = QStringLiteral("ETH");
        // With 18 decimals, an amount of 1.5 on the command line becomes 1500000000000000000 wei,
        // the figure sendIsMined expects.
        network.decimals = 18;
        if (Status s = db.value()->insertOne(NetworkCompanion::fromRow(network)); !s)
            co_return s;

        Result<CorePrivateKey> key = CorePrivateKey::fromHex(kKey);
        if (!key)
            co_return fail(key.error());
        const WalletAccount walletAccount = WalletAccount::fromPrivateKey(key.value(), QStringLiteral("evm"));
        AccountAddressData account;
        // The row's id comes from the key, and the vault entry further down is saved from the same
        // key object.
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
        // The order matters: the app password is created under the wallet password, then read back
        // with it. What that read returns, not the typed password, is what the private key is
        // stored under.
        Result<QString> appPassword = co_await vault.readAppPwd(password);
        if (!appPassword)
            co_return fail(appPassword.error());
        if (Status s = co_await vault.saveAccountPrivateKey(key.value(), appPassword.value()); !s)
            co_return s;
        // The fee and send commands in these tests name neither an account nor a chain, so this
        // record decides which one they use. It has to match the account row inserted above.
        Json current = Json::object();
        current["address"] = kFrom;
        current["chainid"] = "31337";
        current["chain_type"] = "evm";
        co_return kv.value()->changeCurrentAccount(current);
    }

private slots:
    void initTestCase()
    {
        const QString anvil = qEnvironmentVariable("QV_ANVIL_PATH");
        // An unset variable gives an empty path, which does not exist, so that case is skipped as
        // well. A skip in initTestCase skips the remaining tests of the class.
        if (!QFile::exists(anvil))
            QSKIP(qPrintable(QStringLiteral("anvil is not installed at %1 (scripts/setup installs it from the npm "
                                            "package @foundry-rs/anvil)")
                                 .arg(anvil)));
        const quint16 port = qv::test::ownFreePort();
        m_rpc = QStringLiteral("http://127.0.0.1:%1").arg(port);
        m_anvil.setProcessChannelMode(QProcess::MergedChannels);
        m_anvil.start(anvil, {QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                              QString::number(port), QStringLiteral("--silent")});
        QVERIFY2(m_anvil.waitForStarted(), qPrintable(m_anvil.errorString()));
        // Ready when it answers.
        std::optional<BigInt> chainId;
        // A refused connection fails at once and costs little more than the 100 ms pause, so 100
        // rounds give anvil about 10 seconds to start. The loop ends at the first answer.
        for (int i = 0; i < 100 && !chainId; ++i) {
            EthClient client = EthClient::fromUrl(m_rpc);
            chainId = await(client.getChainid(Millis(1000)));
            if (!chainId)
                QTest::qWait(100);
        }
        // Comparing the optional itself covers both failures: no answer in the whole loop, and an
        // answer from a node on another chain.
        QCOMPARE(chainId, std::optional<BigInt>(31337));
        m_proxy = std::make_unique<MisbehavingNodeProxy>(m_rpc);
        QVERIFY(m_proxy->listen());
        QVERIFY(m_dir.isValid());
        m_folder = m_dir.filePath(QStringLiteral("wallet"));
        QVERIFY(QDir().mkpath(m_folder));
        const Status prepared = await(prepareFolder());
        // prepareFolder hands its failure back as a Status because QVERIFY leaves with a plain
        // return, which a coroutine does not allow. The check is made here instead.
        QVERIFY2(prepared.ok(), qPrintable(prepared.error()));
    }
    void cleanupTestCase()
    {
        // anvil was never started if the test was skipped, and it may have ended by itself, so
        // only a live process is stopped. It gets 5 seconds to leave on its own before it is
        // killed.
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
        // A plain transfer costs 21000 gas, and the upper limit is 1.8 times that: 21000 × 1.8 =
        // 37800.
        QCOMPARE(standard.value(QStringLiteral("maxGasLimit")).toString(), QStringLiteral("37800"));
    }

    // Builds a send to kTo. The extra options replace the default --yes and are not added to it,
    // so a test that passes --max-fee sends without --yes. Qt Test does not run this slot or the
    // two helpers below as tests, because they take arguments and return a value.
    QStringList sendArgs(const char *value, const QStringList &extra = {QStringLiteral("--yes")}) const
    {
        return QStringList{QStringLiteral("send"), m_folder, QStringLiteral("--to"), QString::fromLatin1(kTo),
                           QStringLiteral("--value"), QString::fromLatin1(value)}
               + extra;
    }

    std::optional<BigInt> nonceOf(const char *address)
    {
        EthClient client = EthClient::fromUrl(m_rpc);
        // "latest" counts mined transactions and leaves out pending ones. The result is the
        // sender's next nonce, and a rise of one means that exactly one more transaction was
        // mined.
        Json params = Json::array({address, "latest"});
        const Result<Json> n = await(client.rpc().call(QStringLiteral("eth_getTransactionCount"), params));
        return n ? JsonRpc::quantity(n.value()) : std::nullopt;
    }

    // Looks a transfer up through the tool's own history command. A failed run gives an empty
    // object whose fields read as empty strings, so a comparison with an expected status fails.
    QJsonObject historyOf(const QString &hash)
    {
        const Run run = walletcli({QStringLiteral("history"), m_folder, QStringLiteral("--hash"), hash});
        return run.status == 0 ? run.json() : QJsonObject();
    }

    void sendIsMined()
    {
        const std::optional<BigInt> before = balanceOf(kTo);
        const std::optional<BigInt> senderBefore = balanceOf(kFrom);
        // Both readings are dereferenced below, so they must hold a value first.
        QVERIFY(before && senderBefore);
        const Run run = walletcli(sendArgs("1.5"), QByteArray(kPassword) + '\n');
        QVERIFY2(run.status == 0, run.err.constData());
        QVERIFY2(run.err.contains("network fee up to"), run.err.constData());
        const QJsonObject out = run.json();
        QCOMPARE(out.value(QStringLiteral("status")).toString(), QStringLiteral("confirmed"));
        QCOMPARE(out.value(QStringLiteral("value")).toString(), QStringLiteral("1500000000000000000"));
        QVERIFY(out.value(QStringLiteral("hash")).toString().startsWith(QLatin1String("0x")));
        // The recipient pays no fee, so its gain is exact. The sender's loss can only be bounded.
        QCOMPARE(*balanceOf(kTo) - *before, BigInt("1500000000000000000"));
        const BigInt spent = *senderBefore - *balanceOf(kFrom);
        QVERIFY(spent > BigInt("1500000000000000000")); // the value and the fee
        // The upper bound leaves 0.001 ETH for the fee. That is 10^15 wei, or about 47 gwei per
        // unit for a transfer of 21000 gas.
        QVERIFY(spent < BigInt("1501000000000000000"));
        // Recorded, and settled from its receipt.
        const QJsonObject row = historyOf(out.value(QStringLiteral("hash")).toString());
        QCOMPARE(row.value(QStringLiteral("status")).toString(), QStringLiteral("succeeded"));
        QCOMPARE(row.value(QStringLiteral("amount")).toString(), QStringLiteral("1.5"));
        QCOMPARE(row.value(QStringLiteral("type")).toString(), QStringLiteral("native"));

        // A second transfer right after the first uses the next nonce.
        const Run again = walletcli(sendArgs("0.25"), QByteArray(kPassword) + '\n');
        QVERIFY2(again.status == 0, again.err.constData());
        // The starting point is still the reading from before the first transfer: 1.5 + 0.25 =
        // 1.75 ETH.
        QCOMPARE(*balanceOf(kTo) - *before, BigInt("1750000000000000000"));
    }

    // Nothing is signed without --yes or within --max-fee.
    void feeNeedsConsent()
    {
        const std::optional<BigInt> before = balanceOf(kTo);
        const int sends = m_proxy->sendsSeen();
        // The empty list drops the default --yes, so the fee is shown but not agreed to. Status 3
        // stands for that, apart from 1 for a failure and 2 for bad arguments.
        const Run asked = walletcli(sendArgs("1", {}), QByteArray(kPassword) + '\n');
        QCOMPARE(asked.status, 3);
        QVERIFY2(asked.err.contains("network fee up to") && asked.err.contains("--yes"), asked.err.constData());
        // 0.0000000001 ETH is 10^8 wei, under 5000 wei per unit for 21000 gas, which is below what
        // the tool quotes.
        const Run tooLow = walletcli(sendArgs("1", {QStringLiteral("--max-fee"), QStringLiteral("0.0000000001")}),
                                     QByteArray(kPassword) + '\n');
        QCOMPARE(tooLow.status, 3);
        // The proxy's count shows that no send reached the first node. The unchanged balance
        // covers the second node, which the proxy cannot see.
        QCOMPARE(m_proxy->sendsSeen(), sends);
        QCOMPARE(balanceOf(kTo), before);
        // This run has no --yes either: a limit the fee fits into counts as consent.
        const Run within = walletcli(sendArgs("1", {QStringLiteral("--max-fee"), QStringLiteral("0.01")}),
                                     QByteArray(kPassword) + '\n');
        QVERIFY2(within.status == 0, within.err.constData());
        QCOMPARE(*balanceOf(kTo) - *before, BigInt("1000000000000000000"));
    }

    // The node answers the send, but the answer is lost on the way back: the
    // transfer is found by its own hash on the second node and reported, and
    // it is paid once.
    void lostAnswerIsPaidOnce()
    {
        const std::optional<BigInt> before = balanceOf(kTo);
        const std::optional<BigInt> nonce = nonceOf(kFrom);
        m_proxy->scriptSends({MisbehavingNodeProxy::SendFault::loseAnswer});
        const Run run = walletcli(sendArgs("2"), QByteArray(kPassword) + '\n');
        QVERIFY2(run.status == 0, run.err.constData());
        const QString status = run.json().value(QStringLiteral("status")).toString();
        // Either status is accepted here. The balance, the nonce and the history row below settle
        // what really happened.
        QVERIFY2(status == u"confirmed" || status == u"pending", run.out.constData());
        QCOMPARE(*balanceOf(kTo) - *before, BigInt("2000000000000000000"));
        // A second payment signed with a fresh nonce would raise the count by two and the balance
        // by 4 ETH.
        QCOMPARE(*nonceOf(kFrom), *nonce + 1);
        QCOMPARE(historyOf(run.json().value(QStringLiteral("hash")).toString()).value(QStringLiteral("status")).toString(),
                 QStringLiteral("succeeded"));
    }

    // A node that answers a made-up hash (and has a made-up receipt for it)
    // for a transaction it never passed on: not confirmed, nothing paid.
    void madeUpHashIsNotBelieved()
    {
        const std::optional<BigInt> before = balanceOf(kTo);
        const std::optional<BigInt> nonce = nonceOf(kFrom);
        m_proxy->scriptSends({MisbehavingNodeProxy::SendFault::fakeHash});
        const Run run = walletcli(sendArgs("3"), QByteArray(kPassword) + '\n');
        QCOMPARE(run.status, 1);
        QVERIFY(!run.out.contains("confirmed"));
        QCOMPARE(balanceOf(kTo), before);
        // An unchanged nonce shows that anvil mined nothing from the sender, not merely that the
        // recipient got nothing.
        QCOMPARE(nonceOf(kFrom), nonce);
    }

    // An inflated fee history is held to what the node asks: the tiers stay
    // near the node's gas price, and a send within a small --max-fee goes through.
    void inflatedFeeHistoryIsBounded()
    {
        m_proxy->inflateFeeHistory = true;
        const Run fee = walletcli({QStringLiteral("fee"), m_folder});
        const Run sent = walletcli(sendArgs("0.001", {QStringLiteral("--max-fee"), QStringLiteral("0.001")}),
                                   QByteArray(kPassword) + '\n');
        // The switch is turned back before the first check. A failing check returns from the
        // function at once, and the tests after it would otherwise run against inflated fees.
        m_proxy->inflateFeeHistory = false;
        QVERIFY2(fee.status == 0, fee.err.constData());
        EthClient client = EthClient::fromUrl(m_rpc);
        // The yardstick is read from anvil itself, so the inflated history has no part in it.
        const Result<Json> price = await(client.rpc().call(QStringLiteral("eth_gasPrice"), Json::array()));
        QVERIFY(price);
        const BigInt gasPrice = *JsonRpc::quantity(price.value());
        // The bound worked out below comes to 3 × 1.8 = 5.4 times the gas price. Allowing 9 times
        // leaves room for the price to move between the quote and this reading.
        for (const char *tier : {"slow", "standard", "fast"}) {
            const QJsonObject t = fee.json().value(QLatin1String(tier)).toObject();
            const BigInt maxFeePerGas(t.value(QStringLiteral("maxFeePerGas")).toString().toStdString());
            // (base fee ≤ 2 × gas price + tip ≤ 3 × gas price) × 1.8
            QVERIFY2(maxFeePerGas <= gasPrice * 9, qPrintable(t.value(QStringLiteral("maxFeePerGas")).toString()));
        }
        QVERIFY2(sent.status == 0, sent.err.constData());
    }

    // "underpriced" raises the fee, but never beyond --max-fee.
    void underpricedStaysWithinTheLimit()
    {
        const std::optional<BigInt> before = balanceOf(kTo);
        const Run fee = walletcli({QStringLiteral("fee"), m_folder});
        QVERIFY2(fee.status == 0, fee.err.constData());
        // The quoted fee becomes the limit, so the first attempt fits but a raised one has no
        // room.
        const QString exact = fee.json().value(QStringLiteral("standard")).toObject().value(QStringLiteral("maxFee")).toString();
        m_proxy->scriptSends({MisbehavingNodeProxy::SendFault::underpriced});
        const Run capped = walletcli(sendArgs("1", {QStringLiteral("--max-fee"), exact}), QByteArray(kPassword) + '\n');
        // The status is 1 and not 3: the fee was within the limit, and it was the node that turned
        // the send down.
        QCOMPARE(capped.status, 1);
        QCOMPARE(balanceOf(kTo), before);
        // The fault is scripted anew for the second run. With plain --yes there is no limit, so
        // the raised fee can go through.
        m_proxy->scriptSends({MisbehavingNodeProxy::SendFault::underpriced});
        const Run raised = walletcli(sendArgs("1"), QByteArray(kPassword) + '\n');
        QVERIFY2(raised.status == 0, raised.err.constData());
        QCOMPARE(*balanceOf(kTo) - *before, BigInt("1000000000000000000"));
    }

    // node-set checks the node's chain id before it stores it, and says which
    // of the three it met: another chain, no node, or no node address at all.
    void nodeSet()
    {
        const Run wrong = walletcli({QStringLiteral("node-set"), m_folder, QStringLiteral("--chain"),
                                     QStringLiteral("1"), QStringLiteral("--rpc"), m_rpc});
        QCOMPARE(wrong.status, 1);
        QVERIFY2(wrong.err.contains("answered the chain id 31337, not 1"), wrong.err.constData());
        const Run closed = walletcli({QStringLiteral("node-set"), m_folder, QStringLiteral("--chain"),
                                      QStringLiteral("31337"), QStringLiteral("--rpc"),
                                      QStringLiteral("http://127.0.0.1:1")});
        // A node that cannot be reached is a failure, status 1. Text that is no address at all is
        // a usage error, status 2, in the next case.
        QCOMPARE(closed.status, 1);
        QVERIFY2(closed.err.contains("no node answered the chain id at http://127.0.0.1:1")
                     && !closed.err.contains("(none)"),
                 closed.err.constData());
        const Run notUrl = walletcli({QStringLiteral("node-set"), m_folder, QStringLiteral("--chain"),
                                      QStringLiteral("31337"), QStringLiteral("--rpc"), QStringLiteral("not a url")});
        QCOMPARE(notUrl.status, 2);
        QVERIFY2(notUrl.err.contains("\"not a url\" is not a node address"), notUrl.err.constData());
        // This stores the origin prepareFolder had already stored, so the tests that follow still
        // go through the proxy.
        const Run set = walletcli({QStringLiteral("node-set"), m_folder, QStringLiteral("--chain"),
                                   QStringLiteral("31337"), QStringLiteral("--rpc"), m_proxy->origin()});
        QVERIFY2(set.status == 0, set.err.constData());
        QCOMPARE(set.json().value(QStringLiteral("rpc_url")).toString(), m_proxy->origin());
    }

    // A wrong password is said once, in English, and nothing is sent.
    void wrongPasswordSendsNothing()
    {
        const std::optional<BigInt> before = balanceOf(kTo);
        const Run run = walletcli(sendArgs("1"), QByteArray("not-the-password\n"));
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains("wrong wallet password") && run.err.contains("nothing was signed"),
                 run.err.constData());
        // The message must not also call the send cancelled, in Chinese or in English.
        QVERIFY2(!run.err.contains("取消交易") && !run.err.contains("cancelled"), run.err.constData());
        QCOMPARE(balanceOf(kTo), before);
    }

    // A send above the balance names the shortfall before it asks for the
    // password, and signs nothing.
    void sendAboveTheBalance()
    {
        const std::optional<BigInt> before = balanceOf(kTo);
        const std::optional<BigInt> nonce = nonceOf(kFrom);
        const Run run = walletcli(sendArgs("1000000"), QByteArray(kPassword) + '\n');
        QCOMPARE(run.status, 1);
        // Before this test the account has sent less than 6 of its 10000 ETH, so about 990006 ETH
        // are missing. Checking just the leading 99 keeps the test independent of the exact fees
        // and of which tests ran before.
        QVERIFY2(run.err.contains("not enough for 1000000 ETH and a network fee of up to")
                     && run.err.contains("short by 99"),
                 run.err.constData());
        // The failure must come from the tool's own comparison with the balance, not from an
        // attempt to send.
        QVERIFY2(!run.err.contains("Failed to send transaction"), run.err.constData());
        QCOMPARE(balanceOf(kTo), before);
        QCOMPARE(nonceOf(kFrom), nonce);
    }

    void badArguments()
    {
        // The recipient is far too short for an address, which is a usage error, so no password is
        // needed on standard input.
        QCOMPARE(walletcli({QStringLiteral("send"), m_folder, QStringLiteral("--to"), QStringLiteral("0x12"),
                            QStringLiteral("--value"), QStringLiteral("1")})
                     .status,
                 2);
        // An amount in exponent form is refused and not read as 1000.
        QCOMPARE(walletcli(sendArgs("1e3"), QByteArray(kPassword) + '\n').status, 2);
        // These arguments are well formed and merely name a folder that does not exist, hence
        // status 1 and not 2.
        QCOMPARE(walletcli({QStringLiteral("fee"), m_dir.filePath(QStringLiteral("none"))}).status, 1);
    }
};

QV_TEST_GUILESS_MAIN(TestWalletCliSend)

} // namespace tst_walletcli_send

#include "tst_walletcli_send.moc"
