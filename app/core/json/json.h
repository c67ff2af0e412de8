#pragma once

// Ordered JSON for everything written to the wire or to disk, and the lenient
// readers behind every "readers never fail" rule: a missing or malformed value
// gives the caller's default instead of an error.

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <optional>
#include <string_view>

using Json = nlohmann::ordered_json;

namespace qv::json {

// --- parsing and writing ---------------------------------------------------

// Parses UTF-8 JSON text; none when it is not valid JSON or nests arrays and
// objects deeper than qv::kMaxJsonDepth (platform/json_depth.h).
std::optional<Json> parse(std::string_view text);
std::optional<Json> parse(const QByteArray &text);
std::optional<Json> parse(const QString &text);
// Like parse(), but only a JSON object counts; anything else is none.
std::optional<Json> parseObject(const QString &text);

// Compact text (no whitespace), keys in insertion order, UTF-8 unescaped.
std::string dump(const Json &value);
QString dumpText(const Json &value);
// The first `maxBytes` of dump(), followed by "…" when the text is longer;
// only that much is written (for a log line about a value of any size).
QString dumpHead(const Json &value, qsizetype maxBytes);

inline std::string utf8(const QString &s) { return s.toStdString(); }
// UTF-8 to text, every character kept (a leading U+FEFF too).
QString qstr(std::string_view s);

// --- looking up ------------------------------------------------------------

// The value under the first of `keys` that is present and not null in `object`
// (use it for camelCase / snake_case pairs); nullptr when none is, or when
// `object` is not an object.
const Json *find(const Json &object, std::initializer_list<std::string_view> keys);

// --- lenient readers of one value -------------------------------------------

// Text: a string as it is, a number as its decimal text, a bool as "true"/"false";
// anything else gives `fallback`.
QString toText(const Json &v, const QString &fallback = {});
std::optional<QString> toOptText(const Json &v);

// Integer: an integer, a floating number truncated toward zero, or a decimal
// integer text (surrounding spaces allowed); anything else gives `fallback`.
qint64 toInt(const Json &v, qint64 fallback = 0);
std::optional<qint64> toOptInt(const Json &v);

// Floating number: a number or a decimal text.
double toDouble(const Json &v, double fallback = 0);
std::optional<double> toOptDouble(const Json &v);

// Bool: true/false, a number (non-zero is true) or the texts "true"/"false"/"1"/"0".
bool toBool(const Json &v, bool fallback = false);
std::optional<bool> toOptBool(const Json &v);

// --- readers of an object's field (first present key of `keys`) --------------

QString text(const Json &object, std::initializer_list<std::string_view> keys, const QString &fallback = {});
std::optional<QString> optText(const Json &object, std::initializer_list<std::string_view> keys);
qint64 integer(const Json &object, std::initializer_list<std::string_view> keys, qint64 fallback = 0);
std::optional<qint64> optInteger(const Json &object, std::initializer_list<std::string_view> keys);
double number(const Json &object, std::initializer_list<std::string_view> keys, double fallback = 0);
bool boolean(const Json &object, std::initializer_list<std::string_view> keys, bool fallback = false);
std::optional<bool> optBoolean(const Json &object, std::initializer_list<std::string_view> keys);

} // namespace qv::json
