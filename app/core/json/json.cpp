/*
 * Turns JSON text into a Json tree, writes trees back as text and reads loosely typed members out
 * of them. The parse overloads all end in the string_view one, which checks the nesting depth and
 * then has DocumentBuilder assemble the tree from the parser's events. For reading, find() picks a
 * member, a toOpt function converts it, and the fallback variants fill in for an empty result. A
 * caller therefore cannot tell an absent member from one that does not convert.
 */
#include "app/core/json/json.h"

#include "platform/json_depth.h"

#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <memory>
#include <limits>
#include <unordered_map>
#include <vector>

namespace qv::json {

namespace {

// Builds the document as the library's own parser does (a repeated key keeps
// its first place and takes its last value), but finds an object's keys in a
// hash index once it has more than a few: the ordered map looks a key up by
// comparing it with every key before it, which made parsing an object of
// many keys quadratic in their number.
class DocumentBuilder
{
public:
    explicit DocumentBuilder(Json &root) : m_root(root) {}

    bool null() { return place(Json(nullptr)) != nullptr; }
    bool boolean(bool v) { return place(Json(v)) != nullptr; }
    bool number_integer(Json::number_integer_t v) { return place(Json(v)) != nullptr; }
    bool number_unsigned(Json::number_unsigned_t v) { return place(Json(v)) != nullptr; }
    bool number_float(Json::number_float_t v, const std::string &) { return place(Json(v)) != nullptr; }
    bool string(std::string &v) { return place(Json(std::move(v))) != nullptr; }
    bool binary(Json::binary_t &v) { return place(Json::binary(std::move(v))) != nullptr; }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(std::string &k)
    {
        // The key waits here until the value after it arrives; place() then uses it, even when
        // that value is a whole container.
        m_stack.back().key = std::move(k);
        return true;
    }
    template<class Exception>
    bool parse_error(std::size_t, const std::string &, const Exception &)
    {
        // Returning false makes sax_parse fail, and parse() then discards whatever part of the
        // tree was built.
        return false;
    }

private:
    using Members = Json::object_t::Container;
    // Objects up to this many keys are searched in order.
    static constexpr std::size_t kLinearKeys = 16;

    // A container whose end has not been read yet. Its pointer stays valid while it is on the
    // stack, because its parent takes no new element until it closes, so the parent's storage
    // cannot move.
    struct Open
    {
        Json *value = nullptr;
        std::string key;
        // Maps a key to its position in the members; it stays empty while the object has at most
        // kLinearKeys of them.
        std::unordered_map<std::string, std::size_t> index;
    };

    bool open(Json container)
    {
        Json *placed = place(std::move(container));
        if (!placed)
            return false;
        m_stack.push_back(Open{placed, {}, {}});
        return true;
    }

    bool close()
    {
        m_stack.pop_back();
        return true;
    }

    // Puts a finished scalar or a still empty container where it belongs: at the root, at the end
    // of the open array, or under the pending key of the open object. It returns the stored
    // element, which open() needs in order to fill it.
    Json *place(Json v)
    {
        if (m_stack.empty()) {
            m_root = std::move(v);
            return &m_root;
        }
        Open &top = m_stack.back();
        if (top.value->is_array()) {
            auto &items = top.value->get_ref<Json::array_t &>();
            items.push_back(std::move(v));
            return &items.back();
        }
        // Working on the underlying vector avoids the ordered map's own key search on insertion.
        // That makes find() below the only guard against duplicate keys.
        auto &members = static_cast<Members &>(top.value->get_ref<Json::object_t &>());
        if (const auto at = find(top, members); at < members.size()) {
            // For {"a":1,"b":2,"a":3} this gives a=3, b=2: the position stays and the value
            // changes.
            members[at].second = std::move(v);
            return &members[at].second;
        }
        if (members.size() >= kLinearKeys) {
            // The index is built when the 17th distinct key arrives: the 16 members present are
            // entered first, then the new key at position 16. From then on every new key must be
            // entered too, since find() no longer looks at the members themselves.
            if (top.index.empty()) {
                for (std::size_t i = 0; i < members.size(); ++i)
                    top.index.emplace(members[i].first, i);
            }
            // This copies the key and must come before the move into the members below.
            top.index.emplace(top.key, members.size());
        }
        members.emplace_back(std::move(top.key), std::move(v));
        return &members.back().second;
    }

    // The place of the pending key in the open object; members.size() when new.
    static std::size_t find(const Open &top, const Members &members)
    {
        if (members.size() <= kLinearKeys) {
            for (std::size_t i = 0; i < members.size(); ++i) {
                if (members[i].first == top.key)
                    return i;
            }
            return members.size();
        }
        const auto it = top.index.find(top.key);
        return it == top.index.end() ? members.size() : it->second;
    }

    Json &m_root;
    std::vector<Open> m_stack;
};

} // namespace

std::optional<Json> parse(std::string_view text)
{
    // Checked before parsing, so a refused text never reaches the builder.
    if (!qv::jsonDepthWithin(text))
        return std::nullopt;
    Json v;
    DocumentBuilder builder(v);
    if (!Json::sax_parse(text.begin(), text.end(), &builder))
        return std::nullopt;
    return v;
}

QString qstr(std::string_view s)
{
    // QString::fromUtf8 drops a leading byte order mark; a text keeps it.
    if (s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF") {
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return decoder(QByteArrayView(s.data(), qsizetype(s.size())));
    }
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::optional<Json> parse(const QByteArray &text)
{
    return parse(std::string_view(text.constData(), size_t(text.size())));
}

std::optional<Json> parse(const QString &text)
{
    return parse(text.toUtf8());
}

std::optional<Json> parseObject(const QString &text)
{
    auto v = parse(text);
    if (!v || !v->is_object())
        return std::nullopt;
    return v;
}

std::string dump(const Json &value)
{
    // Invalid UTF-8 inside a string is written as the replacement character; the library's default
    // handler would throw instead. The output is compact, on one line, and keeps non-ASCII
    // characters unescaped.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

QString dumpText(const Json &value)
{
    return QString::fromStdString(dump(value));
}

namespace {

// Keeps the first bytes written to it and stops the writing once it has them.
class HeadOutput : public nlohmann::detail::output_adapter_protocol<char>
{
public:
    // Thrown to leave the serializer early, which has no other way to be stopped by its output.
    struct Full
    {
    };

    explicit HeadOutput(std::size_t limit) : m_limit(limit) {}

    void write_character(char c) override { write_characters(&c, 1); }
    void write_characters(const char *s, std::size_t length) override
    {
        // The stored text never exceeds the limit, so this subtraction cannot wrap.
        const std::size_t room = m_limit - m_text.size();
        m_text.append(s, std::min(length, room));
        // Output that fits exactly is not a cut. With a limit of 4 and 3 bytes held, a write of 1
        // byte passes, while a write of 3 keeps one byte and throws.
        if (length > room) {
            m_cut = true;
            throw Full();
        }
    }

    std::string m_text;
    bool m_cut = false;

private:
    std::size_t m_limit;
};

} // namespace

// Serializes only as much as is shown, so a huge value costs little. {"a":1} with maxBytes 4 gives
// {"a"…, the ellipsis coming on top of the limit; a negative limit counts as 0.
QString dumpHead(const Json &value, qsizetype maxBytes)
{
    // Shared with the serializer, and held here so that the text is still available after the
    // exception.
    auto out = std::make_shared<HeadOutput>(std::size_t(std::max<qsizetype>(maxBytes, 0)));
    try {
        nlohmann::detail::serializer<Json> writer(out, ' ', Json::error_handler_t::replace);
        writer.dump(value, false, false, 0);
    } catch (const HeadOutput::Full &) {
    }
    // A character cut in two is dropped rather than shown as a stray byte.
    QString text = QString::fromUtf8(out->m_text);
    if (out->m_cut) {
        if (text.endsWith(QChar::ReplacementCharacter))
            text.chop(1);
        text += QStringLiteral("…");
    }
    return text;
}

// Returns the first listed key that is present and not null: with keys a, b and {"a":null,"b":1}
// it is b. The pointer leads into the object, so it lasts only as long as that element does.
const Json *find(const Json &object, std::initializer_list<std::string_view> keys)
{
    if (!object.is_object())
        return nullptr;
    for (auto key : keys) {
        auto it = object.find(key);
        if (it != object.end() && !it->is_null())
            return &*it;
    }
    return nullptr;
}

QString toText(const Json &v, const QString &fallback)
{
    return toOptText(v).value_or(fallback);
}

std::optional<QString> toOptText(const Json &v)
{
    if (v.is_string())
        return qstr(v.get_ref<const std::string &>());
    // Numbers and booleans become their JSON spelling, such as 1.5 or true; null, arrays and
    // objects give none.
    if (v.is_number() || v.is_boolean())
        return QString::fromStdString(v.dump());
    return std::nullopt;
}

qint64 toInt(const Json &v, qint64 fallback)
{
    return toOptInt(v).value_or(fallback);
}

std::optional<qint64> toOptInt(const Json &v)
{
    // Must come before the integer test, which also accepts unsigned values: 9223372036854775808
    // would pass there and wrap to a negative number.
    if (v.is_number_unsigned()) {
        const auto u = v.get<quint64>();
        if (u > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    if (v.is_number_integer())
        return v.get<qint64>();
    if (v.is_number_float()) {
        // Fractions are cut towards zero, so 2.9 gives 2 and -2.9 gives -2.
        const double d = std::trunc(v.get<double>());
        // The bounds are -2^63 and 2^63, both exact as doubles. The lower one fits a qint64 and is
        // allowed, the upper one does not and is refused; converting an out-of-range double would
        // be undefined.
        if (!std::isfinite(d) || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
            return std::nullopt;
        return qint64(d);
    }
    if (v.is_string()) {
        bool ok = false;
        // " 42 " gives 42, but "4.5" gives none, unlike the number 4.5, which gives 4.
        const qint64 n = QString::fromStdString(v.get_ref<const std::string &>()).trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

double toDouble(const Json &v, double fallback)
{
    return toOptDouble(v).value_or(fallback);
}

std::optional<double> toOptDouble(const Json &v)
{
    if (v.is_number())
        return v.get<double>();
    if (v.is_string()) {
        bool ok = false;
        const double d = QString::fromStdString(v.get_ref<const std::string &>()).trimmed().toDouble(&ok);
        // QString also reads "inf" and "nan" as doubles; these are turned away here.
        if (ok && std::isfinite(d))
            return d;
    }
    return std::nullopt;
}

bool toBool(const Json &v, bool fallback)
{
    return toOptBool(v).value_or(fallback);
}

std::optional<bool> toOptBool(const Json &v)
{
    if (v.is_boolean())
        return v.get<bool>();
    // Any number other than zero is true, 0.5 included.
    if (v.is_number())
        return v.get<double>() != 0;
    if (v.is_string()) {
        const auto &s = v.get_ref<const std::string &>();
        // Strings must match exactly, so "TRUE" or " true" gives none.
        if (s == "true" || s == "1")
            return true;
        if (s == "false" || s == "0")
            return false;
    }
    return std::nullopt;
}

QString text(const Json &object, std::initializer_list<std::string_view> keys, const QString &fallback)
{
    // The choice of key is final: with keys a, b and {"a":[],"b":"x"} the result is the fallback,
    // because a is found but has no text form. The other readers below choose in the same way.
    const Json *v = find(object, keys);
    return v ? toText(*v, fallback) : fallback;
}

std::optional<QString> optText(const Json &object, std::initializer_list<std::string_view> keys)
{
    const Json *v = find(object, keys);
    return v ? toOptText(*v) : std::nullopt;
}

qint64 integer(const Json &object, std::initializer_list<std::string_view> keys, qint64 fallback)
{
    const Json *v = find(object, keys);
    return v ? toInt(*v, fallback) : fallback;
}

std::optional<qint64> optInteger(const Json &object, std::initializer_list<std::string_view> keys)
{
    const Json *v = find(object, keys);
    return v ? toOptInt(*v) : std::nullopt;
}

double number(const Json &object, std::initializer_list<std::string_view> keys, double fallback)
{
    const Json *v = find(object, keys);
    return v ? toDouble(*v, fallback) : fallback;
}

bool boolean(const Json &object, std::initializer_list<std::string_view> keys, bool fallback)
{
    const Json *v = find(object, keys);
    return v ? toBool(*v, fallback) : fallback;
}

std::optional<bool> optBoolean(const Json &object, std::initializer_list<std::string_view> keys)
{
    const Json *v = find(object, keys);
    return v ? toOptBool(*v) : std::nullopt;
}

} // namespace qv::json
