#include "app/wallet/services/hive/custom_rpc_model.h"

namespace qv::wallet {

QString CustomRPCModel::key() const
{
    return name + u'-' + chainid + u'-' + chainType + QStringLiteral("_rpc_") + rpcUrl;
}

BoxRecord CustomRPCModel::toRecord() const
{
    return BoxRecord(kTypeId, {name, rpcUrl, chainid, chainType});
}

std::optional<CustomRPCModel> CustomRPCModel::fromRecord(const BoxRecord &r)
{
    const auto name = r.text(0), rpcUrl = r.text(1), chainid = r.text(2), chainType = r.text(3);
    if (!name || !rpcUrl || !chainid || !chainType)
        return std::nullopt;
    return CustomRPCModel{*name, *rpcUrl, *chainid, *chainType};
}

} // namespace qv::wallet
