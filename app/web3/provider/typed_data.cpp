#include "app/web3/provider/typed_data.h"

#include "app/wallet/storage/keys/eth_address.h"
#include "app/web3/provider/typed_data_values.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qv::web3 {

namespace {

using namespace typed_values;

// The work a request's type encodings may cost (their texts are hashed once
// per struct type, each with every type it depends on, so a long chain of
// types costs the square of its length): far above any real request, and
// linear in the size of the types.
constexpr std::size_t kTypeTextFloor = std::size_t(64) << 20;
constexpr std::size_t kTypeTextPerByte = 64;
// Steps of work (a type named or read, a field read, a value or a type
// hashed) between two progress reports, and type text encoded between two.
constexpr qint64 kProgressStep = 2048;
constexpr std::size_t kTypeTextStep = std::size_t(1) << 20;

struct StructType;

enum class Kind { Struct, String, Bytes, Bool, Address, FixedBytes, Integer };

// A field's type, read once: its kind, width and array lengths (left to
// right as written; -1 for a dynamic length).
struct FieldType
{
    Kind kind = Kind::String;
    int width = 0; // bytes of bytesN, bits of intN
    bool isSigned = false;
    StructType *structType = nullptr;
    std::vector<qint64> lengths;
};

struct Field
{
    std::string name;
    FieldType type;
    std::string typeText; // as encoded ("uint256" for "uint")
};

struct StructType
{
    std::string name;
    const Json *definition = nullptr; // its list of fields in the request
    std::u16string sortKey;
    std::vector<Field> fields;
    std::string encoding; // "Name(type name,...)"
    std::optional<Digest32> typeHash;
    bool read = false;    // reached from the primary type, fields read
    int colour = 0;       // of the cycle search
    std::size_t seen = 0; // stamp of the dependency search
};

struct Stopped : std::exception
{
};

class Encoder
{
public:
    Encoder(const Json &typedData, bool v4, const DigestProgress &progress) : m_v4(v4), m_progress(progress)
    {
        if (!typedData.is_object())
            bad("web3.reason.typedNotObject");
        m_primary = stringOf(member(typedData, "primaryType"), "web3.reason.primaryTypeNotText");
        if (m_primary == kDomainName)
            bad("web3.reason.primaryIsDomain");
        const Json &domain = member(typedData, "domain");
        checkDomain(domain);
        const Json &types = member(typedData, "types");
        // Every step of the work counts (naming and reading the types, their
        // hashes, the values): the progress moves from the start, and a stop
        // is heard between any two steps.
        m_total = typeSteps(types) + countValues(domain) + countValues(member(typedData, "message")) + 1;
        report();
        nameTypes(types, domain);
        readReachedTypes();
        checkCycles();
    }

    // The digest; `signedData`, when given, gets the request as signed: the
    // types the primary type reaches and the domain's type, and of the domain
    // and the message only the fields those types declare.
    Digest32 digest(const Json &typedData, Json *signedData)
    {
        // Every type's encoding first (a long chain of types is the costly
        // part of some requests; each type done is a step of the progress).
        for (StructType *t : m_reached)
            typeHash(*t);
        typeHash(*m_domain);
        Json *domainOut = nullptr;
        Json *messageOut = nullptr;
        if (signedData) {
            *signedData = Json::object();
            Json &types = (*signedData)["types"];
            types = Json::object();
            // The names are distinct: each type is added without a search.
            auto &typesOut = types.get_ref<Json::object_t &>();
            typesOut.reserve(m_reached.size() + 1);
            typesOut.emplace_back(std::string(kDomainName), typesOf(*m_domain));
            for (const StructType *t : m_reached)
                typesOut.emplace_back(t->name, typesOf(*t));
            (*signedData)["primaryType"] = m_primary;
            (*signedData)["domain"] = Json::object();
            (*signedData)["message"] = Json::object();
            // Taken once every key is in (adding one moves the others).
            domainOut = &(*signedData)["domain"];
            messageOut = &(*signedData)["message"];
        }
        Buffer out{0x19, 0x01};
        append(out, hashStruct(*m_domain, typedData.at("domain"), domainOut));
        append(out, hashStruct(m_types.at(m_primary), typedData.at("message"), messageOut));
        if (m_progress && !m_progress(m_total, m_total))
            throw Stopped();
        return keccak(out);
    }

private:
    static constexpr std::string_view kDomainName = "EIP712Domain";

    // A part every request has; its absence is said in words.
    static const Json &member(const Json &typedData, const char *key)
    {
        const auto it = typedData.find(key);
        if (it == typedData.end())
            bad("web3.reason.typedHasNo", {{QStringLiteral("part"), QLatin1String(key)}});
        return *it;
    }

    // The fields a domain may have, in the order a domain type lists them,
    // each with the one type it is signed as.
    static const std::vector<std::pair<std::string_view, std::string_view>> &domainFields()
    {
        static const std::vector<std::pair<std::string_view, std::string_view>> fields{
            {"name", "string"}, {"version", "string"}, {"chainId", "uint256"}, {"verifyingContract", "address"},
            {"salt", "bytes32"}};
        return fields;
    }

    // Every name of the types; a request without a domain type gets one of
    // the domain's own fields (those with a value, in the domain type's order).
    void nameTypes(const Json &types, const Json &domain)
    {
        if (!types.is_object())
            bad("web3.reason.typesNotObject");
        m_types.reserve(types.size() + 1);
        for (auto it = types.begin(); it != types.end(); ++it) {
            StructType &t = m_types[it.key()];
            t.name = it.key();
            t.definition = &it.value();
            advance();
        }
        if (!m_types.count(std::string(kDomainName))) {
            m_derivedDomain = Json::array();
            for (const auto &[name, type] : domainFields()) {
                const auto value = domain.find(std::string(name));
                if (value != domain.end() && !value->is_null())
                    m_derivedDomain.push_back(Json{{"name", name}, {"type", type}});
            }
            StructType &t = m_types[std::string(kDomainName)];
            t.name = kDomainName;
            t.definition = &m_derivedDomain;
        }
        m_domain = &m_types.at(std::string(kDomainName));
    }

    // The domain's type and the types the primary type reaches, read and
    // checked as ethers.js checks them: fields of text names and types, no
    // name twice in one type, every base type known. Types the primary type
    // does not reach are not part of the digest and are left as they are.
    void readReachedTypes()
    {
        const auto primary = m_types.find(m_primary);
        if (primary == m_types.end())
            bad("web3.reason.unknownPrimaryType", {{QStringLiteral("type"), json::qstr(m_primary)}});
        readType(*m_domain, *m_domain->definition);
        checkDomainType(*m_domain);
        std::vector<StructType *> queue{&primary->second};
        primary->second.read = true;
        for (std::size_t i = 0; i < queue.size(); ++i) {
            StructType *t = queue[i];
            readType(*t, *t->definition);
            for (const Field &f : t->fields) {
                StructType *child = f.type.structType;
                if (child && !child->read) {
                    child->read = true;
                    queue.push_back(child);
                }
            }
        }
        m_reached = std::move(queue);
        std::size_t textSize = m_domain->encoding.size();
        for (const StructType *t : m_reached)
            textSize += t->encoding.size();
        m_typeTextBudget = kTypeTextFloor + kTypeTextPerByte * textSize;
    }

    void readType(StructType &t, const Json &fields)
    {
        if (!fields.is_array())
            bad("web3.reason.badType", {{QStringLiteral("type"), json::qstr(t.name)}});
        std::unordered_set<std::string_view> names;
        t.sortKey = utf16Key(t.name);
        t.encoding = t.name + '(';
        for (const Json &f : fields) {
            advance();
            if (!f.is_object())
                bad("web3.reason.badField", {{QStringLiteral("type"), json::qstr(t.name)}});
            Field field;
            field.name = stringOf(f.at("name"), "web3.reason.fieldNameNotText");
            if (!names.insert(stringOf(f.at("name"), "web3.reason.fieldNameNotText")).second)
                bad("web3.reason.duplicateField",
                    {{QStringLiteral("field"), json::qstr(field.name)}, {QStringLiteral("type"), json::qstr(t.name)}});
            std::string typeText;
            field.type = readFieldType(t, stringOf(f.at("type"), "web3.reason.fieldTypeNotText"), typeText);
            if (t.fields.size())
                t.encoding += ',';
            t.encoding += typeText + ' ' + field.name;
            field.typeText = std::move(typeText);
            t.fields.push_back(std::move(field));
        }
        t.encoding += ')';
    }

    // A domain type names fields of the domain only, each once with its own
    // type and in the order of domainFields(), as ethers.js and the contracts
    // build it (a chainId of int256, a verifyingContract of string or fields
    // in another order would sign another domain than the one they check).
    static void checkDomainType(const StructType &domain)
    {
        auto next = domainFields().begin();
        for (const Field &f : domain.fields) {
            const auto known = std::find_if(domainFields().begin(), domainFields().end(),
                                            [&f](const auto &d) { return d.first == f.name; });
            if (known == domainFields().end())
                bad("web3.reason.domainKey", {{QStringLiteral("field"), json::qstr(f.name)}});
            if (known->second != f.typeText)
                bad("web3.reason.domainFieldType",
                    {{QStringLiteral("field"), json::qstr(f.name)}, {QStringLiteral("type"), json::qstr(known->second)}});
            if (known < next)
                bad("web3.reason.domainOrder", {{QStringLiteral("field"), json::qstr(f.name)}});
            next = known + 1;
        }
    }

    static Json typesOf(const StructType &t)
    {
        Json out = Json::array();
        for (const Field &f : t.fields)
            out.push_back(Json{{"name", f.name}, {"type", f.typeText}});
        return out;
    }
    FieldType readFieldType(const StructType &owner, const std::string &text, std::string &normal)
    {
        FieldType out;
        // "base[2][]": the base, then lengths in brackets (ethers.js reads a
        // type that does not end so as a name as it stands).
        std::string_view base = text;
        const std::size_t bracket = text.find('[');
        if (bracket != std::string::npos && text.back() == ']') {
            std::vector<qint64> lengths;
            std::string_view rest = std::string_view(text).substr(bracket);
            bool arrays = true;
            while (!rest.empty() && arrays) {
                const std::size_t close = rest.find(']');
                const std::string_view digits = rest.substr(1, close - 1);
                arrays = rest[0] == '[' && close != std::string_view::npos
                         && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
                if (arrays) {
                    // ethers.js reads "[007]" as 7; a length beyond any array never matches.
                    const std::string_view significant = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
                    lengths.push_back(digits.empty() ? -1
                                      : significant.size() > 12 ? std::numeric_limits<qint64>::max()
                                      : std::stoll(std::string(significant.empty() ? "0" : significant)));
                    rest.remove_prefix(close + 1);
                }
            }
            if (arrays) {
                base = std::string_view(text).substr(0, bracket);
                out.lengths = std::move(lengths);
            }
        }
        if (!out.lengths.empty() && !m_v4)
            bad("web3.reason.arraysInV3");
        std::string baseText(base);
        if ((base == "int" || base == "uint") && !m_types.count(baseText))
            baseText += "256";
        normal = baseText + text.substr(base.size());
        const std::string_view b = baseText;
        if (b == owner.name)
            bad("web3.reason.circularType", {{QStringLiteral("type"), json::qstr(b)}});
        if (b.substr(0, 3) == "int" || b.substr(0, 4) == "uint") {
            const bool isSigned = b[0] == 'i';
            const std::string_view digits = b.substr(isSigned ? 3 : 4);
            if (!digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                const auto bits = plainNumber(digits, 3);
                if (!bits || *bits == 0 || *bits > 256 || *bits % 8)
                    bad("web3.reason.numericWidth", {{QStringLiteral("type"), json::qstr(b)}});
                out.kind = Kind::Integer;
                out.width = *bits;
                out.isSigned = isSigned;
                return out;
            }
        }
        if (b.substr(0, 5) == "bytes" && b.size() > 5) {
            const std::string_view digits = b.substr(5);
            if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                const auto n = plainNumber(digits, 2);
                if (!n || *n == 0 || *n > 32)
                    bad("web3.reason.bytesWidth", {{QStringLiteral("type"), json::qstr(b)}});
                out.kind = Kind::FixedBytes;
                out.width = *n;
                return out;
            }
        }
        if (b == "address" || b == "bool" || b == "bytes" || b == "string") {
            out.kind = b == "address" ? Kind::Address : b == "bool" ? Kind::Bool : b == "bytes" ? Kind::Bytes : Kind::String;
            return out;
        }
        // A struct; the domain's type is none, and the domain holds no struct.
        const auto it = m_types.find(baseText);
        if (it == m_types.end() || b == kDomainName || owner.name == kDomainName)
            bad("web3.reason.unknownType", {{QStringLiteral("type"), json::qstr(b)}});
        out.kind = Kind::Struct;
        out.structType = &it->second;
        return out;
    }

    // No type that contains itself, however far down (ethers.js refuses it).
    void checkCycles()
    {
        // Depth first without recursion: a chain of types may be long.
        StructType &primary = m_types.at(m_primary);
        std::vector<std::pair<StructType *, std::size_t>> stack{{&primary, 0}};
        primary.colour = 1;
        while (!stack.empty()) {
            auto &[type, next] = stack.back();
            if (next == type->fields.size()) {
                type->colour = 2;
                stack.pop_back();
                continue;
            }
            StructType *child = type->fields[next++].type.structType;
            if (!child)
                continue;
            if (child->colour == 1)
                bad("web3.reason.circularType", {{QStringLiteral("type"), json::qstr(child->name)}});
            if (child->colour == 0) {
                child->colour = 1;
                stack.emplace_back(child, 0);
                advance();
            }
        }
    }

    // Names of the domain are those ethers.js knows.
    static void checkDomain(const Json &domain)
    {
        if (!domain.is_object())
            bad("web3.reason.domainNotObject");
        for (auto it = domain.begin(); it != domain.end(); ++it) {
            const auto known = std::find_if(domainFields().begin(), domainFields().end(),
                                            [&it](const auto &d) { return d.first == it.key(); });
            if (!it.value().is_null() && known == domainFields().end())
                bad("web3.reason.domainKey", {{QStringLiteral("field"), json::qstr(it.key())}});
        }
    }

    // The steps the types take at most: each is named, checked for cycles
    // and hashed once, and each of their fields read once.
    static qint64 typeSteps(const Json &types)
    {
        qint64 n = 0;
        if (types.is_object()) {
            for (const Json &fields : types)
                n += 3 + (fields.is_array() ? qint64(fields.size()) : 0);
        }
        return n;
    }

    static qint64 countValues(const Json &v)
    {
        qint64 n = 1;
        if (v.is_structured()) {
            for (const Json &item : v)
                n += countValues(item);
        }
        return n;
    }

    void advance()
    {
        if (++m_done - m_reported >= kProgressStep)
            report();
    }

    // How far the work got: the steps done, or the share of the type text
    // the request may cost that was encoded, whichever is further (a chain
    // of types too large to encode moves towards its refusal).
    void report()
    {
        m_reported = m_done;
        if (!m_progress)
            return;
        qint64 done = m_done;
        if (m_typeTextBudget > 0)
            done = std::max(done, qint64(double(m_typeText) / double(m_typeTextBudget) * double(m_total)));
        if (!m_progress(std::min(done, m_total - 1), m_total))
            throw Stopped();
    }

    // keccak256 of the type's encoding: its own, then every type it depends
    // on in name order; once per type.
    const Digest32 &typeHash(StructType &type)
    {
        if (type.typeHash)
            return *type.typeHash;
        ++m_stamp;
        std::vector<const StructType *> deps;
        std::vector<const StructType *> stack{&type};
        type.seen = m_stamp;
        while (!stack.empty()) {
            const StructType *t = stack.back();
            stack.pop_back();
            m_typeText += t->encoding.size();
            if (m_typeText > m_typeTextBudget)
                bad(kTypedDataTooLarge);
            if (m_typeText - m_typeTextReported > kTypeTextStep) {
                m_typeTextReported = m_typeText;
                report();
            }
            for (const Field &f : t->fields) {
                StructType *child = f.type.structType;
                if (child && child->seen != m_stamp) {
                    child->seen = m_stamp;
                    deps.push_back(child);
                    stack.push_back(child);
                }
            }
        }
        std::sort(deps.begin(), deps.end(), [](const StructType *a, const StructType *b) { return a->sortKey < b->sortKey; });
        std::string text = type.encoding;
        for (const StructType *d : deps)
            text += d->encoding;
        type.typeHash = keccak(Buffer(text.begin(), text.end()));
        advance();
        return *type.typeHash;
    }

    // `out`, when given, gets the object's declared fields in their order.
    Digest32 hashStruct(StructType &type, const Json &data, Json *out)
    {
        advance();
        if (!data.is_object())
            bad("web3.reason.notObjectFor", {{QStringLiteral("type"), json::qstr(type.name)}});
        // A large object's values by name (the ordered map looks a name up by
        // comparing it with every name).
        std::unordered_map<std::string_view, const Json *> byName;
        if (data.size() > 16 && type.fields.size() > 1) {
            byName.reserve(data.size());
            for (auto it = data.begin(); it != data.end(); ++it)
                byName.emplace(it.key(), &it.value());
        }
        Buffer encoded;
        encoded.reserve(32 * (type.fields.size() + 1));
        append(encoded, typeHash(type));
        // The names are distinct: each field is added without a search.
        Json::object_t::Container *fieldsOut = nullptr;
        if (out) {
            *out = Json::object();
            fieldsOut = &out->get_ref<Json::object_t &>();
            fieldsOut->reserve(type.fields.size());
        }
        for (const Field &f : type.fields) {
            const Json *value = nullptr;
            if (!byName.empty()) {
                const auto it = byName.find(f.name);
                value = it == byName.end() ? nullptr : it->second;
            } else if (const auto it = data.find(f.name); it != data.end()) {
                value = &*it;
            }
            // ethers.js reads a field of an absent or null struct and fails.
            if (!value || value->is_null())
                bad("web3.reason.missingField",
                    {{QStringLiteral("field"), json::qstr(f.name)}, {QStringLiteral("type"), json::qstr(type.name)}});
            Json *fieldOut = fieldsOut ? &fieldsOut->emplace_back(f.name, Json()).second : nullptr;
            append(encoded, encodeField(f.type, f.type.lengths.size(), *value, fieldOut));
        }
        return keccak(encoded);
    }

    // The 32-byte word of a value; `arrays` of the type's lengths still apply.
    Digest32 encodeField(const FieldType &type, std::size_t arrays, const Json &value, Json *out)
    {
        if (arrays > 0) {
            advance();
            if (!value.is_array())
                bad("web3.reason.notArray");
            const qint64 length = type.lengths[arrays - 1];
            if (length >= 0 && qint64(value.size()) != length)
                bad("web3.reason.arrayLength");
            Buffer concat;
            concat.reserve(32 * value.size());
            if (out) {
                *out = Json::array();
                out->get_ref<Json::array_t &>().reserve(value.size());
            }
            for (const Json &item : value) {
                Json *itemOut = out ? &out->emplace_back() : nullptr;
                append(concat, encodeField(type, arrays - 1, item, itemOut));
            }
            return keccak(concat);
        }
        if (type.kind == Kind::Struct)
            return hashStruct(*type.structType, value, out);
        advance();
        if (out)
            *out = value;
        Digest32 word{};
        switch (type.kind) {
        case Kind::String: {
            const std::string &utf8 = stringOf(value, "web3.reason.stringNotText");
            return keccak(Buffer(utf8.begin(), utf8.end()));
        }
        case Kind::Bytes:
            return keccak(strictHexBytes(value, "bytes"));
        case Kind::Bool:
            // A text such as "false" would be true to the page's own library:
            // only JSON booleans and numbers have one meaning.
            if (value.is_boolean())
                word[31] = value.get<bool>() ? 1 : 0;
            else if (value.is_number())
                word[31] = value.get<double>() != 0 ? 1 : 0;
            else
                bad("web3.reason.invalidBool");
            return word;
        case Kind::Address: {
            static const QRegularExpression form(QStringLiteral("^(0x)?[0-9a-fA-F]{40}$"));
            const QString t = value.is_string() ? json::qstr(value.get_ref<const std::string &>()) : QString();
            if (!form.match(t).hasMatch())
                bad("web3.reason.invalidAddress");
            const QString prefixed = t.startsWith(QLatin1String("0x")) ? t : QStringLiteral("0x") + t;
            if (!wallet::hasValidChecksum(prefixed))
                bad("web3.reason.addressChecksum");
            const Buffer addr = hexBytes(prefixed);
            std::copy(addr.begin(), addr.end(), word.begin() + 12);
            return word;
        }
        case Kind::FixedBytes: {
            const Buffer b = strictHexBytes(value, "fixed bytes");
            if (int(b.size()) != type.width)
                bad("web3.reason.bytesLength", {{QStringLiteral("width"), QString::number(type.width)}});
            std::copy(b.begin(), b.end(), word.begin());
            return word;
        }
        case Kind::Integer: {
            const BigInt v = integerOf(value);
            // Range check at the declared width, then the 256-bit word.
            integerBytes(v, type.width / 8, type.isSigned);
            const Buffer b = integerBytes(v, 32, type.isSigned);
            std::copy(b.begin(), b.end(), word.begin());
            return word;
        }
        case Kind::Struct:
            break;
        }
        bad("web3.reason.malformed");
    }

    bool m_v4;
    const DigestProgress &m_progress;
    std::unordered_map<std::string, StructType> m_types;
    std::vector<StructType *> m_reached; // the primary type first
    StructType *m_domain = nullptr;
    Json m_derivedDomain; // the domain's type when the request has none
    std::string m_primary;
    std::size_t m_typeTextBudget = 0;
    std::size_t m_typeText = 0;
    std::size_t m_typeTextReported = 0;
    std::size_t m_stamp = 0;
    qint64 m_total = 1;
    qint64 m_done = 0;
    qint64 m_reported = 0;
};

} // namespace

std::optional<Digest32> eip712Digest(const Json &typedData, bool v4, RefusalReason *error, const DigestProgress &progress,
                                     Json *signedData)
{
    try {
        Encoder encoder(typedData, v4, progress);
        return encoder.digest(typedData, signedData);
    } catch (const Refused &e) {
        if (error)
            *error = e.reason;
        return std::nullopt;
    } catch (const Stopped &) {
        if (error)
            *error = RefusalReason{QString::fromLatin1(kTypedDataStopped), {}};
        return std::nullopt;
    } catch (const std::exception &) {
        // The JSON library's own words name its internals, not the request.
        if (error)
            *error = RefusalReason{QStringLiteral("web3.reason.malformed"), {}};
        return std::nullopt;
    }
}

std::optional<Digest32> legacyTypedDataHash(const QList<EthTypedDataField> &fields, RefusalReason *error)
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
                    bad("web3.reason.badAddress");
            } else if (const auto m = fixedBytes.match(f.type); m.hasMatch()) {
                const int n = m.captured(1).toInt();
                packed = hexBytes(f.value);
                if (n < 1 || n > 32 || int(packed.size()) > n)
                    bad("web3.reason.badValueType", {{QStringLiteral("type"), f.type}});
                packed.resize(n, 0);
            } else if (const auto m = integer.match(f.type); m.hasMatch()) {
                const int bits = m.captured(2).isEmpty() ? 256 : m.captured(2).toInt();
                if (bits < 8 || bits > 256 || bits % 8)
                    bad("web3.reason.badValueType", {{QStringLiteral("type"), f.type}});
                packed = integerBytes(integerOf(Json(json::utf8(f.value))), bits / 8, m.captured(1).isEmpty());
            } else {
                bad("web3.reason.unknownType", {{QStringLiteral("type"), f.type}});
            }
            data.insert(data.end(), packed.begin(), packed.end());
        }
        Buffer out;
        append(out, keccak(schema));
        append(out, keccak(data));
        return keccak(out);
    } catch (const Refused &e) {
        if (error)
            *error = e.reason;
        return std::nullopt;
    } catch (const std::exception &) {
        if (error)
            *error = RefusalReason{QStringLiteral("web3.reason.malformed"), {}};
        return std::nullopt;
    }
}

} // namespace qv::web3
