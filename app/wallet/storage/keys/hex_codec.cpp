/*
 * Turns bytes into lower-case hex and back, each direction with an ordinary and a self-wiping
 * variant. Both encoders read the same digit table, and every decoder ends in decodeInto(). The
 * QString decode first narrows its text to Latin-1 and then calls the string_view one.
 */
#include "app/wallet/storage/keys/hex_codec.h"

namespace qv::wallet::hex {

namespace {

constexpr char kDigits[] = "0123456789abcdef";

int nibble(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Shared by Bytes and SecureBytes, so both follow the same rules. On a bad digit `out` already
// holds the bytes before it; the callers drop it and return none. Empty text or a bare "0x"
// succeeds with no bytes.
template <typename Out>
bool decodeInto(std::string_view text, Out &out)
{
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    if (text.size() % 2 != 0)
        return false;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = nibble(text[i]);
        const int lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        // "2f" gives hi 2 and lo 15, so 2 * 16 + 15 = 47.
        out.push_back(static_cast<unsigned char>(hi << 4 | lo));
    }
    return true;
}

} // namespace

QString encode(ByteView bytes, bool withPrefix)
{
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size() * 2 + 2));
    if (withPrefix)
        out += QLatin1String("0x");
    for (unsigned char b : bytes) {
        out += QLatin1Char(kDigits[b >> 4]);
        out += QLatin1Char(kDigits[b & 0x0f]);
    }
    return out;
}

SecureBytes encodeSecure(ByteView bytes)
{
    SecureBytes out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out.push_back(static_cast<unsigned char>(kDigits[b >> 4]));
        out.push_back(static_cast<unsigned char>(kDigits[b & 0x0f]));
    }
    return out;
}

std::optional<Bytes> decode(std::string_view text)
{
    Bytes out;
    if (!decodeInto(text, out))
        return std::nullopt;
    return out;
}

std::optional<Bytes> decode(const QString &text)
{
    const QByteArray latin = text.toLatin1();
    // Characters outside Latin-1 do not survive the round trip, so such text is refused before
    // parsing.
    if (QString::fromLatin1(latin) != text)
        return std::nullopt;
    return decode(std::string_view(latin.constData(), static_cast<std::size_t>(latin.size())));
}

std::optional<SecureBytes> decodeSecure(std::string_view text)
{
    SecureBytes out;
    if (!decodeInto(text, out))
        return std::nullopt;
    return out;
}

} // namespace qv::wallet::hex
