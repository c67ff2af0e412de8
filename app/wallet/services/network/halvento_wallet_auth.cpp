/*
 * Holds the partner-token hooks and decides when a stored token must be renewed. bind() joins
 * reader and refresher into a loader, which returns the stored token while isFresh() accepts it
 * and otherwise awaits the refresher. Freshness rests on the "exp" claim that expiryOf() reads
 * from the token; the signature is not checked here.
 */
#include "app/wallet/services/network/halvento_wallet_auth.h"

#include "app/core/json/json.h"

#include <QByteArray>
#include <QDateTime>

namespace qv::wallet {

namespace {

// A coroutine of its own (arguments copied into its frame), so a rebinding
// while it waits cannot pull the hooks from under it.
QCoro::Task<std::optional<QString>> loadToken(HalventoWalletAuth::Reader reader,
                                              HalventoWalletAuth::AsyncToken refresher)
{
    std::optional<QString> token = reader ? reader() : std::nullopt;
    if (HalventoWalletAuth::isFresh(token, QDateTime::currentSecsSinceEpoch()))
        co_return token;
    // Without a refresher, a stale token gives none rather than the old token.
    if (!refresher)
        co_return std::nullopt;
    co_return co_await refresher();
}

} // namespace

std::optional<QString> HalventoWalletAuth::currentAccessToken() const
{
    if (!accessTokenReader)
        return std::nullopt;
    std::optional<QString> token = accessTokenReader();
    if (!token || token->isEmpty())
        return std::nullopt;
    return token;
}

std::optional<qint64> HalventoWalletAuth::expiryOf(const QString &jwt)
{
    // A JWT is header.payload.signature; the claims are in the middle part.
    const QStringList parts = jwt.split(u'.');
    if (parts.size() != 3)
        return std::nullopt;
    const auto payload = QByteArray::fromBase64Encoding(
        parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    if (!payload)
        return std::nullopt;
    const std::optional<Json> claims = qv::json::parse(*payload);
    if (!claims || !claims->is_object())
        return std::nullopt;
    return qv::json::optInteger(*claims, {"exp"});
}

bool HalventoWalletAuth::isFresh(const std::optional<QString> &jwt, qint64 nowSeconds)
{
    if (!jwt || jwt->isEmpty())
        return false;
    // A token whose expiry cannot be read is renewed: it may long be stale.
    const std::optional<qint64> expiry = expiryOf(*jwt);
    // At exactly 600 seconds left the token is already due: with now 1000, expiry 1600 is renewed
    // and 1601 is fresh.
    return expiry && *expiry - nowSeconds > kRenewBeforeSeconds;
}

void HalventoWalletAuth::bind(Reader reader, AsyncToken refresher)
{
    accessTokenReader = reader;
    accessTokenRefresher = refresher;
    // The lambda holds copies, so assigning either field later does not change the loader; call
    // bind() again for that.
    accessTokenLoader = [reader, refresher] { return loadToken(reader, refresher); };
}

void HalventoWalletAuth::unbind()
{
    accessTokenReader = {};
    accessTokenLoader = {};
    accessTokenRefresher = {};
}

} // namespace qv::wallet
