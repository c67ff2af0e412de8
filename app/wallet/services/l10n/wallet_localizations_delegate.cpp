#include "app/wallet/services/l10n/wallet_localizations_delegate.h"

QString WalletLocalizationsDelegate::languageFor(const QString &locale)
{
    return AppLocalizations::languageCodeOf(locale) == u"zh" ? QStringLiteral("zh") : QStringLiteral("en");
}

std::shared_ptr<const AppLocalizations> WalletLocalizationsDelegate::load(const QString &locale)
{
    return AppLocalizations::load(languageFor(locale));
}
