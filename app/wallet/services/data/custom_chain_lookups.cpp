/*
 * Answers two questions about chain data entered by hand: a token's symbol and decimals, and a
 * node's chain id. The token lookup asks the chain-data service first and the contract itself
 * second.
 */
#include "app/wallet/services/data/custom_chain_lookups.h"

#include "app/wallet/services/blockchain/erc20_provider.h"
#include "app/wallet/services/blockchain/eth_client.h"
#include "app/wallet/services/blockchain/multi_rpc_provider.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/network/halvento_strandnet_request.h"

#include <QPointer>

namespace qv::wallet {

QCoro::Task<CustomTokenInfo> lookUpCustomToken(DataService &data, const HalventoWalletAuth &auth,
                                               NetworkData network, QString contract)
{
    QPointer<DataService> alive(&data);
    WalletChainService service(data.configService(), auth);
    const std::optional<ChainTokenData> info =
        co_await service.getChainTokenInfo(contract, network.chainid, network.chainType);
    // Both values must be usable: a symbol with 0 decimals is not accepted here and leads on to
    // the contract.
    if (info && !info->symbol.isEmpty() && info->decimals > 0)
        co_return CustomTokenInfo{info->symbol, QString::number(info->decimals)};
    if (!alive)
        co_return CustomTokenInfo();
    Erc20Provider erc20 = Erc20Provider::fromNetwork(network, &alive->customRpcManager(), contract);
    CustomTokenInfo read;
    read.symbol = co_await erc20.symbol();
    // Symbol and decimals are read separately, so one may be set while the other stays empty. A
    // contract answering 18 gives the text "18".
    if (const std::optional<BigInt> decimals = co_await erc20.decimals())
        read.decimals = QString::fromStdString(decimals->str());
    co_return read;
}

QCoro::Task<std::optional<BigInt>> nodeChainId(const ConfigService &config, QString url,
                                               std::chrono::milliseconds timeout)
{
    co_return co_await EthClient::fromUrl(url, rpcUrlResolver(config)).getChainid(timeout);
}

} // namespace qv::wallet
