/*
 * Narrows any locale to one of two languages, Chinese or English, and fetches that table through
 * the cache of AppLocalizations.
 */
#include "app/wallet/services/l10n/wallet_localizations_delegate.h"

#include "app/core/l10n/app_strings.h"

namespace qv::wallet {

QString WalletLocalizationsDelegate::languageFor(const QString &locale)
{
    // Script and country do not matter: "zh-Hant-TW" gives "zh", while "de_DE" and an empty locale
    // give "en".
    return AppLocalizations::languageCodeOf(locale) == u"zh" ? QStringLiteral("zh") : QStringLiteral("en");
}

std::shared_ptr<const AppLocalizations> WalletLocalizationsDelegate::load(const QString &locale)
{
    // Both languages are always supported.
    return AppLocalizations::load(languageFor(locale)).value();
}

QString WalletLocalizationsDelegate::textInUiLanguage(QStringView key)
{
    // The UI language is asked for at each call, so no table is held here across a language
    // switch.
    return load(AppStrings::language())->text(key);
}

} // namespace qv::wallet
