#pragma once

#include <memory>

namespace qv::wallet {

class ConfigService;
class HalventoWalletAuth;
class SystemAppService;
class SystemAuthService;
class WalletAccountService;
class WalletStatsService;

// Makes the wallet's REST clients of one window. Every call makes a new client
// (with its own token-renewal lock); keep it alive until its task has ended.
class Api
{
public:
    Api(ConfigService &config, const HalventoWalletAuth &auth) : m_config(config), m_auth(auth) {}

    std::unique_ptr<SystemAppService> appService() const;
    std::unique_ptr<SystemAuthService> authService() const;
    std::unique_ptr<WalletStatsService> statsService() const;
    std::unique_ptr<WalletAccountService> accountService() const;

private:
    ConfigService &m_config;
    const HalventoWalletAuth &m_auth;
};

} // namespace qv::wallet
