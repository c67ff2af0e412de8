#pragma once

#include "app/wallet/services/l10n/app_localizations.h"

namespace qv::wallet {

// The desktop wallet host's loader: the Chinese table for every locale whose
// language is "zh" (zh, zh_CN, zh_TW, ...), the English table for all others.
class WalletLocalizationsDelegate
{
public:
    static QString languageFor(const QString &locale);
    static std::shared_ptr<const AppLocalizations> load(const QString &locale);

    // The text of `key` in the wallet table of the window's UI language: for
    // code that runs without a wallet kit (and so without its table).
    static QString textInUiLanguage(QStringView key);
};

} // namespace qv::wallet
