#pragma once

// The string table of the desktop windows: every user-visible text, in Chinese
// ("zh") and English ("en"), looked up by key ("chat.preview.image"). The texts
// are data (app_strings.json, compiled in as a resource), read once on first use.
//
// Main thread: the current language is set by ThemeController and read by
// every lookup.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class AppStrings
{
public:
    // Placeholder values: name (without braces) and value. When a name is
    // given twice, the first value counts.
    using Values = std::vector<std::pair<QString, QString>>;

    // The text of `key` in the current language; a text missing there comes
    // from the Chinese table, and a key missing in both comes back as itself.
    static QString s(const QString &key);

    // The text of s(key) with every "{name}" of `values` replaced by its value,
    // in one pass: a value is never searched for placeholders. Placeholders
    // without a value stay in the text as they are.
    static QString f(const QString &key, const Values &values);
    static QString fill(QString text, const Values &values);

    // The text of `key` for a count of `n`, with "{n}" and `values` filled in:
    // where n is 1 and the current language's table has "<key>One", that entry
    // ("1 matching message" against "{n} matching messages"); else `key`'s.
    static QString count(const QString &key, qint64 n, Values values = {});

    // The language of every lookup: "zh" or "en"; any other code reads the
    // Chinese table. "zh" until set.
    static void setLanguage(const QString &code);
    static QString language();

    // The text of `key` in one language's own table, without fallback (empty
    // when that table has none), and every key of that table.
    static QString text(const QString &language, const QString &key);
    static QStringList keys(const QString &language);

    // Tests only: replaces the table with `json` ({"zh": {key: text}, "en": {...}});
    // false, leaving the table as it was, when that is not such an object.
    // resetTable() brings back the built-in table.
    static bool replaceTableForTesting(const QByteArray &json);
    static void resetTable();

    AppStrings() = delete;
};
