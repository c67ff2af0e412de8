#pragma once

#include "app/wallet/services/hive/box_fields.h"
#include "app/wallet/services/hive/box_type_ids.h"
#include "app/wallet/services/hive/box_value.h"

namespace qv::wallet {

// A stored risk verdict of an address or DApp in the box "risk_addr"
// (record type 3).
struct CheckAddressInfo
{
    static constexpr quint8 kTypeId = boxtype::CheckAddressInfo;
    QString address;
    QString addressType;
    QString type;
    QString action;
    bool disable = false;
    std::optional<bool> isNoPrompt;

    static constexpr auto fields = std::tuple{
        boxField(0, &CheckAddressInfo::address),    boxField(1, &CheckAddressInfo::addressType),
        boxField(2, &CheckAddressInfo::type),       boxField(3, &CheckAddressInfo::action),
        boxField(4, &CheckAddressInfo::disable),    boxField(5, &CheckAddressInfo::isNoPrompt),
    };
    QV_BOX_FORM(CheckAddressInfo)
    bool operator==(const CheckAddressInfo &) const = default;
};

} // namespace qv::wallet
