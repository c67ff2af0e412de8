#pragma once

#include "app/wallet/services/network/request_imlp.h"

namespace qv::wallet {

// The wallet backend's device login: the nonce, then the login signed with the
// application's Ed25519 key (setting "wallet.device_login_seed").
class SystemAuthService : public RequestImlp
{
public:
    using RequestImlp::RequestImlp;

    // The new token, or none on any failure (the stored token is not touched).
    QCoro::Task<std::optional<QString>> login();

    // The login body for these values, keys in the backend's order.
    static Json loginBody(const QString &nonce, const QString &deviceId, const QString &publicKey,
                          const QString &signature);

protected:
    // A 401 answer to the nonce or the login itself never starts another
    // device login.
    QCoro::Task<std::optional<QString>> refreshToken() override;
};

} // namespace qv::wallet
