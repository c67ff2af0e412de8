/*
 * Builds a new client on each call and hands its ownership to the caller. The clients are
 * constructed from the configuration service that the Api refers to.
 */
#include "app/wallet/services/network/api.h"

#include "app/wallet/services/network/halvento_strandnet_request.h"
#include "app/wallet/services/network/system_app_service.h"
#include "app/wallet/services/network/system_auth_service.h"
#include "app/wallet/services/network/wallet_stats_service.h"

namespace qv::wallet {

std::unique_ptr<SystemAppService> Api::appService() const
{
    return std::make_unique<SystemAppService>(m_config);
}

std::unique_ptr<SystemAuthService> Api::authService() const
{
    return std::make_unique<SystemAuthService>(m_config);
}

std::unique_ptr<WalletStatsService> Api::statsService() const
{
    return std::make_unique<WalletStatsService>(m_config);
}

// Unlike the others, this client also needs the wallet's auth object. Api keeps both objects by
// reference, so they must outlive it.
std::unique_ptr<WalletAccountService> Api::accountService() const
{
    return std::make_unique<WalletAccountService>(m_config, m_auth);
}

} // namespace qv::wallet
