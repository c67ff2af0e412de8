#pragma once

#include "app/wallet/services/network/request.h"

namespace qv::wallet {

// The wallet backend family: its bearer token is the one the device login
// obtained (kept in the key-value store's secret store); a 401 answer runs a
// new device login.
class RequestImlp : public Request
{
public:
    using Request::Request;

protected:
    QCoro::Task<std::optional<QString>> getCurrentToken() override;
    // Runs the device login on a new SystemAuthService and stores its token.
    QCoro::Task<std::optional<QString>> refreshToken() override;
};

} // namespace qv::wallet
