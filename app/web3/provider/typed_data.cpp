#include "app/web3/provider/typed_data.h"

#include "app/wallet/services/chain/amount.h"
#include "app/wallet/storage/keys/crypto_hash.h"

#include <QRegularExpression>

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

BigInt integerOf(const Json &v)
{
    if (v.is_number_integer())
        return BigInt(v.get<qint64>());
    if (v.is_number_unsigned())
        return BigInt(v.get<quint64>());
    if (v.is_string()) {
        if (auto parsed = wallet::parseBigInt(json::qstr(v.get<std::string>()).trimmed()))
            return *parsed;
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (d == double(qint64(d)))
            return BigInt(qint64(d));
    }
    bad(QStringLiteral("not an integer"));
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

struct TypedData
{
    const Json &types;
    bool v4;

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
                members << text(f.at("type")) + QLatin1Char(' ') + text(f.at("name"));
            out += t + QLatin1Char('(') + members.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        return out;
    }

    Digest32 typeHash(const QString &type) const
    {
        const QByteArray utf8 = encodeType(type).toUtf8();
        return keccak(Buffer(utf8.begin(), utf8.end()));
    }

    Digest32 encodeField(const QString &type, const Json &value) const
    {
        if (type.endsWith(QLatin1Char(']'))) {
            if (!v4)
                bad(QStringLiteral("arrays are not supported in version 3"));
            if (!value.is_array())
                bad(QStringLiteral("not an array for ") + type);
            const QString inner = type.left(type.lastIndexOf(QLatin1Char('[')));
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
            const QByteArray utf8 = text(value).toUtf8();
            return keccak(Buffer(utf8.begin(), utf8.end()));
        }
        if (type == QLatin1String("bytes")) {
            return keccak(value.is_string() ? hexBytes(text(value)) : Buffer());
        }
        if (type == QLatin1String("bool")) {
            const bool b = value.is_boolean() ? value.get<bool>() : (value.is_string() ? text(value) == QLatin1String("true") : integerOf(value) != 0);
            word[31] = b ? 1 : 0;
            return word;
        }
        if (type == QLatin1String("address")) {
            const Buffer addr = hexBytes(text(value));
            if (addr.size() != 20)
                bad(QStringLiteral("bad address"));
            std::copy(addr.begin(), addr.end(), word.begin() + 12);
            return word;
        }
        static const QRegularExpression fixedBytes(QStringLiteral("^bytes([0-9]{1,2})$"));
        static const QRegularExpression integer(QStringLiteral("^(u?)int([0-9]{0,3})$"));
        if (const auto m = fixedBytes.match(type); m.hasMatch()) {
            const int n = m.captured(1).toInt();
            const Buffer b = hexBytes(text(value));
            if (n < 1 || n > 32 || int(b.size()) > n)
                bad(QStringLiteral("bad ") + type);
            std::copy(b.begin(), b.end(), word.begin());
            return word;
        }
        if (const auto m = integer.match(type); m.hasMatch()) {
            const int bits = m.captured(2).isEmpty() ? 256 : m.captured(2).toInt();
            if (bits < 8 || bits > 256 || bits % 8)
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
            append(encoded, encodeField(text(f.at("type")), value));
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
