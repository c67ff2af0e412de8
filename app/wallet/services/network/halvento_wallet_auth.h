#pragma once

#include "app/core/json/json.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace qv::wallet {

// The partner-token hooks through which the chain-data clients get the access
// token of the partner sign-in. The host that starts the wallet core binds
// them, once per window; each is empty until bound.
class HalventoWalletAuth
{
public:
    using Reader = std::function<std::optional<QString>()>;
    using AsyncToken = std::function<QCoro::Task<std::optional<QString>>()>;
    using AsyncJson = std::function<QCoro::Task<std::optional<Json>>()>;

    // Renew when the access token expires within this time.
    static constexpr qint64 kRenewBeforeSeconds = 10 * 60;

    // The stored partner access token.
    Reader accessTokenReader;
    // A usable access token, renewed first when needed.
    AsyncToken accessTokenLoader;
    // Renews the partner tokens and returns the new access token.
    AsyncToken accessTokenRefresher;
    // The account service's capabilities (the dashboard's Swap/Buy addresses);
    // none when unreachable. Bound by the host once; bind() and unbind() leave it.
    AsyncJson capabilitiesFetcher;

    // The reader's token; none when unbound, none or empty.
    std::optional<QString> currentAccessToken() const;
    bool hasAccessToken() const { return currentAccessToken().has_value(); }

    // Binds the reader and the refresher, and a loader made of both: the
    // stored token while it is present and not due for renewal within 10
    // minutes (by its "exp" claim; a token without a readable one is used as
    // it is), else the refresher's result.
    void bind(Reader reader, AsyncToken refresher);
    void unbind();

    // The "exp" claim (seconds since the epoch) of a JWT, or none.
    static std::optional<qint64> expiryOf(const QString &jwt);
    // True when `jwt` is present, not empty and not due for renewal at `nowSeconds`.
    static bool isFresh(const std::optional<QString> &jwt, qint64 nowSeconds);
};

} // namespace qv::wallet
