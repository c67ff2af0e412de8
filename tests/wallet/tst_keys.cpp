// Keys and chain families: BIP-39 phrases and seeds, BIP-32 derivation, EIP-55
// addresses, the chain family table and the wallet / account ids.

#include "app/wallet/storage/keys/bip32.h"
#include "app/wallet/storage/keys/bip39.h"
#include "app/wallet/storage/keys/blockchain_type.h"
#include "app/wallet/storage/keys/core_mnemonic.h"
#include "app/wallet/storage/keys/crypto_hash.h"
#include "app/wallet/storage/keys/eth_address.h"
#include "app/wallet/storage/keys/hex_codec.h"
#include "app/wallet/storage/keys/multi_chain_wallet.h"
#include "app/wallet/storage/keys/wallet_account.h"

#include "platform/log.h"
#include "testutil/test_main.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <boost/multiprecision/cpp_int.hpp>

namespace tst_keys {

using namespace qv::wallet;

namespace {

// BIP-39 phrase for 128 zero bits. Eleven words have index 0; the last one holds the 7 remaining
// zero bits and the 4 checksum bits 0011, which makes index 3, about.
const char *const kAbandonAbout =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";

QString hexOf(ByteView bytes)
{
    return hex::encode(bytes);
}

// Malformed hex gives empty bytes, so a typing error in a test value shows up as a failed
// comparison.
Bytes fromHex(const QString &text)
{
    return hex::decode(text).value_or(Bytes{});
}

// A string_view need not end in a zero byte, so the length is passed along.
QString str(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Base58Check decoding of a serialised extended key (78 bytes: version, depth,
// fingerprint, child number, chain code, key), only to read the published vectors.
Bytes base58CheckDecode(const QByteArray &text)
{
    static const QByteArray alphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
    // 82 bytes are 656 bits, far beyond the built-in integer types, hence the big integer.
    boost::multiprecision::cpp_int value = 0;
    for (char c : text)
        value = value * 58 + alphabet.indexOf(c);
    Bytes raw;
    // Writes whole bytes, most significant first. A number has no leading zero bytes, which does
    // no harm here because the version bytes of xprv and xpub do not start with zero.
    export_bits(value, std::back_inserter(raw), 8, true);
    // 78 bytes of payload and 4 of checksum. The empty result for other sizes makes the size
    // checks in bip32Vector1 fail.
    if (raw.size() != 82)
        return {};
    const Bytes payload(raw.begin(), raw.end() - 4);
    // Base58Check takes the first four bytes of a double SHA-256 as checksum, so a mistyped vector
    // is caught here and not mistaken for a derivation error.
    const Hash32 once = sha256(payload);
    const Hash32 twice = sha256(once);
    if (!std::equal(raw.end() - 4, raw.end(), twice.begin()))
        return {};
    return payload;
}

} // namespace

// Tests the key code from the word list up to accounts and ids. The expected values are mostly
// published constants, so a wrong result cannot be hidden by the same mistake on both sides. Each
// test builds its own mnemonic or wallet and relies on no earlier one.
class TestKeys : public QObject
{
    Q_OBJECT

private slots:
    void wordListIsTheInstalledFile();
    void bip39Vectors_data();
    void bip39Vectors();
    void seedWithEmptyPassphrase();
    void invalidPhrases_data();
    void invalidPhrases();
    void generatedPhrases();
    void bip32Vector1_data();
    void bip32Vector1();
    void badPaths_data();
    void badPaths();
    void eip55_data();
    void eip55();
    void validateAddress_data();
    void validateAddress();
    void evmAccountOfKnownPhrase();
    void chainFamilies();
    void deriveAccountsInOrder();
    void walletAndAccountIds();
    void privateKeyRange_data();
    void privateKeyRange();
};

void TestKeys::wordListIsTheInstalledFile()
{
    // The compiled-in list is the file scripts/setup installed and checked.
    QFile file(qEnvironmentVariable("QV_BIP39_ENGLISH_PATH"));
    // With the variable unset the path is empty and the open fails, so the test fails and is not
    // silently skipped.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // The hash covers the whole file, line ends included. The order matters as much as the words,
    // because a word's position is the 11-bit value it stands for.
    QCOMPARE(hexOf(sha256(bytesOf(content))),
             QStringLiteral("2f5eed53a4727b4bf8880d8f3f199efc90e58503646d9ff8eff3a2ed3b24dbda"));
    // Trimming drops the final line break, which would otherwise add an empty entry at the end of
    // the split.
    const QList<QByteArray> lines = content.trimmed().split('\n');
    const auto &words = bip39::englishWords();
    QCOMPARE(words.size(), std::size_t(2048));
    for (std::size_t i = 0; i < words.size(); ++i)
        QCOMPARE(QByteArray(words[i].data(), static_cast<qsizetype>(words[i].size())), lines[static_cast<qsizetype>(i)]);
    // First and last index of the list, 0 and 2047, which together span the 11 bits of a word.
    QCOMPARE(bip39::wordIndex("abandon"), std::optional<int>(0));
    QCOMPARE(bip39::wordIndex("zoo"), std::optional<int>(2047));
}

void TestKeys::bip39Vectors_data()
{
    // Published BIP-39 English vectors (passphrase "TREZOR"):
    // https://github.com/trezor/python-mnemonic/blob/master/vectors.json
    QTest::addColumn<QString>("entropy");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("seed");
    // The three columns follow the derivation: entropy to words, words to seed.
    QTest::newRow("zeros-128") << "00000000000000000000000000000000" << kAbandonAbout
                               << "c55257c360c07c72029aebc1b53c05ed0362ada38ead3e3e9efa3708e53495531f09a6987599d18264c1e1c92f2cf141630c7a3c4ab7c81b2f001698e7463b04";
    // Eight words take 88 bits, exactly 11 bytes, so entropy of one repeated byte gives words that
    // repeat after the eighth. The last word differs because it carries the checksum.
    QTest::newRow("7f-128") << "7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f"
                            << "legal winner thank year wave sausage worth useful legal winner thank yellow"
                            << "2e8905819b8723fe2c1d161860e5ee1830318dbf49a83bd451cfb8440c28bd6fa457fe1296106559a3c80937a1c1069be3a3a5bd381ee6260e8d9739fce1f607";
    QTest::newRow("80-128") << "80808080808080808080808080808080"
                            << "letter advice cage absurd amount doctor acoustic avoid letter advice cage above"
                            << "d71de856f81a8acc65e6fc851a38d4d7ec216fd0796d0a6827a3ad6ed5511a30fa280f12eb2e47ed2ac03b5c462a0358d18d69fe4f985ec81778c1b370b652a8";
    // Eleven times index 2047, then 7 one bits followed by the checksum 0101, which is index 2037,
    // the word wrong.
    QTest::newRow("ff-128") << "ffffffffffffffffffffffffffffffff"
                            << "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong"
                            << "ac27495480225222079d7be181583751e86f571027b0497b5b5d11218e0a8a13332572917f0f8e5a589620c6f15b11c61dee327651a14c34e18231052e48c069";
    QTest::newRow("9e88-128") << "9e885d952ad362caeb4efe34a8e91bd2"
                              << "ozone drill grab fiber curtain grace pudding thank cruise elder eight picnic"
                              << "274ddc525802f7c828d8ef7ddbcdc5304e87ac3535913611fbbfa986d0c9e5476c91689f9c8a54fd55bd38606aa6a8595ad213d4c9c9f9aca3fb217069a41028";
    // 256 bits of entropy and 8 of checksum make 264 bits, which is 24 words of 11 bits.
    QTest::newRow("zeros-256")
        << "0000000000000000000000000000000000000000000000000000000000000000"
        << "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
           "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon art"
        << "bda85446c68413707090a52022edd26a1c9462295029f2e60cd7c4f2bbd3097170af7a4d73245cafa9c3cca8d561a7c3de6f5d4a10be8ed2a5e608d68f92fcc8";
}

void TestKeys::bip39Vectors()
{
    QFETCH(QString, entropy);
    QFETCH(QString, words);
    QFETCH(QString, seed);
    // The phrase is built from the entropy and compared first. The seed is then computed from the
    // published words, so it does not depend on the phrase built here.
    const auto phrase = bip39::entropyToMnemonic(fromHex(entropy));
    QVERIFY2(phrase.ok(), qPrintable(phrase.error()));
    QCOMPARE(str(textOf(phrase.value())), words);
    const QByteArray utf8 = words.toUtf8();
    QVERIFY(bip39::validateMnemonic(utf8.toStdString()));
    // The passphrase is part of the salt in BIP-39, so these seeds hold only for the one the
    // vectors were published with.
    const auto computed = bip39::mnemonicToSeed(utf8.toStdString(), "TREZOR");
    QVERIFY(computed.ok());
    QCOMPARE(hexOf(computed.value()), seed);
}

void TestKeys::seedWithEmptyPassphrase()
{
    // The wallet seeds with the empty passphrase; the value matches every BIP-39 tool
    // (e.g. https://iancoleman.io/bip39/ for "abandon ... about").
    const auto mnemonic = CoreMnemonic::importWords(kAbandonAbout);
    QVERIFY(mnemonic.ok());
    // The zeros-128 row has the same words but another seed, because only the passphrase differs.
    QCOMPARE(hexOf(mnemonic->seed()),
             QStringLiteral("5eb00bbddcf069084889a8ab9155568165f5c453ccb85e70811aaed6f6da5fc19a5ac40b389cd370d086206dec8aa6c43daea6690f20ad3d8d48b2d2ce9e38e4"));
    // importWords does not validate: an invalid phrase still has a seed.
    QVERIFY(CoreMnemonic::importWords("not a valid phrase").ok());
}

// Each row breaks one rule of a valid phrase. The validator does not trim, join spaces or change
// case, so typed text has to be tidied before it is passed in.
void TestKeys::invalidPhrases_data()
{
    QTest::addColumn<QString>("words");
    // The last word should carry checksum 3 for zero entropy, but abandon carries 0.
    QTest::newRow("bad checksum") << "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon";
    // The start of a listed word is not accepted in place of the word.
    QTest::newRow("unknown word") << "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abou";
    // Eleven words hold 121 bits, which fits none of the BIP-39 lengths; those go from 12 to 24
    // words in steps of three.
    QTest::newRow("11 words") << "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";
    QTest::newRow("double space") << "abandon  abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";
    QTest::newRow("capitals") << "Abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";
    QTest::newRow("trailing space") << QString::fromLatin1(kAbandonAbout) + QLatin1Char(' ');
    QTest::newRow("empty") << "";
}

void TestKeys::invalidPhrases()
{
    QFETCH(QString, words);
    QVERIFY(!bip39::validateMnemonic(words.toStdString()));
}

void TestKeys::generatedPhrases()
{
    const auto a = bip39::generateMnemonic();
    const auto b = bip39::generateMnemonic();
    QVERIFY(a.ok() && b.ok());
    // Twelve words is the default length, which means 128 bits of entropy.
    QCOMPARE(str(textOf(a.value())).split(QLatin1Char(' ')).size(), 12);
    QVERIFY(bip39::validateMnemonic(textOf(a.value())));
    QVERIFY(bip39::validateMnemonic(textOf(b.value())));
    // With 128 random bits two equal phrases are practically impossible, so equality would point
    // to a random source that repeats.
    QVERIFY(a.value() != b.value());
}

void TestKeys::bip32Vector1_data()
{
    // BIP-32 test vector 1, seed 000102030405060708090a0b0c0d0e0f:
    // https://github.com/bitcoin/bips/blob/master/bip-0032.mediawiki#test-vector-1
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("xprv");
    QTest::addColumn<QByteArray>("xpub");
    // The path m alone has no levels and gives the master node of the seed.
    QTest::newRow("m") << "m"
        << QByteArray("xprv9s21ZrQH143K3QTDL4LXw2F7HEK3wJUD2nW2nRk4stbPy6cq3jPPqjiChkVvvNKmPGJxWUtg6LnF5kejMRNNU3TGtRBeJgk33yuGBxrMPHi")
        << QByteArray("xpub661MyMwAqRbcFtXgS5sYJABqqG9YLmC4Q1Rdap9gSE8NqtwybGhePY2gZ29ESFjqJoCu1Rupje8YtGqsefD265TMg7usUDFdp6W1EGMcet8");
    QTest::newRow("m/0H") << "m/0'"
        << QByteArray("xprv9uHRZZhk6KAJC1avXpDAp4MDc3sQKNxDiPvvkX8Br5ngLNv1TxvUxt4cV1rGL5hj6KCesnDYUhd7oWgT11eZG7XnxHrnYeSvkzY7d2bhkJ7")
        << QByteArray("xpub68Gmy5EdvgibQVfPdqkBBCHxA5htiqg55crXYuXoQRKfDBFA1WEjWgP6LHhwBZeNK1VTsfTFUHCdrfp1bgwQ9xv5ski8PX9rL2dZXvgGDnw");
    // Written with H where the other rows use an apostrophe: both mark a hardened level.
    QTest::newRow("m/0H/1") << "m/0H/1"
        << QByteArray("xprv9wTYmMFdV23N2TdNG573QoEsfRrWKQgWeibmLntzniatZvR9BmLnvSxqu53Kw1UmYPxLgboyZQaXwTCg8MSY3H2EU4pWcQDnRnrVA1xe8fs")
        << QByteArray("xpub6ASuArnXKPbfEwhqN6e3mwBcDTgzisQN1wXN9BJcM47sSikHjJf3UFHKkNAWbWMiGj7Wf5uMash7SyYq527Hqck2AxYysAA7xmALppuCkwQ");
    QTest::newRow("m/0H/1/2H") << "m/0'/1/2'"
        << QByteArray("xprv9z4pot5VBttmtdRTWfWQmoH1taj2axGVzFqSb8C9xaxKymcFzXBDptWmT7FwuEzG3ryjH4ktypQSAewRiNMjANTtpgP4mLTj34bhnZX7UiM")
        << QByteArray("xpub6D4BDPcP2GT577Vvch3R8wDkScZWzQzMMUm3PWbmWvVJrZwQY4VUNgqFJPMM3No2dFDFGTsxxpG5uJh7n7epu4trkrX7x7DogT5Uv6fcLW5");
    QTest::newRow("m/0H/1/2H/2") << "m/0'/1/2'/2"
        << QByteArray("xprvA2JDeKCSNNZky6uBCviVfJSKyQ1mDYahRjijr5idH2WwLsEd4Hsb2Tyh8RfQMuPh7f7RtyzTtdrbdqqsunu5Mm3wDvUAKRHSC34sJ7in334")
        << QByteArray("xpub6FHa3pjLCk84BayeJxFW2SP4XRrFd1JYnxeLeU8EqN3vDfZmbqBqaGJAyiLjTAwm6ZLRQUMv1ZACTj37sR62cfN7fe5JnJ7dh8zL4fiyLHV");
    // A large index that is still below 2147483648, so it counts as a normal level and not a
    // hardened one.
    QTest::newRow("m/0H/1/2H/2/1000000000") << "m/0'/1/2'/2/1000000000"
        << QByteArray("xprvA41z7zogVVwxVSgdKUHDy1SKmdb533PjDz7J6N6mV6uS3ze1ai8FHa8kmHScGpWmj4WggLyQjgPie1rFSruoUihUZREPSL39UNdE3BBDu76")
        << QByteArray("xpub6H1LXWLaKsWFhvm6RVpEL9P4KfRZSW7abD2ttkWP3SSQvnyA8FSVqNTEcYFgJS2UaFcxupHiYkro49S8yGasTvXEYBVPamhGW6cFJodrTHy");
}

// Compares a derived node with the fields inside the published extended keys, so the code under
// test needs no writer for that format.
void TestKeys::bip32Vector1()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, xprv);
    QFETCH(QByteArray, xpub);
    const Bytes prv = base58CheckDecode(xprv);
    const Bytes pub = base58CheckDecode(xpub);
    // Has to come before the slicing below, since a failed decode returns empty bytes and subspan
    // may not reach past the end.
    QCOMPARE(prv.size(), std::size_t(78));
    QCOMPARE(pub.size(), std::size_t(78));

    const auto node = bip32::derivePath(fromHex(QStringLiteral("000102030405060708090a0b0c0d0e0f")), path);
    QVERIFY2(node.ok(), qPrintable(node.error()));
    // The fields before the chain code take 4 + 1 + 4 + 4 = 13 bytes: version, depth, fingerprint
    // and child number.
    QCOMPARE(hexOf(node->chainCode), hexOf(ByteView(prv).subspan(13, 32)));
    // The key field starts at 13 + 32 = 45. A private key is stored there with a zero byte in
    // front, so its 32 bytes start at 46.
    QCOMPARE(hexOf(node->privateKey), hexOf(ByteView(prv).subspan(46, 32)));
    const auto key = CorePrivateKey::importPrivateKey(node->privateKey);
    QVERIFY(key.ok());
    const auto compressed = key->publicKey();
    QVERIFY(compressed.ok());
    // The compressed public key fills all 33 bytes from 45. It is computed from the private key,
    // so this also checks the curve arithmetic.
    QCOMPARE(hexOf(compressed.value()), hexOf(ByteView(pub).subspan(45, 33)));
}

void TestKeys::badPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("empty") << "";
    QTest::newRow("no m") << "44'/60'/0'/0/0";
    QTest::newRow("letter") << "m/44'/x/0";
    // An empty level is refused and not skipped, so m//1 is not read as m/1.
    QTest::newRow("empty level") << "m//1";
    // 2147483648 is 2 to the power 31. Indexes from there on are the hardened ones, which a path
    // writes with a mark and not as a large number.
    QTest::newRow("index too large") << "m/2147483648";
    QTest::newRow("sign") << "m/-1";
}

void TestKeys::badPaths()
{
    QFETCH(QString, path);
    QVERIFY(!bip32::parsePath(path));
    // The seed is the one that works in bip32Vector1, so the path is what makes the derivation
    // fail.
    QVERIFY(!bip32::derivePath(fromHex(QStringLiteral("000102030405060708090a0b0c0d0e0f")), path).ok());
}

void TestKeys::eip55_data()
{
    // Examples of https://eips.ethereum.org/EIPS/eip-55 (mixed case, all caps, all lower).
    QTest::addColumn<QString>("address");
    QTest::newRow("mixed 1") << "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed";
    QTest::newRow("mixed 2") << "0xfB6916095ca1df60bB79Ce92cE3Ea74c37c5d359";
    QTest::newRow("mixed 3") << "0xdbF03B407c01E7cD3CBea99509d93f8DDDC8C6FB";
    QTest::newRow("mixed 4") << "0xD1220A0cf47c7B9Be7A2E6BA89F429762e7b9aDb";
    // Here the checksum happens to make each letter a capital. In the last two rows it makes each
    // one lower case.
    QTest::newRow("caps 1") << "0x52908400098527886E0F7030069857D2E4169EE7";
    QTest::newRow("caps 2") << "0x8617E340B3D01FA5F11F306F4090FD50E238070D";
    QTest::newRow("lower 1") << "0xde709f2102306220921060314715629080e2fb77";
    QTest::newRow("lower 2") << "0x27b1fdb04752bbc536007a920d24acb045561c26";
}

void TestKeys::eip55()
{
    QFETCH(QString, address);
    // Parsing the lower-case form removes the case information, so toChecksumAddress has to work
    // out each capital again.
    const auto parsed = parseEthAddress(address.toLower());
    QVERIFY(parsed);
    QCOMPARE(toChecksumAddress(*parsed), address);
    QVERIFY(hasValidChecksum(address));
    // One letter in the wrong case breaks a mixed-case checksum.
    const qsizetype letter = address.indexOf(QRegularExpression(QStringLiteral("[a-fA-F]")), 2);
    QString flipped = address;
    flipped[letter] = address[letter].isUpper() ? address[letter].toLower() : address[letter].toUpper();
    // Leaves out an address that has become all lower or all upper case, since this check is about
    // mixed case only.
    if (flipped.mid(2) != flipped.mid(2).toLower() && flipped.mid(2) != flipped.mid(2).toUpper())
        QVERIFY(!hasValidChecksum(flipped));
}

void TestKeys::validateAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("chainType");
    QTest::addColumn<bool>("valid");
    QTest::newRow("lower") << "0x5aaeb6053f3e94c9b9a09f33669435e7ef1beaed" << "evm" << true;
    QTest::newRow("eip-55") << "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed" << "evm" << true;
    // Only the shape is checked here: wrong capitals pass, although hasValidChecksum would refuse
    // them.
    QTest::newRow("bad case accepted") << "0x5AAeb6053F3E94C9b9A09f33669435E7Ef1BeAed" << "evm" << true;
    QTest::newRow("39 digits") << "0x5aaeb6053f3e94c9b9a09f33669435e7ef1beae" << "evm" << false;
    // The two extra digits bring the text to 42 characters, the length of a valid address, so the
    // length alone cannot refuse it.
    QTest::newRow("no 0x") << "5aaeb6053f3e94c9b9a09f33669435e7ef1beaed00" << "evm" << false;
    QTest::newRow("not hex") << "0x5aaeb6053f3e94c9b9a09f33669435e7ef1beaeg" << "evm" << false;
    // The same text passes as evm, so it is the chain type that is refused.
    QTest::newRow("tron") << "0x5aaeb6053f3e94c9b9a09f33669435e7ef1beaed" << "tron" << false;
    QTest::newRow("pasted private key") << "4646464646464646464646464646464646464646464646464646464646464646" << "evm"
                                        << false;
    QTest::newRow("short") << "0x12" << "evm" << false;
}

void TestKeys::validateAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, chainType);
    QFETCH(bool, valid);
    QStringList lines;
    // Collects the log lines written during this one call, so the checks below can look at them.
    qv::log::setSink([&](const QString &line) { lines << line; });
    QCOMPARE(qv::wallet::validateAddress(address, chainType), valid);
    qv::log::setSink(nullptr);
    // A long input is never written whole (it may be a pasted key).
    QCOMPARE(maskedForLog(address).contains(address), address.size() <= 10);
    if (!qv::log::debugBuild())
        return; // the wallet log prints in debug builds only
    // A valid address leaves no log line and a refused one leaves at least one.
    QCOMPARE(lines.isEmpty(), valid);
    if (chainType == QLatin1String("tron"))
        QVERIFY(lines.value(0).contains(QStringLiteral("chainType: tron, address: 0x5aae…beed (42 chars)"
                                                       " error: Unknown chainType: tron")));
    // Shorter input is left out because masking lets it through whole.
    if (address.size() > 10) {
        for (const QString &line : lines)
            QVERIFY(!line.contains(address));
    }
}

void TestKeys::evmAccountOfKnownPhrase()
{
    // "abandon ... about" at m/44'/60'/0'/0/0 is the same account in every BIP-44 Ethereum wallet.
    const auto mnemonic = CoreMnemonic::importWords(kAbandonAbout);
    QVERIFY(mnemonic.ok());
    MultiChainWallet wallet(mnemonic.value());
    // The wallet is not initialized by its constructor; the first deriveAccount call changes that,
    // as the check after it shows.
    QVERIFY(!wallet.initialized());
    const auto account = wallet.deriveAccount(QStringLiteral("evm"));
    QVERIFY2(account.ok(), qPrintable(account.error()));
    QVERIFY(wallet.initialized());
    // With no index given, the account is the first one, index 0.
    QCOMPARE(account->index(), 0u);
    QCOMPARE(account->address().value(), QStringLiteral("0x9858EfFD232B4033E47d90003D41EC34EcaEda94"));
    // Other families carry no address.
    const auto tron = wallet.deriveAccount(QStringLiteral("tron"));
    QVERIFY(tron.ok());
    // The derivation succeeds and the address is an empty text, so callers have to check for empty
    // as well as for an error.
    QCOMPARE(tron->address().value(), QString());
}

void TestKeys::chainFamilies()
{
    // The account number goes into the last level for evm.
    QCOMPARE(getBip44Path(BlockchainType::evm, 7), QStringLiteral("m/44'/60'/0'/0/7"));
    // For solana the number goes into the third level, which is hardened, and the path ends in a
    // fixed hardened 0.
    QCOMPARE(getBip44Path(BlockchainType::solana, 7), QStringLiteral("m/44'/501'/7'/0'"));
    QCOMPARE(getBip44Path(BlockchainType::doge, 0), QStringLiteral("m/44'/3'/0'/0/0"));
    QCOMPARE(blockchainTypeFromSymbol(QStringLiteral("EVM")).value(), BlockchainType::evm);
    // The symbol of this family is bitcoin. The short form, though it is the enumerator's name, is
    // not found.
    QCOMPARE(blockchainTypeFromSymbol(QStringLiteral("bitcoin")).value(), BlockchainType::btc);
    const auto btc = blockchainTypeFromSymbol(QStringLiteral("btc"));
    QVERIFY(!btc.ok());
    QCOMPARE(btc.error(), QStringLiteral("not found ChainType for symbol: btc"));
    QCOMPARE(coinDecimals(QStringLiteral("evm")), std::optional<int>(18));
    QCOMPARE(coinDecimals(QStringLiteral("tron")), std::optional<int>(6));
    QCOMPARE(coinDecimals(QStringLiteral("EVM")), std::optional<int>()); // exact match only
    // The text includes the name of the enum type in front of the value.
    QCOMPARE(enumText(WalletType::importMnemonic), QStringLiteral("WalletType.importMnemonic"));
    QCOMPARE(transactionUITypeValue(TransactionUIType::receive), QStringLiteral("2"));

    MultiChainWallet wallet(CoreMnemonic::importWords(kAbandonAbout).value());
    // Fails for the same symbol that the lookup above does not find.
    QVERIFY(!wallet.deriveAccount(QStringLiteral("btc")).ok());
}

// Derives a batch of three accounts starting at index 4 and compares each with a single
// derivation.
void TestKeys::deriveAccountsInOrder()
{
    MultiChainWallet wallet(CoreMnemonic::importWords(kAbandonAbout).value());
    const auto accounts = wallet.deriveAccounts(QStringLiteral("evm"), 3, 4);
    QVERIFY(accounts.ok());
    QCOMPARE(accounts->size(), std::size_t(3));
    for (quint32 i = 0; i < 3; ++i) {
        const WalletAccount &account = accounts.value()[i];
        QCOMPARE(account.index(), 4 + i);
        // Goes through the mnemonic and the path directly, so a batch that skipped, repeated or
        // reordered an index would give another key.
        const auto direct = wallet.mnemonic().derivePrivateKey(getBip44Path(BlockchainType::evm, 4 + i));
        QVERIFY(direct.ok());
        QCOMPARE(account.privateKey().exportPrivateKey(), direct->exportPrivateKey());
    }
    QVERIFY(accounts.value()[0].address().value() != accounts.value()[1].address().value());

    // Counts are checked before any memory is reserved for them.
    QVERIFY(!wallet.deriveAccounts(QStringLiteral("evm"), 0xffffffffu, 0).ok());
    QVERIFY(!wallet.deriveAccounts(QStringLiteral("evm"), MultiChainWallet::kMaxDeriveCount + 1, 0).ok());
    // 0x7fffffff is the last index that is not hardened. A second account would need 0x80000000,
    // so the whole request is refused and not cut to one account.
    QVERIFY(!wallet.deriveAccounts(QStringLiteral("evm"), 2, 0x7fffffffu).ok());
    // A count of zero is valid and gives an empty list, not an error.
    QVERIFY(wallet.deriveAccounts(QStringLiteral("evm"), 0, 0).value().empty());
}

void TestKeys::walletAndAccountIds()
{
    const auto a = CoreMnemonic::importWords(kAbandonAbout);
    const auto b = CoreMnemonic::importWords("legal winner thank year wave sausage worth useful legal winner thank yellow");
    // The wallet id is the hash of the phrase text as it stands, so even a different space between
    // words would give another id.
    QCOMPARE(a->walletId(), hash256(QString::fromLatin1(kAbandonAbout)));
    // 64 hex digits, the 32 bytes of a SHA-256.
    QCOMPARE(a->walletId().size(), 64);
    QVERIFY(a->walletId() != b->walletId());

    // Account id: SHA-256 of the 64 lower-case hex digits of the key, the same on every chain.
    const auto key = CorePrivateKey::fromHex("0x4646464646464646464646464646464646464646464646464646464646464646");
    // The 0x prefix is accepted on input, while hex() below returns the digits without it.
    QVERIFY(key.ok());
    const WalletAccount evm = WalletAccount::fromPrivateKey(key.value(), QStringLiteral("evm"));
    const WalletAccount tron = WalletAccount::fromPrivateKey(key.value(), QStringLiteral("tron"));
    QCOMPARE(evm.privateKeyHash(), QStringLiteral("b4325254979747a3ebaa08e42704a226aa826839d972a767c6691e78d89b6b54"));
    // The chain type does not enter the id, so one key imported for two chains can be recognised
    // as the same.
    QCOMPARE(tron.privateKeyHash(), evm.privateKeyHash());
    // An account made from a bare key has no derivation path and reports index 0.
    QCOMPARE(evm.index(), 0u);
    QCOMPARE(str(textOf(key->hex())), QStringLiteral("46").repeated(32));
}

// A private key has to be exactly 32 bytes with a value from 1 to n - 1. The rows sit on both
// sides of each limit.
void TestKeys::privateKeyRange_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("valid");
    // The group order n of secp256k1 (SEC 2, section 2.4.1).
    QTest::newRow("zero") << QStringLiteral("00").repeated(32) << false;
    // n itself is refused because it is 0 modulo the group order, the same as the zero key.
    QTest::newRow("n") << "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141" << false;
    QTest::newRow("all ones") << QStringLiteral("ff").repeated(32) << false;
    // Short input is refused, not filled up with zeros, and the next row shows that long input is
    // not cut.
    QTest::newRow("31 bytes") << QStringLiteral("46").repeated(31) << false;
    QTest::newRow("33 bytes") << QStringLiteral("46").repeated(33) << false;
    QTest::newRow("not hex") << QStringLiteral("zz").repeated(32) << false;
    QTest::newRow("one") << QStringLiteral("00").repeated(31) + QStringLiteral("01") << true;
    // The largest valid key, one below the refused n, so a comparison that is off by one fails in
    // one of the two rows.
    QTest::newRow("n-1") << "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364140" << true;
}

void TestKeys::privateKeyRange()
{
    QFETCH(QString, key);
    QFETCH(bool, valid);
    const auto parsed = CorePrivateKey::fromHex(key.toStdString());
    QCOMPARE(parsed.ok(), valid);
    // Each refused key has to come with an error text, so a caller has something to show.
    if (!valid)
        QVERIFY(!parsed.error().isEmpty());
}

QV_TEST_GUILESS_MAIN(TestKeys)

} // namespace tst_keys

#include "tst_keys.moc"
