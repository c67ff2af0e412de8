/*
 * Clients for the chain-data API, which take their tokens from the hooks of HalventoWalletAuth.
 * The base class supplies the address, the default headers and the token overrides; the two
 * services add the calls. Each call first checks that a stored token exists, then sends the
 * request, and then hands the answer's "data" to a record parser. Except in getChainList(), a
 * std::exception thrown on the way ends as an empty result, so callers cannot tell a failed
 * request from a missing token.
 */
#include "app/wallet/services/network/halvento_strandnet_request.h"

#include "app/wallet/services/network/halvento_wallet_auth.h"
#include "platform/log.h"
#include "platform/app_config.h"

namespace qv::wallet {

namespace {

// The dynamic_cast finds a RequestError behind the general reference, so its own toString() is
// logged instead of the plain what() text.
QString halventoStrandnetRequestErrorText(const std::exception &e)
{
    if (const auto *request = dynamic_cast<const RequestError *>(&e))
        return request->toString();
    return QString::fromUtf8(e.what());
}

} // namespace

QString HalventoStrandnetRequest::origin()
{
    return AppConfig::instance().text(QLatin1String(kOriginSetting));
}

// The origin is read once, at construction, so a later change of the setting does not alter the
// address passed here. `auth` is kept by reference and must outlive the service.
HalventoStrandnetRequest::HalventoStrandnetRequest(ConfigService &config, const HalventoWalletAuth &auth)
    : RequestImlp(config, origin() + QStringLiteral("/api")), m_auth(auth)
{
    setDefaultHeader("User-Agent", "Quorvex-Wallet/1.0");
    setDefaultHeader("Accept", "application/json");
}

QCoro::Task<std::optional<QString>> HalventoStrandnetRequest::getCurrentToken()
{
    // The loader may wait for a renewal; the fallback returns the stored token without testing its
    // expiry.
    if (m_auth.accessTokenLoader)
        co_return co_await m_auth.accessTokenLoader();
    co_return m_auth.currentAccessToken();
}

QCoro::Task<std::optional<QString>> HalventoStrandnetRequest::refreshToken()
{
    if (!m_auth.accessTokenRefresher)
        co_return std::nullopt;
    // A failed renewal is logged and becomes none, the same result as an unbound refresher, so a
    // std::exception does not leave this method.
    try {
        co_return co_await m_auth.accessTokenRefresher();
    } catch (const std::exception &e) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("Halvento strandnet refresh failed: ") + halventoStrandnetRequestErrorText(e));
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QList<ChainData>>> WalletChainService::getChainList()
{
    // Asks the reader, not the loader: a stored but expired token passes, while without a stored
    // token no request is sent, even if a refresher could supply one.
    if (!auth().currentAccessToken())
        co_return std::nullopt;
    // Arguments are named locals: g++ 12 cannot hold braced temporaries across co_await.
    QueryParams query{{QStringLiteral("category"), QStringLiteral("all")}};
    const std::optional<Json> answer = co_await get(QStringLiteral("/strandnet/v1/chain/list"), std::move(query));
    // Tested before at("data"), which would throw on a missing key; with no try block here, that
    // would reach the caller.
    if (!answer || !answer->is_object() || !answer->contains("data"))
        co_return std::nullopt;
    co_return ChainResponse::fromData(answer->at("data")).list;
}

// The strings are taken by value so that the coroutine frame owns them while the request is
// pending; references could dangle by then.
QCoro::Task<std::optional<QList<ChainTokenData>>> WalletChainService::getChainTokenList(QString chainId, QString chainType)
{
    if (!auth().hasAccessToken())
        co_return std::nullopt;
    try {
        QueryParams query{{QStringLiteral("chainType"), chainType}, {QStringLiteral("chainId"), chainId}};
        const std::optional<Json> answer = co_await get(QStringLiteral("/strandnet/v1/chain/token/list"), std::move(query));
        if (!answer || !answer->is_object() || !answer->contains("data"))
            co_return std::nullopt;
        co_return TokenResponse::fromData(answer->at("data")).list;
    } catch (const std::exception &) {
        // Dropped without a log entry, unlike in getChainTokenInfo().
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<ChainTokenData>> WalletChainService::getChainTokenInfo(QString address, QString chainId,
                                                                           QString chainType)
{
    if (!auth().currentAccessToken() || address.isEmpty())
        co_return std::nullopt;
    try {
        QueryParams query{{QStringLiteral("chainType"), chainType},
                          {QStringLiteral("chainId"), chainId},
                          {QStringLiteral("address"), address}};
        const std::optional<Json> answer = co_await get(QStringLiteral("/strandnet/v1/chain/token/info"), std::move(query));
        if (!answer || !answer->is_object())
            co_return std::nullopt;
        // The iterator points into `answer`, which lives in the coroutine frame until the method
        // ends.
        const auto data = answer->find("data");
        if (data == answer->end() || !data->is_object())
            co_return std::nullopt;
        // A single record is parsed here, so one that cannot be read makes the whole result none.
        Result<ChainTokenData> token = ChainTokenData::fromJson(*data);
        if (!token)
            co_return std::nullopt;
        co_return std::move(token).value();
    } catch (const std::exception &e) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("getChainTokenInfo fail. e:") + halventoStrandnetRequestErrorText(e));
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<BalanceResponse>> WalletAccountService::getBalance(QString address, QString chainId,
                                                                            QString chainType,
                                                                            QStringList tokenAddresses)
{
    if (!auth().currentAccessToken())
        co_return std::nullopt;
    // Trimming serves only this test, so a chain id of blanks counts as empty; the values
    // themselves are sent as given.
    if (chainType.trimmed().isEmpty() || chainId.trimmed().isEmpty()) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("getBalance skipped: empty chain ") + chainType + QLatin1Char('/') + chainId);
        co_return std::nullopt;
    }
    try {
        // Created as an array so that an empty token list goes out as [] and not as null.
        Json addresses = Json::array();
        for (const QString &a : tokenAddresses)
            addresses.push_back(a.toStdString());
        // A list of pairs that each start with a string becomes a JSON object, here with four
        // members.
        Json body{{"chainType", chainType.toStdString()},
                        {"chainId", chainId.toStdString()},
                        {"address", address.toStdString()},
                        {"tokenAddresses", std::move(addresses)}};
        const std::optional<Json> answer = co_await post(QStringLiteral("/strandnet/v1/account/balance"), std::move(body));
        if (!answer || !answer->is_object() || !answer->contains("data"))
            co_return std::nullopt;
        co_return BalanceResponse::fromData(answer->at("data"));
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<TransactionListResponse>>
WalletAccountService::getTransactionList(QString address, QString chainId, QString chainType)
{
    if (!auth().currentAccessToken())
        co_return std::nullopt;
    try {
        // Query values are text, so the page size of 50 is sent as "50".
        QueryParams query{{QStringLiteral("chainType"), chainType},
                          {QStringLiteral("chainId"), chainId},
                          {QStringLiteral("address"), address},
                          {QStringLiteral("page"), QStringLiteral("1")},
                          {QStringLiteral("pageSize"), QString::number(kPageSize)}};
        const std::optional<Json> answer =
            co_await get(QStringLiteral("/strandnet/v1/account/transaction/list"), std::move(query));
        if (!answer || !answer->is_object() || !answer->contains("data"))
            co_return std::nullopt;
        co_return TransactionListResponse::fromData(answer->at("data"));
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

} // namespace qv::wallet
