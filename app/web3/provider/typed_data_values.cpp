#include "app/web3/provider/typed_data_values.h"

#include "app/wallet/storage/keys/crypto_hash.h"

#include <cmath>
#include <stdexcept>

namespace qv::web3::typed_values {

[[noreturn]] void bad(const char *key, AppStrings::Values values)
{
    throw Refused(RefusalReason{QLatin1String(key), std::move(values)});
}

Digest keccak(const Buffer &data)
{
    return wallet::keccak256(wallet::ByteView(data.data(), data.size()));
}

void append(Buffer &out, const Digest &d)
{
    out.insert(out.end(), d.begin(), d.end());
}

Buffer hexBytes(const QString &text)
{
    QString t = text;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        t = t.mid(2);
    if (t.size() % 2)
        bad("web3.reason.oddHex");
    const QByteArray raw = QByteArray::fromHex(t.toLatin1());
    if (raw.size() * 2 != t.size())
        bad("web3.reason.notHex");
    return Buffer(raw.begin(), raw.end());
}

namespace {

// The largest integer a page's JSON number holds exactly (2^53 - 1): beyond
// it a page would have sent another number than it meant, and ethers.js
// refuses it as an overflow.
constexpr qint64 kMaxSafeInteger = (qint64(1) << 53) - 1;

// One character of UTF-8 text (the parser only lets valid UTF-8 through).
struct CodePoint
{
    char32_t value = 0;
    std::size_t length = 1;
};

CodePoint decodeAt(std::string_view s, std::size_t i)
{
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (i + length > s.size())
        return {b, 1};
    char32_t cp = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < length; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return {cp, length};
}

// The blanks JavaScript trims from a number's text (white space and line
// ends; not U+0085, which Qt counts as a blank).
bool isScriptBlank(char32_t c)
{
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

std::string_view scriptTrimmed(std::string_view s)
{
    std::size_t begin = 0;
    while (begin < s.size()) {
        const CodePoint c = decodeAt(s, begin);
        if (!isScriptBlank(c.value))
            break;
        begin += c.length;
    }
    std::size_t end = s.size();
    while (end > begin) {
        std::size_t k = end - 1;
        while (k > begin && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80)
            --k;
        if (!isScriptBlank(decodeAt(s, k).value))
            break;
        end = k;
    }
    return s.substr(begin, end - begin);
}

} // namespace

int digitValue(char c, int radix)
{
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'a' && c <= 'z')
        d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z')
        d = c - 'A' + 10;
    return d < radix ? d : -1;
}

namespace {

// An integer in text as ethers.js reads it (a leading "-", then JavaScript's
// BigInt text: blanks around, decimal with an optional sign, or 0x / 0o / 0b).
// A text of blanks only, which JavaScript reads as 0, is refused.
std::optional<BigInt> integerText(std::string_view t)
{
    if (t.empty())
        return std::nullopt;
    bool negative = false;
    if (t[0] == '-' && !(t.size() > 1 && t[1] == '-')) {
        negative = true;
        t.remove_prefix(1);
    }
    t = scriptTrimmed(t);
    if (t.empty())
        return std::nullopt;
    int radix = 10;
    if (t.size() > 2 && t[0] == '0' && std::string_view("xXoObB").find(t[1]) != std::string_view::npos) {
        const char r = char(t[1] | 0x20);
        radix = r == 'x' ? 16 : (r == 'o' ? 8 : 2);
        t.remove_prefix(2);
    } else if (t[0] == '+' || t[0] == '-') {
        if (t[0] == '-')
            negative = !negative;
        t.remove_prefix(1);
    }
    if (t.empty())
        return std::nullopt;
    for (const char c : t) {
        if (digitValue(c, radix) < 0)
            return std::nullopt;
    }
    while (t.size() > 1 && t[0] == '0')
        t.remove_prefix(1);
    if (t.size() > 300) // beyond every width in any radix
        return std::nullopt;
    BigInt value = 0;
    for (const char c : t)
        value = value * radix + digitValue(c, radix);
    return negative ? BigInt(-value) : value;
}

} // namespace

BigInt integerOf(const Json &v)
{
    if (v.is_number_integer() && !v.is_number_unsigned()) {
        const qint64 n = v.get<qint64>();
        if (n > kMaxSafeInteger || n < -kMaxSafeInteger)
            bad("web3.reason.unsafeNumber");
        return BigInt(n);
    }
    if (v.is_number_unsigned()) {
        const quint64 n = v.get<quint64>();
        if (n > quint64(kMaxSafeInteger))
            bad("web3.reason.unsafeNumber");
        return BigInt(qint64(n));
    }
    if (v.is_number_float()) {
        // Range first: converting a double outside the integers' range is undefined.
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > double(kMaxSafeInteger))
            bad("web3.reason.unsafeNumber");
        if (d != std::trunc(d))
            bad("web3.reason.notInteger");
        return BigInt(qint64(d));
    }
    if (v.is_string()) {
        if (auto parsed = integerText(v.get_ref<const std::string &>()))
            return *parsed;
    }
    bad("web3.reason.notInteger");
}

// "0x" followed by whole bytes in hexadecimal (the only text form of bytes).
Buffer strictHexBytes(const Json &v, std::string_view type)
{
    const std::string *t = v.is_string() ? &v.get_ref<const std::string &>() : nullptr;
    if (!t || t->size() < 2 || t->compare(0, 2, "0x") != 0 || t->size() % 2)
        bad("web3.reason.bytesValue", {{QStringLiteral("type"), json::qstr(type)}});
    Buffer out((t->size() - 2) / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int hi = digitValue((*t)[2 + 2 * i], 16);
        const int lo = digitValue((*t)[3 + 2 * i], 16);
        if (hi < 0 || lo < 0)
            bad("web3.reason.bytesValue", {{QStringLiteral("type"), json::qstr(type)}});
        out[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return out;
}

// `bytes` big-endian bytes of the two's complement of `value`.
Buffer integerBytes(BigInt value, int bytes, bool isSigned)
{
    const BigInt modulus = BigInt(1) << (bytes * 8);
    if (isSigned) {
        const BigInt half = modulus >> 1;
        if (value >= half || value < -half)
            bad("web3.reason.integerRange");
        if (value < 0)
            value += modulus;
    } else if (value < 0 || value >= modulus) {
        bad("web3.reason.integerRange");
    }
    Buffer out(bytes, 0);
    for (int i = bytes - 1; i >= 0; --i) {
        out[i] = static_cast<unsigned char>(static_cast<unsigned>(value & 0xFF));
        value >>= 8;
    }
    return out;
}

// The key JavaScript sorts a text by: its UTF-16 code units.
std::u16string utf16Key(std::string_view s)
{
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const CodePoint c = decodeAt(s, i);
        i += c.length;
        if (c.value >= 0x10000) {
            out.push_back(char16_t(0xD800 + ((c.value - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((c.value - 0x10000) & 0x3FF)));
        } else {
            out.push_back(char16_t(c.value));
        }
    }
    return out;
}

const std::string &stringOf(const Json &v, const char *key)
{
    if (!v.is_string())
        bad(key);
    return v.get_ref<const std::string &>();
}

// Digits of an array length or a type width as ethers.js writes them back: no
// leading zeros, at most `maxDigits`.
std::optional<int> plainNumber(std::string_view digits, std::size_t maxDigits)
{
    if (digits.empty() || digits.size() > maxDigits || (digits[0] == '0' && digits.size() > 1))
        return std::nullopt;
    int n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}


} // namespace qv::web3::typed_values
