#pragma once

#include "app/wallet/services/hive/box_type_ids.h"
#include "app/wallet/services/hive/box_value.h"

namespace qv::wallet {

// A stored risk verdict of an address or DApp in the box "risk_addr"
// (record type 3).
struct CheckAddressInfo
{
    static constexpr quint8 kTypeId = boxtype::CheckAddressInfo;

    QString address;                // 0
    QString addressType;            // 1
    QString type;                   // 2
    QString action;                 // 3
    bool disable = false;           // 4
    std::optional<bool> isNoPrompt; // 5

    BoxRecord toRecord() const;
    static std::optional<CheckAddressInfo> fromRecord(const BoxRecord &r);

    bool operator==(const CheckAddressInfo &) const = default;
};

} // namespace qv::wallet
