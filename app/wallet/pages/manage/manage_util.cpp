#include "app/wallet/pages/manage/manage_util.h"

#include "app/wallet/pages/host/wallet_host.h"
#include "app/wallet/services/utils/wallet_kit.h"

namespace qv::wallet {

void manageToast(const QWidget *context, const QString &text, WalletHost *host)
{
    if (!host)
        host = WalletHost::of(context);
    if (host && host->kit())
        host->kit()->toast().baseToast(text);
}

} // namespace qv::wallet

#include "app/core/l10n/app_strings.h"
#include "app/wallet/pages/kit/wallet_text.h"
#include "app/wallet/services/l10n/app_localizations.h"

namespace qv::wallet {

QString mt(const char *key)
{
    const QString k = QString::fromLatin1(key);
    const std::shared_ptr<const AppLocalizations> table = walletStrings();
    if (table && table->contains(k))
        return table->text(k);
    // The desktop table's keys are camel case ("confirm_button" -> "confirmButton").
    QString camel;
    bool upper = false;
    for (const QChar c : k) {
        if (c == u'_') {
            upper = true;
            continue;
        }
        camel.append(upper ? c.toUpper() : c);
        upper = false;
    }
    return AppStrings::s(QStringLiteral("walletManage.") + camel);
}

} // namespace qv::wallet
