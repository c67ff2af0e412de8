#pragma once

#include "app/wallet/services/hive/box_type_ids.h"
#include "app/wallet/services/hive/box_value.h"

namespace qv::wallet {

// A user-added RPC node in the box "custom_rpc" (record type 4).
struct CustomRPCModel
{
    static constexpr quint8 kTypeId = boxtype::CustomRPCModel;

    QString name;      // 0: display name
    QString rpcUrl;    // 1
    QString chainid;   // 2: decimal chain id
    QString chainType; // 3: chain family ("evm")

    // The entry key: name-chainid-chainType_rpc_rpcUrl.
    QString key() const;

    BoxRecord toRecord() const;
    static std::optional<CustomRPCModel> fromRecord(const BoxRecord &r);

    bool operator==(const CustomRPCModel &) const = default;
};

} // namespace qv::wallet
