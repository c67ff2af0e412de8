#pragma once

#include "app/wallet/services/hive/box_fields.h"
#include "app/wallet/services/hive/box_type_ids.h"
#include "app/wallet/services/hive/box_value.h"

namespace qv::wallet {

// A user-added RPC node in the box "custom_rpc" (record type 4).
struct CustomRPCModel
{
    static constexpr quint8 kTypeId = boxtype::CustomRPCModel;
    QString name;      // display name
    QString rpcUrl;
    QString chainid;   // decimal chain id
    QString chainType; // chain family ("evm")

    static constexpr auto fields = std::tuple{
        boxField(0, &CustomRPCModel::name),
        boxField(1, &CustomRPCModel::rpcUrl),
        boxField(2, &CustomRPCModel::chainid),
        boxField(3, &CustomRPCModel::chainType),
    };

    // The entry key: name-chainid-chainType_rpc_rpcUrl.
    QString key() const;

    QV_BOX_FORM(CustomRPCModel)
    bool operator==(const CustomRPCModel &) const = default;
};

} // namespace qv::wallet
