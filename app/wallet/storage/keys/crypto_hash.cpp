/*
 * Wraps the hash, MAC, key stretching and random functions of OpenSSL and Qt behind byte views.
 * Plain digests are returned directly, while the keyed, stretching and random functions report
 * failure through Result. OpenSSL takes several lengths as int, so those sizes are compared with
 * INT_MAX before they are narrowed.
 */
#include "app/wallet/storage/keys/crypto_hash.h"

#include "app/wallet/storage/keys/hex_codec.h"

#include <QCryptographicHash>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <climits>

namespace qv::wallet {

namespace {

QByteArrayView viewOf(ByteView data)
{
    return QByteArrayView(reinterpret_cast<const char *>(data.data()), static_cast<qsizetype>(data.size()));
}

// Common body of the two public PBKDF2 functions, which differ only in the digest passed as md.
// Zero rounds and an empty output are refused before the library is called.
Result<SecureBytes> pbkdf2(ByteView password, ByteView salt, int iterations, std::size_t length, const EVP_MD *md)
{
    if (iterations <= 0 || length == 0 || password.size() > INT_MAX || salt.size() > INT_MAX || length > INT_MAX)
        return fail(QStringLiteral("invalid key derivation parameters"));
    SecureBytes out(length);
    const int ok = PKCS5_PBKDF2_HMAC(reinterpret_cast<const char *>(password.data()), static_cast<int>(password.size()),
                                     salt.data(), static_cast<int>(salt.size()), iterations, md,
                                     static_cast<int>(length), out.data());
    if (ok != 1)
        return fail(QStringLiteral("key derivation failed"));
    return out;
}

} // namespace

Hash32 sha256(ByteView data)
{
    Hash32 out{};
    SHA256(data.data(), data.size(), out.data());
    return out;
}

Hash32 keccak256(ByteView data)
{
    const QByteArray digest = QCryptographicHash::hash(viewOf(data), QCryptographicHash::Keccak_256);
    Hash32 out{};
    // Keccak-256 digests are 32 bytes long, which makes the fixed copy length valid.
    std::copy(digest.cbegin(), digest.cbegin() + 32, out.begin());
    return out;
}

QString hash256(const QString &text)
{
    SecureBytes utf8 = secureUtf8(text);
    // The explicit view selects the byte overload, so both forms give the same text for the same
    // UTF-8 bytes.
    return hash256(ByteView(utf8));
}

QString hash256(ByteView utf8)
{
    const Hash32 digest = sha256(utf8);
    return hex::encode(digest);
}

Result<SecureBytes> hmacSha512(ByteView key, ByteView data)
{
    if (key.size() > INT_MAX)
        return fail(QStringLiteral("HMAC key too long"));
    SecureBytes out(64);
    unsigned int outLength = 0;
    // A null return means failure. The length is checked as well because callers such as splitNode
    // in the BIP-32 code cut the result at fixed offsets.
    if (!HMAC(EVP_sha512(), key.data(), static_cast<int>(key.size()), data.data(), data.size(), out.data(), &outLength)
        || outLength != 64)
        return fail(QStringLiteral("HMAC-SHA512 failed"));
    return out;
}

Result<SecureBytes> pbkdf2HmacSha512(ByteView password, ByteView salt, int iterations, std::size_t length)
{
    return pbkdf2(password, salt, iterations, length, EVP_sha512());
}

Result<SecureBytes> pbkdf2HmacSha256(ByteView password, ByteView salt, int iterations, std::size_t length)
{
    return pbkdf2(password, salt, iterations, length, EVP_sha256());
}

Result<SecureBytes> secureRandomBytes(std::size_t count)
{
    SecureBytes out(count);
    // A count of zero skips the generator and gives an empty result. On any return but 1 the
    // buffer is dropped, so unfilled bytes never pass as random.
    if (count > INT_MAX || (count && RAND_priv_bytes(out.data(), static_cast<int>(count)) != 1))
        return fail(QStringLiteral("secure random generator failed"));
    return out;
}

} // namespace qv::wallet
