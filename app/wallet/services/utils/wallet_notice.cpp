/*
 * Looks up a notice's key in the table the notice names; until this call the notice carries only
 * the key.
 */
#include "app/wallet/services/utils/wallet_notice.h"

#include "app/core/l10n/app_strings.h"
#include "app/wallet/services/l10n/app_localizations.h"
#include "app/wallet/services/l10n/wallet_localizations_delegate.h"

namespace qv::wallet {

QString noticeText(const Notice &notice, const AppLocalizations *l10n)
{
    switch (notice.table) {
    case Notice::Table::none:
        return QString();
    case Notice::Table::app:
        return AppStrings::s(notice.key);
    case Notice::Table::wallet:
        return l10n ? l10n->text(notice.key) : WalletLocalizationsDelegate::textInUiLanguage(notice.key);
    }
    // Reached only when table holds a value outside the enum; without a default label, compilers
    // can warn about an unhandled enumerator.
    return QString();
}

} // namespace qv::wallet
