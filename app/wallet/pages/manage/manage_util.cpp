/*
 * Sends short messages to the wallet's toaster and looks up wallet texts by Latin-1 key for the
 * management pages.
 */
#include "app/wallet/pages/manage/manage_util.h"

#include "app/wallet/pages/host/wallet_host.h"
#include "app/wallet/services/utils/wallet_kit.h"

namespace qv::wallet {

void manageToast(const QWidget *context, const QString &text, WalletHost *host)
{
    // A host passed in wins over the context, so callers with a host may pass a null context.
    if (!host)
        host = WalletHost::of(context);
    if (host && host->kit())
        host->kit()->toast().baseToast(text);
}

} // namespace qv::wallet

#include "app/wallet/pages/kit/wallet_text.h"

namespace qv::wallet {

QString mt(const char *key)
{
    return wt(QString::fromLatin1(key));
}

} // namespace qv::wallet
