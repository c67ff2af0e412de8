#pragma once

#include "app/wallet/services/network/chain_data_records.h"
#include "app/wallet/services/network/request_imlp.h"

#include <QStringList>

namespace qv::wallet {

class HalventoWalletAuth;

// The chain-data service family: the partner account provider's API origin
// (setting "wallet.chain_data_base") followed by "/api", authenticated with
// the partner sign-in's access token through the hooks of HalventoWalletAuth.
class HalventoStrandnetRequest : public RequestImlp
{
public:
    static constexpr const char *kOriginSetting = "wallet.chain_data_base";

    HalventoStrandnetRequest(ConfigService &config, const HalventoWalletAuth &auth);

    static QString origin();

protected:
    // The loader's token when it is bound, else the reader's.
    QCoro::Task<std::optional<QString>> getCurrentToken() override;
    // The refresher's token; none when it is unbound or fails.
    QCoro::Task<std::optional<QString>> refreshToken() override;

    const HalventoWalletAuth &auth() const { return m_auth; }

private:
    const HalventoWalletAuth &m_auth;
};

// Chains, their token lists and token details.
class WalletChainService : public HalventoStrandnetRequest
{
public:
    using HalventoStrandnetRequest::HalventoStrandnetRequest;

    // None without a partner token or without "data"; a RequestError reaches
    // the caller.
    QCoro::Task<std::optional<QList<ChainData>>> getChainList();
    QCoro::Task<std::optional<QList<ChainTokenData>>> getChainTokenList(QString chainId, QString chainType);
    QCoro::Task<std::optional<ChainTokenData>> getChainTokenInfo(QString address, QString chainId, QString chainType);
};

// Balances and transaction history of an account.
class WalletAccountService : public HalventoStrandnetRequest
{
public:
    using HalventoStrandnetRequest::HalventoStrandnetRequest;

    static constexpr int kPageSize = 50;

    QCoro::Task<std::optional<BalanceResponse>> getBalance(QString address, QString chainId, QString chainType,
                                                           QStringList tokenAddresses);
    // Only the first page of 50 is ever asked for.
    QCoro::Task<std::optional<TransactionListResponse>> getTransactionList(QString address, QString chainId,
                                                                           QString chainType);
};

} // namespace qv::wallet
