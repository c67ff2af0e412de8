#pragma once

// The window's wallet in-app browser as the wallet's services see it. The
// browser of the DApp subsystem implements it; tests use a recording form.

#include "app/wallet/storage/keys/wallet_result.h"

#include <QCoroTask>
#include <QString>

namespace qv::wallet {

class WalletBrowser
{
public:
    virtual ~WalletBrowser() = default;

    // Opens `url` in a tab (a tab already showing it is selected). Unless
    // `skipVerify`, the browser's address check is asked first and a refusal
    // stops. A failure is reported by the result.
    virtual QCoro::Task<Status> openUrl(QString url, QString title, bool skipVerify) = 0;
};

} // namespace qv::wallet
