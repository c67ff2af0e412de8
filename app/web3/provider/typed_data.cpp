#include "app/web3/provider/typed_data.h"

#include "app/wallet/services/chain/amount.h"
#include "app/wallet/storage/keys/crypto_hash.h"
#include "app/wallet/storage/keys/eth_address.h"

#include <QRegularExpression>

#include <cmath>
#include <map>

#include <set>
#include <stdexcept>
#include <vector>

namespace qv::web3 {

namespace {

using Buffer = std::vector<unsigned char>;
using wallet::BigInt;

[[noreturn]] void bad(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

Digest32 keccak(const Buffer &data)
{
    return wallet::keccak256(wallet::ByteView(data.data(), data.size()));
}

void append(Buffer &out, const Digest32 &d)
{
    out.insert(out.end(), d.begin(), d.end());
}

Buffer hexBytes(const QString &text)
{
    QString t = text;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        t = t.mid(2);
    if (t.size() % 2)
        bad(QStringLiteral("odd hex length"));
    const QByteArray raw = QByteArray::fromHex(t.toLatin1());
    if (raw.size() * 2 != t.size())
        bad(QStringLiteral("not hex: ") + text);
    return Buffer(raw.begin(), raw.end());
}

// The largest integer a page's JSON number holds exactly (2^53 - 1): beyond
// it a page would have sent another number than it meant, and ethers.js
// refuses it as an overflow.
constexpr qint64 kMaxSafeInteger = (qint64(1) << 53) - 1;

int digitValue(QChar c, int radix)
{
    int d = -1;
    if (c >= u'0' && c <= u'9')
        d = c.unicode() - u'0';
    else if (c >= u'a' && c <= u'z')
        d = c.unicode() - u'a' + 10;
    else if (c >= u'A' && c <= u'Z')
        d = c.unicode() - u'A' + 10;
    return d < radix ? d : -1;
}

// An integer in text as ethers.js reads it (a leading "-", then JavaScript's
// BigInt text: blanks around, decimal with an optional sign, or 0x / 0o / 0b).
std::optional<BigInt> integerText(QString t)
{
    if (t.isEmpty())
        return std::nullopt;
    bool negative = false;
    if (t.startsWith(u'-') && !t.startsWith(QLatin1String("--"))) {
        negative = true;
        t = t.mid(1);
    }
    t = t.trimmed();
    int radix = 10;
    if (t.size() > 2 && t[0] == u'0' && QStringLiteral("xXoObB").contains(t[1])) {
        const QChar r = t[1].toLower();
        radix = r == u'x' ? 16 : (r == u'o' ? 8 : 2);
        t = t.mid(2);
    } else if (t.startsWith(u'+') || t.startsWith(u'-')) {
        if (t.startsWith(u'-'))
            negative = !negative;
        t = t.mid(1);
    }
    if (t.isEmpty() || t.size() > 400)
        return std::nullopt;
    BigInt value = 0;
    for (const QChar c : t) {
        const int d = digitValue(c, radix);
        if (d < 0)
            return std::nullopt;
        value = value * radix + d;
    }
    return negative ? BigInt(-value) : value;
}

BigInt integerOf(const Json &v)
{
    if (v.is_number_integer() && !v.is_number_unsigned()) {
        const qint64 n = v.get<qint64>();
        if (n > kMaxSafeInteger || n < -kMaxSafeInteger)
            bad(QStringLiteral("number out of the exact range; give it as text"));
        return BigInt(n);
    }
    if (v.is_number_unsigned()) {
        const quint64 n = v.get<quint64>();
        if (n > quint64(kMaxSafeInteger))
            bad(QStringLiteral("number out of the exact range; give it as text"));
        return BigInt(qint64(n));
    }
    if (v.is_number_float()) {
        // Range first: converting a double outside the integers' range is undefined.
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > double(kMaxSafeInteger))
            bad(QStringLiteral("number out of the exact range; give it as text"));
        if (d != std::trunc(d))
            bad(QStringLiteral("not an integer"));
        return BigInt(qint64(d));
    }
    if (v.is_string()) {
        if (auto parsed = integerText(json::qstr(v.get<std::string>())))
            return *parsed;
    }
    bad(QStringLiteral("not an integer"));
}

// "0x" followed by whole bytes in hexadecimal (the only text form of bytes).
Buffer strictHexBytes(const Json &v, const QString &type)
{
    if (!v.is_string())
        bad(QStringLiteral("invalid bytes value for ") + type);
    const QString t = json::qstr(v.get<std::string>());
    if (!t.startsWith(QLatin1String("0x")) || t.size() % 2)
        bad(QStringLiteral("invalid bytes value for ") + type);
    return hexBytes(t);
}

// `bytes` big-endian bytes of the two's complement of `value`.
Buffer integerBytes(BigInt value, int bytes, bool isSigned)
{
    const BigInt modulus = BigInt(1) << (bytes * 8);
    if (isSigned) {
        const BigInt half = modulus >> 1;
        if (value >= half || value < -half)
            bad(QStringLiteral("integer out of range"));
        if (value < 0)
            value += modulus;
    } else if (value < 0 || value >= modulus) {
        bad(QStringLiteral("integer out of range"));
    }
    Buffer out(bytes, 0);
    for (int i = bytes - 1; i >= 0; --i) {
        out[i] = static_cast<unsigned char>(static_cast<unsigned>(value & 0xFF));
        value >>= 8;
    }
    return out;
}

QString text(const Json &v)
{
    if (v.is_string())
        return json::qstr(v.get<std::string>());
    if (v.is_number() || v.is_boolean())
        return json::qstr(v.dump());
    bad(QStringLiteral("not a text"));
}

// "uint" and "int" (also as array elements) are the 256-bit types, in the
// type's encoding too, as ethers.js reads them.
QString normalType(const QString &type)
{
    static const QRegularExpression sizeless(QStringLiteral("^(u?int)(?=\\[|$)"));
    QString out = type;
    return out.replace(sizeless, QStringLiteral("\\1256"));
}

struct TypedData
{
    const Json &types;
    bool v4;
    // One hash per type: a request repeats a struct type in every value of it.
    mutable std::map<QString, Digest32> typeHashes;

    bool isStruct(const QString &type) const { return types.contains(json::utf8(type)); }

    const Json &fieldsOf(const QString &type) const
    {
        const Json &fields = types.at(json::utf8(type));
        if (!fields.is_array())
            bad(QStringLiteral("bad type ") + type);
        return fields;
    }

    static QString baseOf(const QString &type)
    {
        const int bracket = type.indexOf(QLatin1Char('['));
        return bracket < 0 ? type : type.left(bracket);
    }

    void dependencies(const QString &type, std::set<QString> &found) const
    {
        const QString base = baseOf(type);
        if (!isStruct(base) || found.count(base))
            return;
        found.insert(base);
        for (const Json &f : fieldsOf(base))
            dependencies(text(f.at("type")), found);
    }

    QString encodeType(const QString &primary) const
    {
        std::set<QString> deps;
        dependencies(primary, deps);
        deps.erase(primary);
        QStringList order{primary};
        for (const QString &d : deps)
            order << d;
        QString out;
        for (const QString &t : order) {
            QStringList members;
            for (const Json &f : fieldsOf(t))
                members << normalType(text(f.at("type"))) + QLatin1Char(' ') + text(f.at("name"));
            out += t + QLatin1Char('(') + members.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        return out;
    }

    Digest32 typeHash(const QString &type) const
    {
        const auto known = typeHashes.find(type);
        if (known != typeHashes.end())
            return known->second;
        const QByteArray utf8 = encodeType(type).toUtf8();
        const Digest32 hash = keccak(Buffer(utf8.begin(), utf8.end()));
        typeHashes.emplace(type, hash);
        return hash;
    }

    Digest32 encodeField(const QString &type, const Json &value) const
    {
        if (type.endsWith(QLatin1Char(']'))) {
            if (!v4)
                bad(QStringLiteral("arrays are not supported in version 3"));
            if (!value.is_array())
                bad(QStringLiteral("not an array for ") + type);
            const int open = type.lastIndexOf(QLatin1Char('['));
            const QString inner = type.left(open);
            const QString length = type.mid(open + 1, type.size() - open - 2);
            if (!length.isEmpty()) {
                static const QRegularExpression digits(QStringLiteral("^(0|[1-9][0-9]{0,8})$"));
                if (!digits.match(length).hasMatch())
                    bad(QStringLiteral("bad array type ") + type);
                if (qsizetype(value.size()) != length.toLongLong())
                    bad(QStringLiteral("array length mismatch for ") + type);
            }
            Buffer concat;
            for (const Json &item : value)
                append(concat, encodeField(inner, item));
            return keccak(concat);
        }
        if (isStruct(type)) {
            if (value.is_null() && v4)
                return Digest32{};
            return hashStruct(type, value);
        }
        Digest32 word{};
        if (type == QLatin1String("string")) {
            if (!value.is_string())
                bad(QStringLiteral("invalid string value"));
            const QByteArray utf8 = text(value).toUtf8();
            return keccak(Buffer(utf8.begin(), utf8.end()));
        }
        if (type == QLatin1String("bytes"))
            return keccak(strictHexBytes(value, type));
        if (type == QLatin1String("bool")) {
            // A text such as "false" would be true to the page's own library:
            // only JSON booleans and numbers have one meaning.
            if (value.is_boolean())
                word[31] = value.get<bool>() ? 1 : 0;
            else if (value.is_number())
                word[31] = value.get<double>() != 0 ? 1 : 0;
            else
                bad(QStringLiteral("invalid bool value"));
            return word;
        }
        if (type == QLatin1String("address")) {
            static const QRegularExpression form(QStringLiteral("^(0x)?[0-9a-fA-F]{40}$"));
            const QString t = value.is_string() ? text(value) : QString();
            if (!form.match(t).hasMatch())
                bad(QStringLiteral("invalid address"));
            const QString prefixed = t.startsWith(QLatin1String("0x")) ? t : QStringLiteral("0x") + t;
            if (!wallet::hasValidChecksum(prefixed))
                bad(QStringLiteral("bad address checksum"));
            const Buffer addr = hexBytes(prefixed);
            std::copy(addr.begin(), addr.end(), word.begin() + 12);
            return word;
        }
        // Widths written as ethers.js writes them: no leading zeros.
        static const QRegularExpression fixedBytes(QStringLiteral("^bytes([1-9][0-9]?)$"));
        static const QRegularExpression integer(QStringLiteral("^(u?)int([1-9][0-9]{0,2})$"));
        if (const auto m = fixedBytes.match(type); m.hasMatch()) {
            const int n = m.captured(1).toInt();
            if (n > 32)
                bad(QStringLiteral("bad ") + type);
            const Buffer b = strictHexBytes(value, type);
            if (int(b.size()) != n)
                bad(QStringLiteral("invalid length for ") + type);
            std::copy(b.begin(), b.end(), word.begin());
            return word;
        }
        if (const auto m = integer.match(type); m.hasMatch()) {
            const int bits = m.captured(2).toInt();
            if (bits > 256 || bits % 8)
                bad(QStringLiteral("bad ") + type);
            const bool isSigned = m.captured(1).isEmpty();
            BigInt v = integerOf(value);
            // Range check at the declared width, then the 256-bit word.
            integerBytes(v, bits / 8, isSigned);
            const Buffer b = integerBytes(v, 32, isSigned);
            std::copy(b.begin(), b.end(), word.begin());
            return word;
        }
        bad(QStringLiteral("unknown type ") + type);
    }

    Digest32 hashStruct(const QString &type, const Json &data) const
    {
        if (!data.is_object())
            bad(QStringLiteral("not an object for ") + type);
        Buffer encoded;
        append(encoded, typeHash(type));
        for (const Json &f : fieldsOf(type)) {
            const std::string name = json::utf8(text(f.at("name")));
            const auto it = data.find(name);
            const Json value = it == data.end() ? Json(nullptr) : *it;
            if (value.is_null() && !isStruct(text(f.at("type"))))
                bad(QStringLiteral("missing ") + json::qstr(name));
            append(encoded, encodeField(normalType(text(f.at("type"))), value));
        }
        return keccak(encoded);
    }
};

} // namespace

std::optional<Digest32> eip712Digest(const Json &typedData, bool v4, QString *error)
{
    try {
        const Json &types = typedData.at("types");
        const QString primary = text(typedData.at("primaryType"));
        TypedData td{types, v4};
        Buffer out{0x19, 0x01};
        append(out, td.hashStruct(QStringLiteral("EIP712Domain"), typedData.at("domain")));
        if (primary != QLatin1String("EIP712Domain"))
            append(out, td.hashStruct(primary, typedData.at("message")));
        return keccak(out);
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

std::optional<Digest32> legacyTypedDataHash(const QList<EthTypedDataField> &fields, QString *error)
{
    try {
        Buffer schema;
        Buffer data;
        static const QRegularExpression fixedBytes(QStringLiteral("^bytes([0-9]{1,2})$"));
        static const QRegularExpression integer(QStringLiteral("^(u?)int([0-9]{0,3})$"));
        for (const EthTypedDataField &f : fields) {
            const QByteArray name = (f.type + QLatin1Char(' ') + f.name).toUtf8();
            schema.insert(schema.end(), name.begin(), name.end());
            Buffer packed;
            if (f.type == QLatin1String("string")) {
                const QByteArray utf8 = f.value.toUtf8();
                packed.assign(utf8.begin(), utf8.end());
            } else if (f.type == QLatin1String("bytes")) {
                packed = hexBytes(f.value);
            } else if (f.type == QLatin1String("bool")) {
                packed = {static_cast<unsigned char>(f.value == QLatin1String("true") || f.value == QLatin1String("1"))};
            } else if (f.type == QLatin1String("address")) {
                packed = hexBytes(f.value);
                if (packed.size() != 20)
                    bad(QStringLiteral("bad address"));
            } else if (const auto m = fixedBytes.match(f.type); m.hasMatch()) {
                const int n = m.captured(1).toInt();
                packed = hexBytes(f.value);
                if (n < 1 || n > 32 || int(packed.size()) > n)
                    bad(QStringLiteral("bad ") + f.type);
                packed.resize(n, 0);
            } else if (const auto m = integer.match(f.type); m.hasMatch()) {
                const int bits = m.captured(2).isEmpty() ? 256 : m.captured(2).toInt();
                if (bits < 8 || bits > 256 || bits % 8)
                    bad(QStringLiteral("bad ") + f.type);
                packed = integerBytes(integerOf(Json(json::utf8(f.value))), bits / 8, m.captured(1).isEmpty());
            } else {
                bad(QStringLiteral("unknown type ") + f.type);
            }
            data.insert(data.end(), packed.begin(), packed.end());
        }
        Buffer out;
        append(out, keccak(schema));
        append(out, keccak(data));
        return keccak(out);
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

} // namespace qv::web3
