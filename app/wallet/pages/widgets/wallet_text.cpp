#include "app/wallet/pages/widgets/wallet_text.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/theme_look.h"
#include "app/wallet/services/l10n/app_localizations.h"
#include "app/wallet/services/l10n/wallet_localizations_delegate.h"

#include <QHash>

namespace qv::wallet {

std::shared_ptr<const AppLocalizations> walletStrings()
{
    static QHash<QString, std::shared_ptr<const AppLocalizations>> tables;
    const QString language = WalletLocalizationsDelegate::languageFor(ThemeLook::instance().language());
    auto it = tables.find(language);
    if (it == tables.end())
        it = tables.insert(language, WalletLocalizationsDelegate::load(language));
    return it.value();
}

QString wt(QStringView key)
{
    const std::shared_ptr<const AppLocalizations> table = walletStrings();
    if (table && table->contains(key))
        return table->text(key);
    // The few common texts the wallet table lacks ("cancel", "confirm_button",
    // "delete", "more", "acknowledged") come from the desktop table, under
    // "walletManage." and the key in camel case.
    QString camel = QStringLiteral("walletManage.");
    bool upper = false;
    for (const QChar c : key) {
        if (c == u'_') {
            upper = true;
            continue;
        }
        camel.append(upper ? c.toUpper() : c);
        upper = false;
    }
    const QString desktop = AppStrings::s(camel);
    if (desktop != camel)
        return desktop;
    return table ? table->text(key) : key.toString();
}

} // namespace qv::wallet
