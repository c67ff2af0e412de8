#include "app/wallet/storage/vault/aes_helper.h"

#include "app/wallet/storage/keys/crypto_hash.h"
#include "platform/log.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/evp.h>

#include <climits>
#include <memory>

namespace qv::wallet {

namespace {

struct CipherCtxDeleter
{
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

QByteArray toBase64(ByteView bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size())).toBase64();
}

// Strict standard Base64 (alphabet and padding); none for anything else.
std::optional<QByteArray> fromBase64(const QString &text)
{
    const QByteArray latin = text.toLatin1();
    if (QString::fromLatin1(latin) != text)
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(latin, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

Result<SecureBytes> deriveKey(ByteView password, ByteView salt)
{
    return pbkdf2HmacSha256(password, salt, AesHelper::kIterations, 32);
}

void logDecryptError(const QString &reason)
{
    qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("data decrypt error"), reason);
}

} // namespace

Result<QString> AesHelper::encryptBytes(ByteView plaintext, ByteView password)
{
    if (plaintext.size() > INT_MAX)
        return fail(QStringLiteral("plaintext too long"));
    auto salt = secureRandomBytes(kSaltBytes);
    auto nonce = secureRandomBytes(kNonceBytes);
    if (!salt || !nonce)
        return fail(QStringLiteral("secure random generator failed"));
    auto key = deriveKey(password, salt.value());
    if (!key)
        return fail(key.error());

    CipherCtx ctx(EVP_CIPHER_CTX_new());
    Bytes out(plaintext.size() + kTagBytes);
    int length = 0;
    int total = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1
        || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.value().data(), nonce.value().data()) != 1
        || EVP_EncryptUpdate(ctx.get(), out.data(), &length, plaintext.data(), static_cast<int>(plaintext.size())) != 1)
        return fail(QStringLiteral("encryption failed"));
    total = length;
    if (EVP_EncryptFinal_ex(ctx.get(), out.data() + total, &length) != 1)
        return fail(QStringLiteral("encryption failed"));
    total += length;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, out.data() + total) != 1)
        return fail(QStringLiteral("encryption failed"));
    out.resize(static_cast<std::size_t>(total + kTagBytes));

    return QString::fromLatin1(toBase64(salt.value()) + '.' + toBase64(nonce.value()) + '.' + toBase64(out));
}

Result<SecureBytes> AesHelper::decryptBytes(const QString &envelope, ByteView password)
{
    const QStringList parts = envelope.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return fail(QStringLiteral("Invalid encrypted format"));
    const auto salt = fromBase64(parts[0]);
    const auto nonce = fromBase64(parts[1]);
    const auto sealed = fromBase64(parts[2]);
    if (!salt || !nonce || !sealed)
        return fail(QStringLiteral("Invalid encrypted format"));
    // The salt length is not fixed by the format; the nonce must be what GCM was given.
    if (nonce->size() != kNonceBytes || sealed->size() < kTagBytes || salt->isEmpty())
        return fail(QStringLiteral("Invalid encrypted format"));

    auto key = deriveKey(password, bytesOf(*salt));
    if (!key)
        return fail(key.error());
    const int cipherLength = static_cast<int>(sealed->size()) - kTagBytes;
    const auto *cipher = reinterpret_cast<const unsigned char *>(sealed->constData());
    QByteArray tag = sealed->right(kTagBytes);

    CipherCtx ctx(EVP_CIPHER_CTX_new());
    SecureBytes out(static_cast<std::size_t>(cipherLength) + 16);
    int length = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1
        || EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.value().data(),
                              reinterpret_cast<const unsigned char *>(nonce->constData()))
               != 1
        || EVP_DecryptUpdate(ctx.get(), out.data(), &length, cipher, cipherLength) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1)
        return fail(QStringLiteral("decryption failed"));
    int total = length;
    if (EVP_DecryptFinal_ex(ctx.get(), out.data() + total, &length) != 1)
        return fail(QStringLiteral("authentication failed"));
    total += length;
    out.resize(static_cast<std::size_t>(total));
    return out;
}

Result<QString> AesHelper::encrypt(const QString &text, const QString &password)
{
    const SecureBytes plain = secureUtf8(text);
    const SecureBytes pass = secureUtf8(password);
    return encryptBytes(plain, pass);
}

Result<QString> AesHelper::decrypt(const QString &envelope, const QString &password)
{
    const SecureBytes pass = secureUtf8(password);
    auto plain = decryptBytes(envelope, pass);
    if (!plain) {
        logDecryptError(plain.error());
        return fail(plain.error());
    }
    const std::string_view text = textOf(plain.value());
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace qv::wallet
