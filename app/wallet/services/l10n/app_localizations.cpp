/*
 * Reduces a locale name to a language code, loads that language's texts from the compiled-in JSON
 * and answers lookups by key. load() checks the code against the supported list, then returns the
 * cached table or builds one by laying the language's own texts over the English ones. The
 * parameterised getters end in text(), mostly through format(), so a missing key falls back the
 * same way for all of them. Tables do not change once built; the cache is the only shared state
 * that grows.
 */
#include "app/wallet/services/l10n/app_localizations.h"

#include "app/core/json/json.h"
#include "platform/log.h"

#include <QFile>
#include <QRegularExpression>

namespace qv::wallet {

namespace {

// Obsolete language subtags and their current replacements, as locale types
// canonicalise them.
const QHash<QString, QString> &obsoleteCodes()
{
    // Keys must be lower case, because languageCodeOf() lowers the subtag before it looks here.
    static const QHash<QString, QString> map{
        {QStringLiteral("in"), QStringLiteral("id")}, {QStringLiteral("iw"), QStringLiteral("he")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},
    };
    return map;
}

// Loaded tables, shared by every window (they are immutable).
QHash<QString, std::shared_ptr<const AppLocalizations>> &cache()
{
    // Keyed by language code, not by locale, so "pt_BR" and "pt-PT" share one table. Entries are
    // added by load() and stay until the process ends.
    static QHash<QString, std::shared_ptr<const AppLocalizations>> c;
    return c;
}

} // namespace

const QStringList &AppLocalizations::supportedLanguageCodes()
{
    // The codes are compared after the mapping of obsolete ones, so the list must hold "id", not
    // "in". "iw" becomes "he", which is not listed, and so counts as unsupported.
    static const QStringList codes{
        QStringLiteral("ar"), QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("es"),
        QStringLiteral("fil"), QStringLiteral("fr"), QStringLiteral("hi"), QStringLiteral("id"),
        QStringLiteral("it"), QStringLiteral("ja"), QStringLiteral("ko"), QStringLiteral("ms"),
        QStringLiteral("pt"), QStringLiteral("ru"), QStringLiteral("th"), QStringLiteral("vi"),
        QStringLiteral("zh"),
    };
    return codes;
}

QString AppLocalizations::languageCodeOf(const QString &locale)
{
    // "." and "@" cover POSIX names with an encoding or modifier, such as "de_DE.UTF-8@euro".
    static const QRegularExpression separators(QStringLiteral("[-_.@]"));
    // The part before the first separator is kept: " ZH-Hant-TW " gives "zh". An empty locale
    // gives an empty code, which load() then rejects.
    QString code = locale.trimmed().section(separators, 0, 0).toLower();
    return obsoleteCodes().value(code, code);
}

bool AppLocalizations::isSupported(const QString &locale)
{
    return supportedLanguageCodes().contains(languageCodeOf(locale));
}

QHash<QString, QString> AppLocalizations::readLanguageFile(const QString &languageCode)
{
    // A file that is missing, not JSON or without a "strings" object gives an empty table, which
    // load() takes as "no texts of its own".
    QHash<QString, QString> texts;
    QFile file(QStringLiteral(":/wallet/l10n/%1.json").arg(languageCode));
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    const std::optional<Json> doc = qv::json::parse(file.readAll());
    if (!doc || !doc->is_object())
        return texts;
    const auto strings = doc->find("strings");
    if (strings == doc->end() || !strings->is_object())
        return texts;
    for (auto it = strings->begin(); it != strings->end(); ++it) {
        // A value that is not a text is left out, so for that key the English text stays in place.
        if (it.value().is_string())
            texts.insert(QString::fromStdString(it.key()), QString::fromStdString(it.value().get<std::string>()));
    }
    return texts;
}

Result<std::shared_ptr<const AppLocalizations>> AppLocalizations::load(const QString &locale)
{
    const QString code = languageCodeOf(locale);
    if (!supportedLanguageCodes().contains(code))
        return fail(QStringLiteral("AppLocalizations: unsupported locale \"%1\"").arg(locale));
    // value() gives a null pointer for a code not cached yet, and then the table is built below.
    // Null is never stored, so it can only mean "not loaded".
    if (auto cached = cache().value(code))
        return cached;

    // Languages without a file of their own yet read the English texts, so that
    // every table answers every key.
    QHash<QString, QString> texts = readLanguageFile(QStringLiteral("en"));
    if (code != u"en") {
        const QHash<QString, QString> own = readLanguageFile(code);
        // insert() replaces an existing key, so the language's own text wins and the English one
        // remains just where the language has none.
        for (auto it = own.cbegin(); it != own.cend(); ++it)
            texts.insert(it.key(), it.value());
    }
    // The constructor is private, which std::make_shared could not reach; hence the plain new.
    std::shared_ptr<const AppLocalizations> table(new AppLocalizations(code, std::move(texts)));
    cache().insert(code, table);
    return table;
}

QString AppLocalizations::text(QStringView key) const
{
    const auto it = m_texts.constFind(key.toString());
    // A key whose text is empty counts as found and gives the empty text; the fallback is for
    // absent keys.
    if (it != m_texts.cend())
        return *it;
    qv::log::debugLine(qv::log::wallet(), u"[AppLocalizations] ", QStringLiteral("missing key %1").arg(key));
    return key.toString();
}

QString AppLocalizations::format(QStringView key, const QHash<QString, QString> &args) const
{
    QString out = text(key);
    // Each replacement works on the result of the one before, in the hash's unspecified order, so
    // an argument should not contain another argument's placeholder. The getters below pass one
    // argument each. A placeholder without an argument stays in the text.
    for (auto it = args.cbegin(); it != args.cend(); ++it)
        out.replace(u'{' + it.key() + u'}', it.value());
    return out;
}

QString AppLocalizations::mnemonicNumber(int number) const
{
    return format(u"mnemonic_number", {{QStringLiteral("number"), QString::number(number)}});
}

QString AppLocalizations::characterCountTemplate(int count) const
{
    // Exactly 1 takes the singular entry, which has no placeholder to fill; 0 goes to the template
    // and reads as "0".
    if (count == 1)
        return text(u"character_count_one");
    return format(u"character_count_template", {{QStringLiteral("count"), QString::number(count)}});
}

QString AppLocalizations::wordCountTemplate(int count) const
{
    if (count == 1)
        return text(u"word_count_one");
    return format(u"word_count_template", {{QStringLiteral("count"), QString::number(count)}});
}

QString AppLocalizations::updateAfterSecondsTemplate(int seconds) const
{
    // QString::number() writes plain digits without grouping: 1500 is inserted as "1500" in every
    // language.
    return format(u"update_after_seconds_template", {{QStringLiteral("seconds"), QString::number(seconds)}});
}

QString AppLocalizations::blockHeightValue(const QString &height) const
{
    return format(u"block_height_value", {{QStringLiteral("height"), height}});
}

QString AppLocalizations::serviceProvidedBy(const QString &provider) const
{
    return format(u"service_provided_by", {{QStringLiteral("provider"), provider}});
}

QString AppLocalizations::requestTokenApprove(const QString &symbol) const
{
    return format(u"request_token_approve", {{QStringLiteral("symbol"), symbol}});
}

QString AppLocalizations::txEstimateFailed(const QString &error) const
{
    return format(u"tx_estimate_failed", {{QStringLiteral("error"), error}});
}

QString AppLocalizations::webpageLoadFailedHost(const QString &host) const
{
    return format(u"webpage_load_failed_host", {{QStringLiteral("host"), host}});
}

} // namespace qv::wallet
