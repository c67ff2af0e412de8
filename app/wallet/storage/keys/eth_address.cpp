/*
 * Derives Ethereum addresses from public keys and converts them to and from text. parseEthAddress
 * is the base of both text checks: hasValidChecksum adds the letter-case test by rebuilding the
 * checksummed form, while validateAddress looks at the form alone and logs a refusal.
 */
#include "app/wallet/storage/keys/eth_address.h"

#include "app/wallet/storage/keys/crypto_hash.h"
#include "app/wallet/storage/keys/hex_codec.h"
#include "app/wallet/storage/keys/secp256k1_context.h"
#include "platform/log.h"

#include <secp256k1.h>

namespace qv::wallet {

Result<Address20> ethAddressOf(ByteView publicKey)
{
    const secp256k1_context *ctx = secpContext();
    if (!ctx)
        return fail(QStringLiteral("secp256k1 unavailable"));
    secp256k1_pubkey pub;
    // Takes compressed and uncompressed keys and refuses points off the curve. Serialising again
    // below gives both forms the same address.
    if (secp256k1_ec_pubkey_parse(ctx, &pub, publicKey.data(), publicKey.size()) != 1)
        return fail(QStringLiteral("invalid public key"));
    unsigned char full[65];
    size_t length = sizeof full;
    secp256k1_ec_pubkey_serialize(ctx, full, &length, &pub, SECP256K1_EC_UNCOMPRESSED);
    // Skips the leading format byte, so just the 64 bytes of the two coordinates are hashed.
    const Hash32 digest = keccak256(ByteView(full + 1, 64));
    Address20 out{};
    // The address is the last 20 of the 32 digest bytes.
    std::copy(digest.begin() + 12, digest.end(), out.begin());
    return out;
}

QString toChecksumAddress(const Address20 &address)
{
    const QString lower = hex::encode(address);
    const QByteArray ascii = lower.toLatin1();
    // The hash covers the 40 lower-case hex characters as text, without "0x", not the 20 raw
    // bytes.
    const Hash32 digest = keccak256(bytesOf(ascii));
    QString out = QStringLiteral("0x");
    for (int i = 0; i < 40; ++i) {
        const QChar c = lower[i];
        // Hex digit i pairs with half-byte i of the digest, high half first. If the first digest
        // byte is 0x93, digit 0 is raised when it is a letter (9 >= 8) and digit 1 stays lower (3
        // < 8).
        const int nibble = (digest[static_cast<std::size_t>(i / 2)] >> (i % 2 == 0 ? 4 : 0)) & 0x0f;
        out += (c.isLetter() && nibble >= 8) ? c.toUpper() : c;
    }
    return out;
}

std::optional<Address20> parseEthAddress(const QString &text)
{
    // 42 is the prefix plus 40 digits; a prefix written "0X" is refused.
    if (text.size() != 42 || !text.startsWith(QLatin1String("0x")))
        return std::nullopt;
    const auto bytes = hex::decode(text);
    if (!bytes || bytes->size() != 20)
        return std::nullopt;
    Address20 out{};
    std::copy(bytes->begin(), bytes->end(), out.begin());
    return out;
}

bool hasValidChecksum(const QString &text)
{
    const auto address = parseEthAddress(text);
    if (!address)
        return false;
    const QString digits = text.mid(2);
    // Text in a single case carries no checksum and counts as valid; only mixed case is compared.
    if (digits == digits.toLower() || digits == digits.toUpper())
        return true;
    return toChecksumAddress(*address) == text;
}

QString maskedForLog(const QString &text)
{
    // Six leading and four trailing characters would show a text this short in full anyway. A
    // longer one becomes, for example, "0x1234…abcd (42 chars)".
    if (text.size() <= 10)
        return text;
    return text.left(6) + QStringLiteral("…") + text.right(4) + QStringLiteral(" (") + QString::number(text.size())
           + QStringLiteral(" chars)");
}

bool validateAddress(const QString &address, const QString &chainType)
{
    QString error;
    // The match is exact, so "EVM" and the other families' symbols end in the unknown-type error.
    if (chainType == QLatin1String("evm")) {
        if (parseEthAddress(address))
            return true;
        error = QStringLiteral("invalid EVM address");
    } else {
        error = QStringLiteral("Unknown chainType: ") + chainType;
    }
    // Never the whole input: a pasted private key or phrase would land in the log.
    // The wallet's error line, written here: the key layer stays below the services.
    qv::log::debugLine(qv::log::wallet(), u"[Wallet] ", QStringLiteral("ERROR chainType: ") + chainType + QStringLiteral(", address: ")
                                         + maskedForLog(address) + QStringLiteral(" error: ") + error);
    return false;
}

} // namespace qv::wallet
