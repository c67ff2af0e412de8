/*
 * Supplies the base pipeline with the stored token and renews it by a device login whose result
 * goes back into storage.
 */
#include "app/wallet/services/network/request_imlp.h"

#include "app/wallet/services/network/config_service.h"
#include "app/wallet/services/network/system_auth_service.h"
#include "app/wallet/storage/kv/storage_impl.h"
#include "platform/log.h"

namespace qv::wallet {

QCoro::Task<std::optional<QString>> RequestImlp::getCurrentToken()
{
    co_return config().storage().token();
}

QCoro::Task<std::optional<QString>> RequestImlp::refreshToken()
{
    SystemAuthService auth(config());
    std::optional<QString> token = co_await auth.login();
    if (token) {
        // A failed save is only logged. The 401 handling reads the stored token again, so it then
        // sees no change and skips the repeat.
        if (const Status saved = config().storage().saveToken(*token); !saved)
            qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("save token error"), saved.error());
    }
    co_return token;
}

} // namespace qv::wallet
