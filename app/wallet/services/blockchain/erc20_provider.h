#pragma once

#include "app/wallet/services/blockchain/json_rpc.h"
#include "app/wallet/services/blockchain/multi_rpc_provider.h"
#include "app/wallet/storage/keys/secure_bytes.h"

#include <QString>

#include <optional>

namespace qv::wallet {

struct NetworkData;

// Read calls of one token contract ("eth_call" at "latest"). Readers never
// fail: an error (no contract, a node error, an answer that does not decode)
// is logged and gives none.
class Erc20Provider
{
public:
    [[nodiscard]] static Erc20Provider fromNetwork(const NetworkData &network, const CustomRPCManager *custom,
                                                   QString contract, RpcUrlResolver resolve = {});
    [[nodiscard]] static Erc20Provider fromProvider(std::shared_ptr<RpcService> service, QString contract);

    QCoro::Task<std::optional<BigInt>> balanceOf(QString owner);
    QCoro::Task<std::optional<BigInt>> decimals();
    QCoro::Task<std::optional<QString>> symbol();

    const QString &contract() const { return m_contract; }

private:
    Erc20Provider(std::shared_ptr<RpcService> service, QString contract)
        : m_rpc(std::move(service)), m_contract(std::move(contract)) {}
    // The raw output of a call, or none (logged).
    QCoro::Task<std::optional<Bytes>> call(Bytes data, QString what);

    JsonRpc m_rpc;
    QString m_contract;
};

} // namespace qv::wallet
