/*
 * Resolves text keys to Chinese or English strings from two in-memory tables and fills in their
 * placeholders. The tables and the current language code are function-local statics, so the first
 * lookup loads the built-in resources and later calls share the same state. A lookup goes from the
 * current language's table to the Chinese one and then to the key itself. The formatting and
 * counting functions build on that lookup, while the per-language readers skip the fallback.
 */
#include "app/core/l10n/app_strings.h"

#include "app/core/json/json.h"
#include "platform/log.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <optional>

// Stays at global scope because Q_INIT_RESOURCE cannot be used inside a namespace.
static void initStringResource()
{
    // The resource lives in a static library: register it explicitly so the
    // linker keeps it.
    Q_INIT_RESOURCE(app_strings);
    Q_INIT_RESOURCE(app_string_parts);
}

namespace {

using Table = QHash<QString, QString>;

struct Tables
{
    Table zh;
    Table en;
};

Table readTable(const Json &doc, const char *language)
{
    Table table;
    const auto it = doc.find(language);
    if (it == doc.end() || !it->is_object())
        return table;
    // Entries that are not strings are left out, so a lookup treats them as missing and falls
    // back.
    for (auto entry = it->begin(); entry != it->end(); ++entry) {
        if (entry.value().is_string())
            table.insert(qv::json::qstr(entry.key()), qv::json::qstr(entry.value().get<std::string>()));
    }
    return table;
}

// None only when the document is not a JSON object; an absent language section gives an empty
// table instead.
std::optional<Tables> parseTables(const QByteArray &json)
{
    const std::optional<Json> doc = qv::json::parse(json);
    if (!doc || !doc->is_object())
        return std::nullopt;
    return Tables{readTable(*doc, "zh"), readTable(*doc, "en")};
}

// If the main table cannot be read, both tables stay empty, the feature files are not tried, and
// lookups return their keys.
Tables builtInTables()
{
    initStringResource();
    QFile file(QStringLiteral(":/qv/l10n/app_strings.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        qv::log::line(qv::log::core(), u"[Strings] ", QStringLiteral("string table missing"));
        return {};
    }
    std::optional<Tables> tables = parseTables(file.readAll());
    if (!tables) {
        qv::log::line(qv::log::core(), u"[Strings] ", QStringLiteral("string table malformed"));
        return {};
    }
    // Feature tables: one file per feature, merged in name order. A key that
    // is already present keeps its first text and is logged.
    const QDir parts(QStringLiteral(":/qv/l10n/strings"));
    for (const QString &name : parts.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile partFile(parts.filePath(name));
        std::optional<Tables> part;
        if (partFile.open(QIODevice::ReadOnly))
            part = parseTables(partFile.readAll());
        // A bad feature file is skipped whole, for both languages, and the remaining files still
        // merge.
        if (!part) {
            qv::log::line(qv::log::core(), u"[Strings] ", QStringLiteral("string table malformed: ") + name);
            continue;
        }
        // Each language merges on its own, so a key already present in Chinese can still gain its
        // English text here.
        for (auto [into, from] : {std::pair{&tables->zh, &part->zh}, std::pair{&tables->en, &part->en}}) {
            for (auto it = from->cbegin(); it != from->cend(); ++it) {
                if (into->contains(it.key()))
                    qv::log::line(qv::log::core(), u"[Strings] ", QStringLiteral("duplicate key %1 in %2").arg(it.key(), name));
                else
                    into->insert(it.key(), it.value());
            }
        }
    }
    return std::move(*tables);
}

Tables &tables()
{
    static Tables t = builtInTables();
    return t;
}

QString &currentLanguage()
{
    static QString code = QStringLiteral("zh");
    return code;
}

// Null for any other code; s() then reads Chinese, while text() and keys() return empty results.
const Table *tableOf(const QString &language)
{
    if (language == u"zh")
        return &tables().zh;
    if (language == u"en")
        return &tables().en;
    return nullptr;
}

} // namespace

QString AppStrings::s(const QString &key)
{
    const Table &chinese = tables().zh;
    const Table *table = tableOf(currentLanguage());
    if (!table)
        table = &chinese;
    // Tests presence, not content: an entry with an empty text is returned as empty and does not
    // fall back.
    if (const auto it = table->constFind(key); it != table->cend())
        return it.value();
    if (const auto it = chinese.constFind(key); it != chinese.cend())
        return it.value();
    return key;
}

QString AppStrings::f(const QString &key, const Values &values)
{
    return fill(s(key), values);
}

QString AppStrings::fill(QString text, const Values &values)
{
    // One pass over the text: a value is copied as it is and never searched
    // for placeholders (a nickname "{target}" stays "{target}").
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i) == QLatin1Char('{')) {
            const qsizetype close = text.indexOf(QLatin1Char('}'), i + 1);
            // An unclosed or unknown placeholder copies just its "{" and scanning resumes at the
            // next character. With n = 5, "{a{n}}" therefore becomes "{a5}".
            if (close > i) {
                const QStringView name = QStringView(text).mid(i + 1, close - i - 1);
                const auto it = std::find_if(values.begin(), values.end(),
                                             [&](const auto &entry) { return entry.first == name; });
                if (it != values.end()) {
                    out += it->second;
                    i = close + 1;
                    continue;
                }
            }
        }
        out += text.at(i);
        ++i;
    }
    return out;
}

QString AppStrings::count(const QString &key, qint64 n, Values values)
{
    // Placed first because fill() takes the first match, so the count wins over an "n" passed in
    // by the caller.
    values.insert(values.begin(), {QStringLiteral("n"), QString::number(n)});
    const QString one = key + QLatin1String("One");
    // Uses text() because s() would return Chinese or the key itself for a missing singular,
    // hiding that the current language has none.
    if (n == 1 && !text(currentLanguage(), one).isEmpty())
        return f(one, values);
    return f(key, values);
}

void AppStrings::setLanguage(const QString &code)
{
    currentLanguage() = code;
}

QString AppStrings::language()
{
    return currentLanguage();
}

QString AppStrings::text(const QString &language, const QString &key)
{
    const Table *table = tableOf(language);
    return table ? table->value(key) : QString();
}

// The order is unspecified, as the keys come from a hash.
QStringList AppStrings::keys(const QString &language)
{
    const Table *table = tableOf(language);
    return table ? table->keys() : QStringList();
}

bool AppStrings::replaceTableForTesting(const QByteArray &json)
{
    // Parsed before anything is assigned, so a failure leaves the current tables intact.
    std::optional<Tables> replacement = parseTables(json);
    if (!replacement)
        return false;
    tables() = std::move(*replacement);
    return true;
}

// Reads the resources again and leaves the current language unchanged.
void AppStrings::resetTable()
{
    tables() = builtInTables();
}
