/*
 * Builds an Ed25519 signer from a configured seed and signs with it through OpenSSL. The factories
 * form a chain: fromConfig() reads the setting, fromSeedBase64() decodes it and cuts out the seed,
 * and fromSeed() derives the public key and builds the object. The object holds the seed, not an
 * OpenSSL key, so sign() rebuilds the key on each call. loginMessage() is static and takes the
 * public key as an argument: the text names the signing key only if the caller passes
 * publicKeyBase64() of the same signer.
 */
#include "app/wallet/services/network/device_login_signer.h"

#include "platform/app_config.h"

#include <openssl/evp.h>

#include <memory>

namespace qv::wallet {

namespace {

struct PkeyDeleter
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct MdCtxDeleter
{
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxDeleter>;

constexpr std::size_t kSeedBytes = 32;
constexpr int kStoredBytes = 64;

// Gives null when OpenSSL refuses the seed, so callers test the key before use.
Pkey keyOf(const SecureBytes &seed)
{
    return Pkey(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()));
}

} // namespace

Result<DeviceLoginSigner> DeviceLoginSigner::fromConfig()
{
    // Trimmed because the strict decoding further on refuses blanks, such as a trailing line
    // break.
    QString text = AppConfig::instance().text(QLatin1String(kSeedSetting)).trimmed();
    if (text.isEmpty())
        return fail(QStringLiteral("device login seed is not configured (setting \"%1\")").arg(QLatin1String(kSeedSetting)));
    // Kept in a local so that the text is wiped on success and failure alike before returning.
    auto signer = fromSeedBase64(text);
    wipe(text);
    return signer;
}

Result<DeviceLoginSigner> DeviceLoginSigner::fromSeedBase64(const QString &seedBase64)
{
    QByteArray latin = seedBase64.toLatin1();
    auto decoded = QByteArray::fromBase64Encoding(latin, QByteArray::AbortOnBase64DecodingErrors);
    wipe(latin);
    // Text that decodes to another length may still hold key material, so it is wiped too.
    if (!decoded || (*decoded).size() != kStoredBytes) {
        if (decoded)
            wipe(*decoded);
        return fail(QStringLiteral("device login seed must be the Base64 text of 64 bytes"));
    }
    // Of the 64 bytes, 0 to 31 become the seed; 32 to 63 are not used.
    SecureBytes seed = secureCopy(bytesOf((*decoded).left(kSeedBytes)));
    wipe(*decoded);
    return fromSeed(seed);
}

Result<DeviceLoginSigner> DeviceLoginSigner::fromSeed(ByteView seed)
{
    if (seed.size() != kSeedBytes)
        return fail(QStringLiteral("an Ed25519 seed is 32 bytes"));
    SecureBytes secret = secureCopy(seed);
    const Pkey key = keyOf(secret);
    unsigned char pub[32];
    // OpenSSL reads this as the buffer's capacity and writes back the length, hence the check
    // afterwards.
    size_t length = sizeof pub;
    if (!key || EVP_PKEY_get_raw_public_key(key.get(), pub, &length) != 1 || length != sizeof pub)
        return fail(QStringLiteral("Ed25519 key creation failed"));
    const QString publicKey = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(pub), 32).toBase64());
    return DeviceLoginSigner(std::move(secret), publicKey);
}

Bytes DeviceLoginSigner::loginMessage(const QString &nonce, const QString &deviceId, const QString &publicKeyBase64)
{
    // Empty fields keep their separators: "N_D", then "_", "_" and "_P".
    const QString name;
    const QString data;
    const QByteArray text = (nonce + QLatin1Char('_') + deviceId + QLatin1Char('_') + name + QLatin1Char('_') + data
                             + QLatin1Char('_') + publicKeyBase64)
                                .toUtf8();
    return Bytes(text.begin(), text.end());
}

Result<Bytes> DeviceLoginSigner::sign(ByteView message) const
{
    const Pkey key = keyOf(m_seed);
    const MdCtx ctx(EVP_MD_CTX_new());
    Bytes signature(64, 0);
    // Capacity on entry, bytes written on return; an Ed25519 signature fills all 64.
    size_t length = static_cast<size_t>(signature.size());
    // Ed25519 is one-shot: no digest is named, the message is signed as it is.
    if (!key || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1
        || EVP_DigestSign(ctx.get(), signature.data(), &length, message.data(), message.size())
               != 1
        || length != 64)
        return fail(QStringLiteral("Ed25519 signing failed"));
    return signature;
}

Result<QString> DeviceLoginSigner::signBase64(ByteView message) const
{
    auto raw = sign(message);
    if (!raw)
        return fail(raw.error());
    const Bytes &sig = raw.value();
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(sig.data()), static_cast<qsizetype>(sig.size())).toBase64());
}

} // namespace qv::wallet
