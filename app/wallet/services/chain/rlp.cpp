/*
 * Builds RLP by joining a length prefix and a payload. Strings and lists share withPrefix() and
 * differ only in their base bytes, while integers become minimal bytes first and are then encoded
 * as strings.
 */
#include "app/wallet/services/chain/rlp.h"

namespace qv::wallet::rlp {

namespace {

Bytes lengthBytes(std::size_t length)
{
    Bytes out;
    while (length) {
        out.insert(out.begin(), static_cast<unsigned char>(length & 0xff));
        length >>= 8;
    }
    return out;
}

// Up to 55 bytes the length sits in the prefix byte itself; beyond that the prefix tells how many
// length bytes follow. A string of 56 bytes starts b8 38, one of 1024 bytes b9 04 00.
Bytes withPrefix(unsigned char shortBase, unsigned char longBase, std::size_t length)
{
    if (length <= 55)
        return Bytes{static_cast<unsigned char>(shortBase + length)};
    Bytes size = lengthBytes(length);
    Bytes out{static_cast<unsigned char>(longBase + size.size())};
    out.insert(out.end(), size.begin(), size.end());
    return out;
}

} // namespace

Bytes uintBytes(const BigInt &value)
{
    Bytes out;
    export_bits(value, std::back_inserter(out), 8, true);
    // export_bits() writes a single zero byte for 0, but RLP wants the empty string.
    if (out.size() == 1 && out[0] == 0)
        out.clear();
    return out;
}

Bytes encodeBytes(ByteView bytes)
{
    // A single byte below 0x80 is its own encoding; 0x80 itself becomes 81 80.
    if (bytes.size() == 1 && bytes[0] < 0x80)
        return Bytes{bytes[0]};
    Bytes out = withPrefix(0x80, 0xb7, bytes.size());
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

std::optional<Bytes> encodeUint(const BigInt &value)
{
    if (value < 0)
        return std::nullopt;
    const Bytes raw = uintBytes(value);
    return encodeBytes(raw);
}

Bytes encodeList(const std::vector<Bytes> &items)
{
    std::size_t total = 0;
    for (const Bytes &item : items)
        total += item.size();
    Bytes out = withPrefix(0xc0, 0xf7, total);
    out.reserve(out.size() + total);
    for (const Bytes &item : items)
        out.insert(out.end(), item.begin(), item.end());
    return out;
}

} // namespace qv::wallet::rlp
