/*
 * Looks up wallet strings by key in the table of the current language, loading each table once and
 * keeping it.
 */
#include "app/wallet/pages/kit/wallet_text.h"

#include "app/ui/theme_look.h"
#include "app/wallet/services/l10n/app_localizations.h"
#include "app/wallet/services/l10n/wallet_localizations_delegate.h"

#include <QHash>

namespace qv::wallet {

std::shared_ptr<const AppLocalizations> walletStrings()
{
    static QHash<QString, std::shared_ptr<const AppLocalizations>> tables;
    // The language is read on every call, so a switch applies from the next lookup; text already
    // handed out stays as it was.
    const QString language = WalletLocalizationsDelegate::languageFor(ThemeLook::instance().language());
    auto it = tables.find(language);
    if (it == tables.end())
        it = tables.insert(language, WalletLocalizationsDelegate::load(language));
    return it.value();
}

QString wt(QStringView key)
{
    const std::shared_ptr<const AppLocalizations> table = walletStrings();
    // Without a table the key itself is shown.
    return table ? table->text(key) : key.toString();
}

} // namespace qv::wallet
