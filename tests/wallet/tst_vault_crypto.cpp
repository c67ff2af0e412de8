// The vault envelope (PBKDF2-HMAC-SHA256 + AES-256-GCM, "salt.nonce.ct+tag")
// and the vault's random passwords.

#include "app/wallet/storage/vault/aes_helper.h"
#include "app/wallet/storage/vault/secure_password.h"
#include "platform/log.h"
#include "testutil/test_main.h"

#include <QSet>
#include <QStringList>
#include <QTest>

namespace tst_vault_crypto {

using namespace qv::wallet;

namespace {

// The four sets have 26, 26, 10 and 26 characters, 88 in all, and share none. They restate the
// generator's alphabet, so a change there has to be made here too.
const QString kLower = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
const QString kUpper = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
const QString kDigits = QStringLiteral("0123456789");
const QString kSpecial = QStringLiteral("!@#$%^&*()_+-=[]{}|;:,.<>?");

// An empty text gives false, because no character is found.
bool anyOf(const QString &text, const QString &set)
{
    return std::any_of(text.begin(), text.end(), [&](QChar c) { return set.contains(c); });
}

// Replaces part `index` of an envelope with the Base64 of its bytes after `edit`.
QString editPart(const QString &envelope, int index, const std::function<void(QByteArray &)> &edit)
{
    // The index must name an existing part. The edited bytes are encoded again as valid Base64, so
    // the damage reaches the cipher instead of being refused as bad text.
    QStringList parts = envelope.split(QLatin1Char('.'));
    QByteArray bytes = QByteArray::fromBase64(parts[index].toLatin1());
    edit(bytes);
    parts[index] = QString::fromLatin1(bytes.toBase64());
    return parts.join(QLatin1Char('.'));
}

// The plaintext, or none when decryption fails.
std::optional<QString> decrypted(const QString &envelope, const QString &password)
{
    // Drops the error text, as the tests only tell success from failure. An empty plaintext still
    // differs from none.
    const Result<QString> plain = AesHelper::decrypt(envelope, password);
    return plain ? std::optional<QString>(plain.value()) : std::nullopt;
}

} // namespace

// Each malformed or tampered case is a table row filled by the matching _data slot, so every row
// is reported under its own name.
class TestVaultCrypto : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip();
    void decryptsIndependentEnvelope();
    void tamperedEnvelopes_data();
    void tamperedEnvelopes();
    void malformedEnvelopes_data();
    void malformedEnvelopes();
    void securePasswords();
};

void TestVaultCrypto::roundTrip()
{
    const QString secret = QStringLiteral("legal winner thank year wave sausage worth useful legal winner thank yellow");
    const auto a = AesHelper::encrypt(secret, QStringLiteral("pw-1"));
    const auto b = AesHelper::encrypt(secret, QStringLiteral("pw-1"));
    QVERIFY(a && b);
    QVERIFY(*a != *b); // fresh salt and nonce every time

    const QStringList parts = a->split(QLatin1Char('.'));
    QCOMPARE(parts.size(), 3);
    // A 16-byte salt for the key derivation, then a 12-byte nonce for GCM.
    QCOMPARE(QByteArray::fromBase64(parts[0].toLatin1()).size(), 16);
    QCOMPARE(QByteArray::fromBase64(parts[1].toLatin1()).size(), 12);
    // GCM does not pad, so the ciphertext is as long as the UTF-8 text, and the 16-byte tag
    // follows it.
    QCOMPARE(QByteArray::fromBase64(parts[2].toLatin1()).size(), secret.toUtf8().size() + 16);

    QCOMPARE(decrypted(*a, QStringLiteral("pw-1")), std::optional<QString>(secret));
    QCOMPARE(decrypted(*b, QStringLiteral("pw-1")), std::optional<QString>(secret));
    // A wrong password is not detected as such: it derives another key, and the tag then fails to
    // verify.
    QCOMPARE(decrypted(*a, QStringLiteral("pw-2")), std::nullopt);
    QCOMPARE(decrypted(*a, QString()), std::nullopt);

    // Empty and non-ASCII secrets survive as UTF-8.
    const auto empty = AesHelper::encrypt(QString(), QStringLiteral("pw"));
    // An empty secret still produces a full envelope whose third part is just the tag, and it must
    // decrypt to empty text and not to a failure.
    QCOMPARE(decrypted(*empty, QStringLiteral("pw")), std::optional<QString>(QString()));
    const QString unicode = QStringLiteral("钱包 ключ 🔑");
    // The password is non-ASCII here as well, so its conversion to bytes has to be the same in
    // both directions.
    QCOMPARE(decrypted(*AesHelper::encrypt(unicode, QStringLiteral("密码")), QStringLiteral("密码")),
             std::optional<QString>(unicode));
}

void TestVaultCrypto::decryptsIndependentEnvelope()
{
    // Made outside this code (Python: hashlib.pbkdf2_hmac("sha256", pw, salt, 10000, 32) and
    // cryptography's AESGCM) with salt 00..0f and nonce 64..6f: pins the key derivation,
    // the cipher and the text form.
    const QString envelope = QStringLiteral(
        "AAECAwQFBgcICQoLDA0ODw==.ZGVmZ2hpamtsbW5v.RksdtzM3d7eiEicRUetBSZIDHDERX+zQDr7zAqFaGIeTjIuiHAY=");
    // The password and the secret both contain a non-ASCII letter, so the fixed envelope also pins
    // how text becomes bytes. A round trip alone would not notice a change made to both
    // directions.
    QCOMPARE(decrypted(envelope, QStringLiteral("pässword")),
             std::optional<QString>(QStringLiteral("abandon ümlaut secret")));
}

void TestVaultCrypto::tamperedEnvelopes_data()
{
    QTest::addColumn<int>("part");
    QTest::addColumn<int>("byte");
    // The salt is not encrypted or covered by the tag directly; changing it derives another key,
    // which makes the tag check fail.
    QTest::newRow("salt") << 0 << 3;
    QTest::newRow("nonce") << 1 << 0;
    QTest::newRow("ciphertext") << 2 << 1;
    // -1 counts from the end, so it hits the last byte of the tag whatever the length of the
    // ciphertext.
    QTest::newRow("tag") << 2 << -1;
}

void TestVaultCrypto::tamperedEnvelopes()
{
    QFETCH(int, part);
    QFETCH(int, byte);
    // The secret has 6 bytes, so the third part has 6 + 16 = 22. Byte 1 is ciphertext, and -1
    // becomes index 21 in the tag.
    const QString envelope = *AesHelper::encrypt(QStringLiteral("0x4646"), QStringLiteral("pw"));
    const QString damaged = editPart(envelope, part, [&](QByteArray &bytes) {
        const qsizetype i = byte < 0 ? bytes.size() + byte : byte;
        bytes[i] = static_cast<char>(bytes[i] ^ 0x01);
    });
    // Makes sure that the edit did change the text, since an untouched envelope would decrypt.
    QVERIFY(damaged != envelope);
    QCOMPARE(decrypted(damaged, QStringLiteral("pw")), std::nullopt);
    // A truncated tag is refused too.
    const QString truncated = editPart(envelope, 2, [](QByteArray &bytes) { bytes.chop(1); });
    QCOMPARE(decrypted(truncated, QStringLiteral("pw")), std::nullopt);
}

void TestVaultCrypto::malformedEnvelopes_data()
{
    QTest::addColumn<QString>("envelope");
    // Rows start from a real envelope, so each one is refused for its own defect. Encryption is
    // random, so the text differs from run to run.
    const QString good = *AesHelper::encrypt(QStringLiteral("secret"), QStringLiteral("pw"));
    const QStringList parts = good.split(QLatin1Char('.'));
    QTest::newRow("empty") << QString();
    QTest::newRow("two parts") << parts[0] + QLatin1Char('.') + parts[1];
    // A complete valid envelope with one part too many: the extra part must not be ignored.
    QTest::newRow("four parts") << good + QStringLiteral(".AAAA");
    QTest::newRow("bad base64") << parts[0] + QStringLiteral(".*not base64*.") + parts[2];
    // A random envelope may contain no + or /, and then the replacement changes nothing. The added
    // "-_" makes sure that characters of the other alphabet are present.
    QTest::newRow("url-safe alphabet") << parts[0] + QLatin1Char('.') + parts[1] + QLatin1Char('.')
                                              + QString(parts[2]).replace(QLatin1Char('+'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('_')) + QStringLiteral("-_");
    QTest::newRow("empty salt") << QLatin1Char('.') + parts[1] + QLatin1Char('.') + parts[2];
    // AAAA decodes to 3 bytes where the nonce needs 12; in the next row the same text is too short
    // to hold the 16-byte tag.
    QTest::newRow("short nonce") << parts[0] + QStringLiteral(".AAAA.") + parts[2];
    QTest::newRow("no tag") << parts[0] + QLatin1Char('.') + parts[1] + QStringLiteral(".AAAA");
    QTest::newRow("non-latin") << parts[0] + QLatin1Char('.') + parts[1] + QLatin1Char('.') + parts[2] + QStringLiteral("é");
}

void TestVaultCrypto::malformedEnvelopes()
{
    QFETCH(QString, envelope);
    QStringList lines;
    // The sink holds a reference to the local list, so it is removed right after the call, before
    // a failing check could leave the function.
    qv::log::setSink([&](const QString &line) { lines << line; });
    const auto result = decrypted(envelope, QStringLiteral("pw"));
    qv::log::setSink(nullptr);
    QCOMPARE(result, std::nullopt);
    if (!qv::log::debugBuild())
        return; // the wallet log prints in debug builds only
    // One failed decryption writes exactly one line, whichever part of the envelope was at fault.
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().contains(QStringLiteral("ERROR data decrypt error")));
}

void TestVaultCrypto::securePasswords()
{
    const QString all = kLower + kUpper + kDigits + kSpecial;
    // Guards the sets above: a character lost from one of them would make the membership check
    // below wrong.
    QCOMPARE(all.size(), 88);
    QSet<QString> seen;
    // Many rounds are needed because the properties are random. Of 32 characters drawn freely from
    // 88, about 2 in 100 passwords would have no digit, so 200 rounds would very likely expose a
    // generator that does not enforce every set.
    for (int i = 0; i < 200; ++i) {
        const auto password = generateSecurePassword();
        QVERIFY(password);
        QCOMPARE(password->size(), 32);
        QVERIFY(std::all_of(password->begin(), password->end(), [&](QChar c) { return all.contains(c); }));
        QVERIFY(anyOf(*password, kLower));
        QVERIFY(anyOf(*password, kUpper));
        QVERIFY(anyOf(*password, kDigits));
        QVERIFY(anyOf(*password, kSpecial));
        seen.insert(*password);
    }
    // A set drops duplicates, so a size of 200 means that no password came up twice.
    QCOMPARE(seen.size(), 200);
}

QV_TEST_GUILESS_MAIN(TestVaultCrypto)

} // namespace tst_vault_crypto

#include "tst_vault_crypto.moc"
