// walletcli create / import / list / balance on a temporary folder, against
// the fake chain-data service in this process and a private Secret Service
// (the test runs inside with_test_keyring.sh).

#include "fakes/fake_chain_data.h"
#include "fakes/fake_evm_node.h"
#include "testutil/test_main.h"
#include "walletcli_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace tst_walletcli_wallet {

using Run = qv::test::WalletCliRun;

// Each test that needs a wallet makes it in a temporary folder of its own, so none depends on
// files left by another. The fake service is shared, and its chains and token are read anew by
// later runs, so localChainAndSyncedAccounts puts back what it changes.
class TestWalletCliWallet : public QObject
{
    Q_OBJECT
private:
    // It answers from this thread, and so only while an event loop runs here.
    FakeChainData m_service;

    // Runs the tool while this process's event loop keeps serving the fake
    // (`service`: the secret-store service name, empty for the configured one).
    Run walletcli(const QStringList &args, const QByteArray &input = {}, const QString &service = {})
    {
        QProcess process;
        // The tool inherits the test's environment, including the private secret store it runs in,
        // and the entries below are laid over it.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!service.isEmpty())
            env.insert(QStringLiteral("QV_SECURE_SERVICE"), service);
        // Origin and token are read from the fake at each run, so a test that changes the token
        // affects the runs after it.
        env.insert(QStringLiteral("QV_WALLET_CHAIN_DATA_BASE"), m_service.origin());
        env.insert(QStringLiteral("QV_PARTNER_ACCESS_TOKEN"), m_service.accessToken);
        process.setProcessEnvironment(env);
        // In a session of its own, the tool has no terminal, as in a script
        // or CI, whether or not this test runs on one.
        process.setChildProcessModifier([] { ::setsid(); });
        // Connected before the start so that a quick exit is not missed.
        QSignalSpy finished(&process, &QProcess::finished);
        process.start(qEnvironmentVariable("QV_WALLETCLI_PATH"), args);
        if (!qv::test::waitedFor(process.waitForStarted(), QStringLiteral("walletcli to start")))
            return {};
        process.write(input);
        // Ends the input. The "no password line" case depends on it: the tool sees the end of the
        // input where the password should be.
        process.closeWriteChannel();
        // Waits in an event loop so the fake can answer the tool meanwhile. A blocking wait would
        // leave its requests unanswered.
        if (!qv::test::waitedFor(finished.wait(60000), QStringLiteral("walletcli %1 to end").arg(args.join(u' ')))) {
            process.kill();
            process.waitForFinished();
            return {};
        }
        // A crash is reported as -1, so it cannot pass for one of the expected failures with
        // status 1 or 2.
        Run run{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput(), process.readAllStandardError()};
        return run;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_service.listen());
        // Names under .example are reserved and lead to no real host. The chain is therefore known
        // to the tool while its node stays out of reach, which createThenList uses to get a stale
        // coin balance.
        m_service.chains = Json::array({FakeChainData::chain(QStringLiteral("56"), QStringLiteral("BSC"),
                                                             QStringLiteral("https://bsc.node.example"))});
        // The key joins chain type and chain id. The balances in createThenList are filed under
        // the same key and refer to this token address.
        m_service.tokens.insert(QStringLiteral("evm:56"),
                                Json::array({Json{{"address", "0x00000000000000000000000000000000000000aa"},
                                                  {"symbol", "USDT"}, {"decimals", 6}, {"isPin", true}}}));
    }

    void createThenList()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("wallet"));
        // With --password-stdin the password is a line of standard input, so no terminal is
        // needed.
        const Run created = walletcli({QStringLiteral("create"), QStringLiteral("--chain"), QStringLiteral("56"),
                                       QStringLiteral("--password-stdin"), folder},
                                      "secret password\n");
        QVERIFY2(created.status == 0, created.err.constData());
        const QString address = created.json().value(QStringLiteral("address")).toString();
        // 0x and 40 hexadecimal digits make 42 characters.
        QVERIFY(address.startsWith(QStringLiteral("0x")) && address.size() == 42);
        // Names end in a number that starts at 0, so the key imported later into this folder
        // becomes BNB-1.
        QCOMPARE(created.json().value(QStringLiteral("name")).toString(), QStringLiteral("BNB-0"));
        QCOMPARE(created.json().value(QStringLiteral("mnemonic")).toString().split(u' ').size(), 12);
        // The password must not be echoed in the diagnostics.
        QVERIFY(!created.err.contains("secret password"));

        // Listing is given no password: it has to work without unlocking the vault.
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
        // Standard input carries the key first and the wallet password second, the order import
        // reads them in.
        QVERIFY2(imported.status == 0, imported.err.constData());
        const QString keyAddress = imported.json().value(QStringLiteral("address")).toString();
        QCOMPARE(imported.json().value(QStringLiteral("name")).toString(), QStringLiteral("BNB-1"));
        // The last digit differs from the key above, so this is a new key with a wrong password.
        // The refusal cannot come from the account being there already.
        const Run wrong = walletcli({QStringLiteral("import"), QStringLiteral("--chain"), QStringLiteral("56"),
                                     QStringLiteral("--password-stdin"), folder},
                                    "4646464646464646464646464646464646464646464646464646464646464647\n"
                                    "not the password\n");
        QCOMPARE(wrong.status, 1);

        // The balance can only be set up now, because the address it belongs to is known from the
        // output of the import.
        m_service.balances[QStringLiteral("evm:56")].insert(
            keyAddress, Json{{"0x00000000000000000000000000000000000000aa",
                              {{"balance", "123"}, {"symbol", "USDT"},
                               {"tokenAddress", "0x00000000000000000000000000000000000000aa"}}}});
        // The coin's node (an address under .example) cannot be reached: its
        // row keeps the stored value, marked stale, and standard error says so;
        // the token balances were refreshed, so the command succeeded.
        const Run balances = walletcli({QStringLiteral("balance"), folder});
        QVERIFY2(balances.status == 0, balances.err.constData());
        QVERIFY2(balances.err.contains("could not be refreshed"), balances.err.constData());
        const QJsonArray withBalances = balances.json().value(QStringLiteral("accounts")).toArray();
        // The created account and the imported one. The import with the wrong password has added
        // no third.
        QCOMPARE(withBalances.size(), 2);
        QString usdt;
        for (const QJsonValue &a : withBalances) {
            // The service was given a balance for the imported key alone, so the other account's
            // rows are not looked at.
            if (a.toObject().value(QStringLiteral("address")).toString() != keyAddress)
                continue;
            for (const QJsonValue &b : a.toObject().value(QStringLiteral("balances")).toArray()) {
                const QJsonObject row = b.toObject();
                // The token row must come from the service with a fresh value. Any other row of
                // this account is the coin's, which could not be refreshed and must be marked
                // stale.
                if (row.value(QStringLiteral("symbol")).toString() == u"USDT") {
                    usdt = row.value(QStringLiteral("balance")).toString();
                    QCOMPARE(row.value(QStringLiteral("source")).toString(), QStringLiteral("chain-data"));
                } else {
                    QVERIFY(row.value(QStringLiteral("stale")).toBool());
                }
            }
        }
        // This also fails when the loop never met the account or its token row, because the string
        // is then still empty.
        QCOMPARE(usdt, QStringLiteral("123"));
    }

    // A folder onto the development server's local chain: a chain the
    // chain-data service lists is known to create and import; the phrase
    // account taken onto another network by network-add --switch is listed as
    // the phrase's account.
    //
    // The token is plain text, as the development server takes (no expiry to
    // read: the tool cannot renew it, so it is sent as given). A failed import
    // leaves no folder behind, and the read commands then find none.
    void localChainAndSyncedAccounts()
    {
        // Stands in for the node of chain 777, which the service does not list. network-add
        // reaches it through the address given with --rpc.
        FakeEvmNode node;
        node.chainId = QStringLiteral("777");
        QVERIFY(node.listenAll());
        const QString jwt = m_service.accessToken;
        m_service.accessToken = QStringLiteral("dev");
        // A guard puts the token back because a failing check leaves the function early, and the
        // tests after this one need the original token.
        const auto restoreToken = qScopeGuard([this, jwt] { m_service.accessToken = jwt; });
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("wallet"));
        // At this point the service lists chain 56 alone, so 31337 is unknown although phrase and
        // password are good.
        const Run unknown = walletcli({QStringLiteral("import"), QStringLiteral("--chain"), QStringLiteral("31337"),
                                       QStringLiteral("--password-stdin"), folder},
                                      "test test test test test test test test test test test junk\nsecret password\n");
        QCOMPARE(unknown.status, 1);
        QVERIFY2(unknown.err.contains("no network with chain id 31337"), unknown.err.constData());
        // The folder was not there before the failed import and must not be there after it. The
        // two read commands below then have nothing to open.
        QVERIFY(!QFileInfo::exists(folder));
        for (const QString &command : {QStringLiteral("list"), QStringLiteral("balance")}) {
            const Run empty = walletcli({command, folder});
            QVERIFY2(empty.status == 1, qPrintable(command));
            QVERIFY2(empty.err.contains("no wallet folder"), qPrintable(command + QStringLiteral(": ") + QString::fromUtf8(empty.err)));
            // Standard output stays empty on failure, so a script reading it does not take an
            // error for a result.
            QVERIFY2(empty.out.isEmpty(), qPrintable(command));
        }

        // From here on the service lists the chain. The import below repeats the earlier command
        // unchanged, so the listing alone makes the difference. This test starts no node at the
        // address given.
        m_service.chains.push_back(
            FakeChainData::chain(QStringLiteral("31337"), QStringLiteral("Local Anvil"), QStringLiteral("http://127.0.0.1:9/")));
        // Removes the last entry, which is the one just added as long as nothing else is appended
        // in this test. Scope guards run in reverse order, so this happens before the token is put
        // back.
        const auto restore = qScopeGuard([this] { m_service.chains.erase(m_service.chains.end() - 1); });
        const Run imported = walletcli({QStringLiteral("import"), QStringLiteral("--chain"), QStringLiteral("31337"),
                                        QStringLiteral("--password-stdin"), folder},
                                       "test test test test test test test test test test test junk\nsecret password\n");
        QVERIFY2(imported.status == 0, imported.err.constData());
        QCOMPARE(imported.json().value(QStringLiteral("chainId")).toString(), QStringLiteral("31337"));
        // Kept to check that the account on the second network belongs to the same wallet and was
        // not made as a new one.
        const QString walletId = imported.json().value(QStringLiteral("walletId")).toString();
        QVERIFY(!walletId.isEmpty());

        // The switch takes the phrase account onto the new chain, and the wallet password is
        // passed for it on standard input.
        const Run added = walletcli({QStringLiteral("network-add"), folder, QStringLiteral("--chain"), QStringLiteral("777"),
                                     QStringLiteral("--rpc"), node.url(), QStringLiteral("--name"), QStringLiteral("Side"),
                                     QStringLiteral("--symbol"), QStringLiteral("SIDE"), QStringLiteral("--switch")},
                                    "secret password\n");
        QVERIFY2(added.status == 0, added.err.constData());
        const Run listed = walletcli({QStringLiteral("list"), folder});
        QVERIFY2(listed.status == 0, listed.err.constData());
        // The checks inside the loop say nothing about an account that is missing from the list,
        // so a flag records that the one on chain 777 was seen.
        bool sawSynced = false;
        for (const QJsonValue &a : listed.json().value(QStringLiteral("accounts")).toArray()) {
            const QJsonObject account = a.toObject();
            QCOMPARE(account.value(QStringLiteral("type")).toString(), QStringLiteral("mnemonic"));
            QCOMPARE(account.value(QStringLiteral("walletId")).toString(), walletId);
            // Both conditions must hold for one and the same account. A synced account elsewhere,
            // or an unsynced one on 777, does not count.
            sawSynced = sawSynced || (account.value(QStringLiteral("chainId")).toString() == u"777"
                                      && account.value(QStringLiteral("synced")).toBool());
        }
        QVERIFY2(sawSynced, listed.out.constData());
    }

    // Two wallet folders with different passwords work side by side, each
    // with a vault of its own.
    void foldersAreIndependent()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("first"));
        const QString second = dir.filePath(QStringLiteral("second"));
        // The shared part of the two commands; the folder is appended as the last argument.
        const QStringList create{QStringLiteral("create"), QStringLiteral("--chain"), QStringLiteral("56"),
                                 QStringLiteral("--password-stdin")};
        const Run a = walletcli(create + QStringList{first}, "first password\n");
        QVERIFY2(a.status == 0, a.err.constData());
        const Run b = walletcli(create + QStringList{second}, "second password\n");
        QVERIFY2(b.status == 0, b.err.constData());
        // The second folder was created last. Finding the file in both shows that the first
        // folder's was neither moved nor replaced.
        QVERIFY(QFile::exists(second + QStringLiteral("/wallet_app_pwd.enc")));
        QVERIFY(QFile::exists(first + QStringLiteral("/wallet_app_pwd.enc")));
        // Each folder takes its own password only.
        const char *key = "4646464646464646464646464646464646464646464646464646464646464646\n";
        // The same key is tried twice on the second folder, first with the other folder's password
        // and then with its own. The password is the sole difference between refusal and success.
        QCOMPARE(walletcli({QStringLiteral("import"), QStringLiteral("--chain"), QStringLiteral("56"),
                            QStringLiteral("--password-stdin"), second},
                           QByteArray(key) + "first password\n")
                     .status,
                 1);
        const Run imported = walletcli({QStringLiteral("import"), QStringLiteral("--chain"), QStringLiteral("56"),
                                        QStringLiteral("--password-stdin"), second},
                                       QByteArray(key) + "second password\n");
        QVERIFY2(imported.status == 0, imported.err.constData());
        const Run listedFirst = walletcli({QStringLiteral("list"), first});
        QVERIFY2(listedFirst.status == 0, listedFirst.err.constData());
        // One account here and two in the second folder: the import went where it was told and
        // nowhere else.
        QCOMPARE(listedFirst.json().value(QStringLiteral("accounts")).toArray().size(), 1);
        QCOMPARE(walletcli({QStringLiteral("list"), second}).json().value(QStringLiteral("accounts")).toArray().size(),
                 2);
    }

    // Under a secret store without the database key, the read-only commands
    // fail and change nothing: no new key, nothing moved aside.
    void readOnlyCommandsNeverRecover()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("wallet"));
        const Run created = walletcli({QStringLiteral("create"), QStringLiteral("--chain"), QStringLiteral("56"),
                                       QStringLiteral("--password-stdin"), folder},
                                      "secret password\n");
        QVERIFY2(created.status == 0, created.err.constData());
        // entryList sorts by name, so the lists taken before and after can be compared directly. A
        // file added, removed or renamed shows up as a difference.
        const QStringList before = QDir(folder).entryList(QDir::Files);
        // Another service name in the secret store. The database key was saved under the
        // configured name, so a run with this one does not find it.
        const QString elsewhere = QStringLiteral("qv-walletcli-other-store");
        // The commands share one folder, and the comparison after each run tells which of them
        // changed something.
        for (const QString &command : {QStringLiteral("list"), QStringLiteral("balance"), QStringLiteral("db-dump"),
                                       QStringLiteral("history"), QStringLiteral("fee")}) {
            const Run run = walletcli({command, folder}, {}, elsewhere);
            QVERIFY2(run.status != 0, qPrintable(command));
            QVERIFY2(run.err.contains("not in the secret store"), qPrintable(command + QStringLiteral(": ") + QString::fromUtf8(run.err)));
            QCOMPARE(QDir(folder).entryList(QDir::Files), before);
        }
        // A write path that has to start over says so and fails.
        const Run recreated = walletcli({QStringLiteral("db-init"), folder}, {}, elsewhere);
        // This step comes last because it does change the folder. Status 1 tells a script that it
        // has not got its old database back, although a new one was made.
        QCOMPARE(recreated.status, 1);
        QVERIFY2(recreated.err.contains("moved aside"), recreated.err.constData());
        // The database it could not open is kept beside the new one.
        QVERIFY(QDir(folder).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files).size() >= 1);
    }

    // An import or create that cannot end in a wallet says why and leaves the
    // folder as it was: none where there was none, an empty one empty.
    void failedImportLeavesNothing_data()
    {
        // Each row is a command with its options, what it reads on standard input, the expected
        // exit status, and a piece of the message expected on standard error.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("said");
        // A valid phrase, so in the rows that use it the password, or the way to give it, is the
        // one thing wrong.
        const QByteArray phrase = "test test test test test test test test test test test junk\n";
        // The tool runs in a session without a terminal, so it cannot ask for the password, and
        // --password-stdin is not given. That is a usage error, hence 2 and not 1.
        QTest::newRow("no terminal") << QStringList{QStringLiteral("import")} << phrase << 2
                                     << QByteArray("or give --password-stdin");
        QTest::newRow("create without a terminal") << QStringList{QStringLiteral("create")} << QByteArray() << 2
                                                   << QByteArray("or give --password-stdin");
        // The option is given, but the input ends after the phrase.
        QTest::newRow("no password line")
            << QStringList{QStringLiteral("import"), QStringLiteral("--password-stdin")} << phrase << 1
            << QByteArray("no wallet password on standard input");
        // "abc" has 3 characters, under the minimum of 6.
        QTest::newRow("short password")
            << QStringList{QStringLiteral("import"), QStringLiteral("--password-stdin")} << phrase + "abc\n" << 1
            << QByteArray("at least 6 characters");
        // Three words are too few for a phrase. The password line is a good one, so the message
        // must be about the phrase.
        QTest::newRow("not a phrase")
            << QStringList{QStringLiteral("import"), QStringLiteral("--password-stdin")}
            << QByteArray("test test test\nsecret password\n") << 1 << QByteArray("not a valid BIP-39");
    }

    void failedImportLeavesNothing()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, input);
        QFETCH(int, status);
        QFETCH(QByteArray, said);
        QTemporaryDir dir;
        // The parent "new" does not exist either, so the check at the end also catches a directory
        // made on the way to the folder.
        const QString missing = dir.filePath(QStringLiteral("new/wallet"));
        const QString empty = dir.filePath(QStringLiteral("empty"));
        QVERIFY(QDir().mkpath(empty));
        for (const QString &folder : {missing, empty}) {
            // The first option is the command itself, and the chain goes in right after it. The
            // second row, for example, gives: create --chain 56 folder.
            const QStringList args = QStringList{options.first(), QStringLiteral("--chain"), QStringLiteral("56")}
                                     + options.mid(1) + QStringList{folder};
            const Run run = walletcli(args, input);
            QCOMPARE(run.status, status);
            QVERIFY2(run.err.contains(said), run.err.constData());
            // Nothing may be printed as a result, least of all a recovery phrase for a wallet that
            // was not made.
            QVERIFY2(run.out.isEmpty(), run.out.constData());
        }
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("new"))));
        // Hidden entries are included, so a leftover lock or temporary file with a leading dot
        // would be noticed too.
        QCOMPARE(QDir(empty).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // The read commands on a folder that is not there, or holds no wallet,
    // say so and create nothing.
    void readCommandsCreateNothing()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("no-such-wallet"));
        const QString empty = dir.filePath(QStringLiteral("empty"));
        QVERIFY(QDir().mkpath(empty));
        // The same commands that readOnlyCommandsNeverRecover runs, here with no wallet to read.
        for (const QString &command : {QStringLiteral("list"), QStringLiteral("balance"), QStringLiteral("db-dump"),
                                       QStringLiteral("fee"), QStringLiteral("history")}) {
            for (const QString &folder : {missing, empty}) {
                const Run run = walletcli({command, folder});
                QCOMPARE(run.status, 1);
                // The text checked is the part that the messages for a missing folder and for an
                // empty one have in common.
                QVERIFY2(run.err.contains("no wallet"), qPrintable(command + u' ' + QString::fromUtf8(run.err)));
            }
            // Checked after each command and not once at the end, so a failure names the command
            // that made the folder.
            QVERIFY2(!QFileInfo::exists(missing), qPrintable(command));
            QVERIFY2(QDir(empty).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), qPrintable(command));
        }
    }

    void help()
    {
        const Run run = walletcli({QStringLiteral("--help")});
        QCOMPARE(run.status, 0);
        // Help that was asked for is a result, so it goes to standard output with status 0.
        QVERIFY(run.out.contains("usage: walletcli"));
    }

    void usage()
    {
        QCOMPARE(walletcli({QStringLiteral("create"), QStringLiteral("/tmp/x")}).status, 2);       // no --chain
        // list does not take --chain, and an option that a command does not know is refused, not
        // ignored.
        QCOMPARE(walletcli({QStringLiteral("list"), QStringLiteral("--chain"), QStringLiteral("1"),
                            QStringLiteral("/tmp/x")}).status,
                 2);
        // A chain id has to be a number, so x1 is turned down as a usage error.
        QCOMPARE(walletcli({QStringLiteral("create"), QStringLiteral("--chain"), QStringLiteral("x1"),
                            QStringLiteral("/tmp/x")}).status,
                 2);
    }
};

QV_TEST_GUILESS_MAIN(TestWalletCliWallet)

} // namespace tst_walletcli_wallet

#include "tst_walletcli_wallet.moc"
