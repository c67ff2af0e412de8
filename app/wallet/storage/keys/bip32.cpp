/*
 * Turns a seed and a path text into a private key with its chain code, at the cost of one
 * HMAC-SHA512 per level. The seed overload of derivePath parses the path, builds the master node
 * and hands both to the other overload, which calls deriveChild in a loop and feeds each child
 * back in as the next parent. No state is kept between calls, and the first failing step ends the
 * walk with its error text.
 */
#include "app/wallet/storage/keys/bip32.h"

#include "app/wallet/storage/keys/crypto_hash.h"
#include "app/wallet/storage/keys/secp256k1_context.h"

#include <QStringList>

#include <secp256k1.h>

#include <algorithm>

namespace qv::wallet::bip32 {

namespace {

// Needs 64 bytes, which hmacSha512 ensures on success: the left half becomes the key, the right
// half the chain code.
ExtendedKey splitNode(const SecureBytes &i)
{
    return ExtendedKey{SecureBytes(i.begin(), i.begin() + 32), SecureBytes(i.begin() + 32, i.end())};
}

} // namespace

Result<ExtendedKey> masterKey(ByteView seed)
{
    if (seed.size() < 16 || seed.size() > 64)
        return fail(QStringLiteral("seed must be 16 to 64 bytes"));
    const secp256k1_context *ctx = secpContext();
    if (!ctx)
        return fail(QStringLiteral("secp256k1 unavailable"));
    auto i = hmacSha512(bytesOf(std::string_view("Bitcoin seed")), seed);
    if (!i)
        return fail(i.error());
    ExtendedKey node = splitNode(i.value());
    // The left half is raw hash output, so it may be zero or not below the group order; such a
    // seed has no master node.
    if (secp256k1_ec_seckey_verify(ctx, node.privateKey.data()) != 1)
        return fail(QStringLiteral("seed gives an invalid master key"));
    return node;
}

Result<ExtendedKey> deriveChild(const ExtendedKey &parent, std::uint32_t index)
{
    const secp256k1_context *ctx = secpContext();
    if (!ctx)
        return fail(QStringLiteral("secp256k1 unavailable"));
    // ExtendedKey is an open struct, so the sizes are tested first: the library reads 32 bytes
    // through a bare pointer.
    if (parent.privateKey.size() != 32 || parent.chainCode.size() != 32
        || secp256k1_ec_seckey_verify(ctx, parent.privateKey.data()) != 1)
        return fail(QStringLiteral("invalid parent key"));

    SecureBytes data;
    // Both branches fill 33 bytes and the index adds 4. Reserving them up front avoids a
    // reallocation while key bytes are in the buffer.
    data.reserve(37);
    if (index >= kHardened) {
        // The zero byte pads the 32-byte key to the length of a compressed public key.
        data.push_back(0);
        data.insert(data.end(), parent.privateKey.begin(), parent.privateKey.end());
    } else {
        secp256k1_pubkey pub;
        if (secp256k1_ec_pubkey_create(ctx, &pub, parent.privateKey.data()) != 1)
            return fail(QStringLiteral("invalid parent key"));
        unsigned char compressed[33];
        size_t length = sizeof compressed;
        secp256k1_ec_pubkey_serialize(ctx, compressed, &length, &pub, SECP256K1_EC_COMPRESSED);
        data.insert(data.end(), compressed, compressed + 33);
    }
    // The index goes in big-endian: 44 hardened, 0x8000002C, is appended as 80 00 00 2C.
    for (int shift = 24; shift >= 0; shift -= 8)
        data.push_back(static_cast<unsigned char>(index >> shift));

    auto i = hmacSha512(parent.chainCode, data);
    if (!i)
        return fail(i.error());
    ExtendedKey child = splitNode(i.value());
    // child key = IL + parent key (mod n); IL >= n or a zero sum makes the index
    // invalid (BIP-32 says: proceed with the next index; the caller decides).
    SecureBytes tweak = std::move(child.privateKey);
    // The tweak had to be moved out first, because this slot now takes a copy of the parent key,
    // which tweak_add changes in place.
    child.privateKey = parent.privateKey;
    if (secp256k1_ec_seckey_verify(ctx, tweak.data()) != 1
        || secp256k1_ec_seckey_tweak_add(ctx, child.privateKey.data(), tweak.data()) != 1)
        return fail(QStringLiteral("derivation index %1 gives an invalid key").arg(index));
    return child;
}

std::optional<std::vector<std::uint32_t>> parsePath(const QString &path)
{
    const QStringList parts = path.trimmed().split(QLatin1Char('/'));
    if (parts.isEmpty() || parts.first() != QLatin1String("m"))
        return std::nullopt;
    std::vector<std::uint32_t> out;
    // Starts after "m"; a bare "m" gives an empty list, for which derivePath returns the starting
    // node itself.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        QString part = parts[i];
        bool hardened = false;
        if (part.endsWith(QLatin1Char('\'')) || part.endsWith(QLatin1Char('h')) || part.endsWith(QLatin1Char('H'))) {
            hardened = true;
            part.chop(1);
        }
        // toULongLong alone would also take a plus sign or surrounding blanks. The empty test
        // catches "m//0", a trailing slash and a lone "'".
        if (part.isEmpty() || !std::all_of(part.cbegin(), part.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return std::nullopt;
        bool ok = false;
        const qulonglong value = part.toULongLong(&ok);
        // The top bit must be free because it carries the hardened mark: 44' becomes 0x8000002C,
        // while 2147483648 is refused.
        if (!ok || value >= kHardened)
            return std::nullopt;
        out.push_back(static_cast<std::uint32_t>(value) | (hardened ? kHardened : 0u));
    }
    return out;
}

Result<ExtendedKey> derivePath(const ExtendedKey &from, const std::vector<std::uint32_t> &indexes)
{
    ExtendedKey node = from;
    for (std::uint32_t index : indexes) {
        auto child = deriveChild(node, index);
        if (!child)
            return fail(child.error());
        node = std::move(child).value();
    }
    return node;
}

Result<ExtendedKey> derivePath(ByteView seed, const QString &path)
{
    const auto indexes = parsePath(path);
    if (!indexes)
        return fail(QStringLiteral("invalid derivation path: %1").arg(path));
    auto master = masterKey(seed);
    if (!master)
        return fail(master.error());
    return derivePath(master.value(), *indexes);
}

} // namespace qv::wallet::bip32
