#pragma once

#include "app/wallet/storage/keys/wallet_result.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

namespace qv::wallet {

// The wallet's string table: every user-visible text of the wallet module, one
// complete table per language, keyed by the names the wallet code uses
// ("node_already_exists", "invalid_timestamp", ...). The texts are data
// (strings/<language>.json, compiled in as resources).
//
// Tables are immutable and shared; loading one never blocks on I/O beyond the
// compiled-in resource.
class AppLocalizations
{
public:
    // The 17 language codes the table knows.
    static const QStringList &supportedLanguageCodes();

    // The language code of a locale name ("pt_BR" -> "pt", "zh-Hant-TW" -> "zh",
    // "in" -> "id"): country and script parts are ignored and obsolete codes are
    // mapped to their current ones.
    static QString languageCodeOf(const QString &locale);

    static bool isSupported(const QString &locale);

    // The table of the locale's language. A language outside the 17 is a
    // programming error: the call fails with an error naming the locale.
    static Result<std::shared_ptr<const AppLocalizations>> load(const QString &locale);

    // Canonical language code of this table ("en", "zh", "fil", ...).
    const QString &localeName() const { return m_localeName; }

    // The text of a plain key; the key itself (never an empty text) if the table
    // lacks it, which the completeness tests rule out.
    QString text(QStringView key) const;
    bool contains(QStringView key) const { return m_texts.contains(key.toString()); }
    QStringList keys() const { return m_texts.keys(); }

    // A parameterised text: each "{name}" is replaced by its argument.
    QString format(QStringView key, const QHash<QString, QString> &args) const;

    // The parameterised entries.
    QString mnemonicNumber(int number) const;
    // A count of one reads in the singular ("1 word", not "1 words").
    QString characterCountTemplate(int count) const;
    QString wordCountTemplate(int count) const;
    QString updateAfterSecondsTemplate(int seconds) const;
    QString blockHeightValue(const QString &height) const;
    QString serviceProvidedBy(const QString &provider) const;
    QString requestTokenApprove(const QString &symbol) const;
    QString txEstimateFailed(const QString &error) const;
    QString webpageLoadFailedHost(const QString &host) const;

    // Raw tables for tests: the texts of one language file, empty if absent.
    static QHash<QString, QString> readLanguageFile(const QString &languageCode);

private:
    AppLocalizations(QString localeName, QHash<QString, QString> texts)
        : m_localeName(std::move(localeName)), m_texts(std::move(texts)) {}

    QString m_localeName;
    QHash<QString, QString> m_texts;
};

} // namespace qv::wallet
