// walletcli end to end: the phrase comes from standard input only, output is
// one JSON object, bad input fails with a message and a non-zero status, and
// neither the phrase nor a key is ever printed.

#include "testutil/test_main.h"
#include "walletcli_run.h"

#include <QTest>

namespace tst_walletcli {

namespace {

// A well-known BIP-39 test phrase. The last word carries the checksum, so it can't be swapped for
// another "abandon", as the bad checksum row below shows.
const QByteArray kPhrase =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";

using Run = qv::test::WalletCliRun;

// Runs the program as a separate process with a limit of 30 seconds. Without input it gets no
// phrase.
Run walletcli(const QStringList &args, const QByteArray &input = {})
{
    return qv::test::runWalletCli(args, input, 30000);
}

} // namespace

class TestWalletCli : public QObject
{
    Q_OBJECT

private slots:
    void deriveKnownPhrase();
    void newPhrase();
    void signMessage();
    void signTransactions_data();
    void signTransactions();
    void badInput_data();
    void badInput();
};

void TestWalletCli::deriveKnownPhrase()
{
    // The account every BIP-44 Ethereum wallet derives at m/44'/60'/0'/0/0 from this phrase.
    const Run run = walletcli({QStringLiteral("derive")}, kPhrase + '\n');
    QCOMPARE(run.status, 0);
    QCOMPARE(run.json().value(QStringLiteral("address")).toString(),
             QStringLiteral("0x9858EfFD232B4033E47d90003D41EC34EcaEda94"));
    QCOMPARE(run.json().value(QStringLiteral("path")).toString(), QStringLiteral("m/44'/60'/0'/0/0"));
    // 0x and 66 hex digits are 33 bytes, the compressed form of a public key.
    QCOMPARE(run.json().value(QStringLiteral("publicKey")).toString().size(), 2 + 66);
    QVERIFY(!run.out.contains("abandon"));

    // Blanks around the phrase and a Windows line end must not change it. The index replaces the
    // last part of the path, so this is the second account of the same phrase.
    const Run second = walletcli({QStringLiteral("derive"), QStringLiteral("--index"), QStringLiteral("1")},
                                 "  " + kPhrase + "  \r\n");
    QCOMPARE(second.status, 0);
    QCOMPARE(second.json().value(QStringLiteral("path")).toString(), QStringLiteral("m/44'/60'/0'/0/1"));
    QVERIFY(second.json().value(QStringLiteral("address")).toString() != QStringLiteral("0x9858EfFD232B4033E47d90003D41EC34EcaEda94"));
}

void TestWalletCli::newPhrase()
{
    // This command is run without any input, as it makes the phrase itself.
    const Run run = walletcli({QStringLiteral("mnemonic")});
    QCOMPARE(run.status, 0);
    const QString words = run.json().value(QStringLiteral("mnemonic")).toString();
    QCOMPARE(words.split(QLatin1Char(' ')).size(), 12);
    // A new phrase is a valid one: derive accepts it.
    QCOMPARE(walletcli({QStringLiteral("derive")}, words.toUtf8() + '\n').status, 0);
}

void TestWalletCli::signMessage()
{
    // The phrase is sent without a line break here, so the end of the input must finish it as
    // well.
    const Run run = walletcli({QStringLiteral("sign-message"), QStringLiteral("--text"), QStringLiteral("abc")}, kPhrase);
    QCOMPARE(run.status, 0);
    const QString signature = run.json().value(QStringLiteral("signature")).toString();
    // An Ethereum signature has 65 bytes: 32 for r, 32 for s and one for v, which makes 130 hex
    // digits after 0x.
    QCOMPARE(signature.size(), 2 + 130);
    // v is 27 or 28, written as 1b or 1c. Which of the two depends on the signature, so both are
    // accepted.
    QVERIFY(signature.endsWith(QStringLiteral("1b")) || signature.endsWith(QStringLiteral("1c")));
}

// The rows also mix the ways to write a number: plain JSON numbers, decimal strings and, for the
// chain id, the hex string 0x38, which is 56. The fee fields decide the type, since the JSON has
// no field for it.
void TestWalletCli::signTransactions_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("type");
    QTest::newRow("legacy") << R"({"chainId":1,"nonce":9,"gasPrice":"20000000000","gasLimit":21000,"to":"0x3535353535353535353535353535353535353535","value":"1000000000000000000"})" << 0;
    QTest::newRow("eip-1559") << R"({"chainId":"0x38","nonce":0,"maxFeePerGas":"19800000000","maxPriorityFeePerGas":1000000000,"gasLimit":37800,"to":"0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed","value":0,"data":"0xa9059cbb"})" << 2;
}

void TestWalletCli::signTransactions()
{
    QFETCH(QString, json);
    QFETCH(int, type);
    const Run run = walletcli({QStringLiteral("sign-tx"), QStringLiteral("--json"), json}, kPhrase);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.json().value(QStringLiteral("type")).toInt(), type);
    QCOMPARE(run.json().value(QStringLiteral("from")).toString(), QStringLiteral("0x9858EfFD232B4033E47d90003D41EC34EcaEda94"));
    const QString raw = run.json().value(QStringLiteral("raw")).toString();
    // A type 2 transaction starts with its type byte. A legacy one is a bare RLP list, and 0xf8
    // opens a list whose content is 56 to 255 bytes long, which fits this row; a much longer data
    // field would change that prefix.
    QVERIFY(raw.startsWith(type == 2 ? QStringLiteral("0x02") : QStringLiteral("0xf8")));
    // 32 bytes are 64 hex digits, plus 0x.
    QCOMPARE(run.json().value(QStringLiteral("hash")).toString().size(), 66);
}

// Each row names a part of the error text it expects, so a command that fails for another reason
// does not pass. The transaction rows start from one JSON text and change a single spot in it.
void TestWalletCli::badInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("message");
    const QString tx = QStringLiteral(R"({"chainId":1,"nonce":0,"gasPrice":1,"gasLimit":21000,"to":"0x3535353535353535353535353535353535353535"})");
    // The phrase is also sent on standard input, so the refusal can only come from the extra
    // argument.
    QTest::newRow("phrase as argument") << QStringList{"derive", QString::fromLatin1(kPhrase)} << kPhrase << QByteArray("standard input only");
    QTest::newRow("no phrase") << QStringList{"derive"} << QByteArray() << QByteArray("no recovery phrase");
    // Twelve words that are all in the word list, but whose last one does not match the checksum.
    QTest::newRow("bad checksum") << QStringList{"derive"} << QByteArray("abandon ").repeated(12) << QByteArray("not a valid");
    QTest::newRow("bad index") << QStringList{"derive", "--index", "-1"} << kPhrase << QByteArray("--index");
    // This is 2^31, one above the highest normal index of 2147483647; from there on the numbers
    // stand for hardened keys.
    QTest::newRow("index too large") << QStringList{"derive", "--index", "2147483648"} << kPhrase << QByteArray("--index");
    QTest::newRow("no text") << QStringList{"sign-message"} << kPhrase << QByteArray("--text");
    QTest::newRow("unknown command") << QStringList{"export-key"} << kPhrase << QByteArray("unknown command");
    QTest::newRow("not json") << QStringList{"sign-tx", "--json", "{"} << kPhrase << QByteArray("JSON object");
    QTest::newRow("both fee kinds") << QStringList{"sign-tx", "--json", QString(tx).replace(QStringLiteral("\"gasPrice\":1"), QStringLiteral("\"gasPrice\":1,\"maxFeePerGas\":2"))}
                                    << kPhrase << QByteArray("either gasPrice");
    // Only one of the two EIP-1559 fee fields is given, and the message must ask for both.
    QTest::newRow("half eip-1559") << QStringList{"sign-tx", "--json", QString(tx).replace(QStringLiteral("\"gasPrice\":1"), QStringLiteral("\"maxFeePerGas\":2"))}
                                   << kPhrase << QByteArray("both");
    QTest::newRow("missing nonce") << QStringList{"sign-tx", "--json", QString(tx).remove(QStringLiteral("\"nonce\":0,"))} << kPhrase << QByteArray("nonce");
    QTest::newRow("float value") << QStringList{"sign-tx", "--json", QString(tx).replace(QStringLiteral("\"nonce\":0"), QStringLiteral("\"nonce\":1.5"))} << kPhrase << QByteArray("nonce");
    // Takes two digits out, which leaves an address of 38 hex digits where 40 are needed.
    QTest::newRow("bad to") << QStringList{"sign-tx", "--json", QString(tx).replace(QStringLiteral("0x3535"), QStringLiteral("0x35"))} << kPhrase << QByteArray("\"to\"");
    // The address of the eip-1559 row above with one letter's case changed. The length is right,
    // so only the mixed-case checksum can reveal the error.
    QTest::newRow("bad checksum to") << QStringList{"sign-tx", "--json", QString(tx).replace(QStringLiteral("0x3535353535353535353535353535353535353535"), QStringLiteral("0x5AAeb6053F3E94C9b9A09f33669435E7Ef1BeAed"))} << kPhrase << QByteArray("checksum");
    // A 1 followed by 64 hex zeros is 2^256, the first value that no longer fits the 256 bits of
    // an amount.
    QTest::newRow("value too large") << QStringList{"sign-tx", "--json", QString(tx).replace(QStringLiteral("\"gasPrice\":1"), QStringLiteral("\"gasPrice\":1,\"value\":\"0x1") + QStringLiteral("0").repeated(64) + QStringLiteral("\""))}
                                     << kPhrase << QByteArray("value");
    // The misspelling also leaves the nonce missing. The message has to name the unknown field,
    // which tells the user more than a missing one would.
    QTest::newRow("unknown field") << QStringList{"sign-tx", "--json", QString(tx).replace(QStringLiteral("\"nonce\""), QStringLiteral("\"nounce\""))} << kPhrase << QByteArray("nounce");
}

void TestWalletCli::badInput()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, message);
    const Run run = walletcli(args, input);
    QVERIFY(run.status > 0);
    // Errors go to standard error only, so a script that reads the JSON never gets a partial
    // object.
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains(message), run.err.constData());
    // This matters most for the row with the phrase as an argument, where echoing the argument
    // would print it.
    QVERIFY(!run.err.contains("abandon"));
}

QV_TEST_GUILESS_MAIN(TestWalletCli)

} // namespace tst_walletcli

#include "tst_walletcli.moc"
