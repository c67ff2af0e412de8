/*
 * Builds the box key from all four fields, so changing one of them addresses a different entry.
 */
#include "app/wallet/services/hive/custom_rpc_model.h"

namespace qv::wallet {

QString CustomRPCModel::key() const
{
    return name + u'-' + chainid + u'-' + chainType + QStringLiteral("_rpc_") + rpcUrl;
}

} // namespace qv::wallet
