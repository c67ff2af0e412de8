#pragma once

#include "app/wallet/services/hive/box_fields.h"
#include "app/wallet/services/hive/box_type_ids.h"
#include "app/wallet/services/hive/box_value.h"

namespace qv::wallet {

// A stored risk verdict of an address or DApp in the box "risk_addr"
// (record type 3). Its JSON form has the keys in the table's order.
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
        field("address", &CheckAddressInfo::address, 0),
        field("addressType", &CheckAddressInfo::addressType, 1),
        field("type", &CheckAddressInfo::type, 2),
        field("action", &CheckAddressInfo::action, 3),
        field("disable", &CheckAddressInfo::disable, 4),
        field("isNoPrompt", &CheckAddressInfo::isNoPrompt, 5),
    };
    QV_BOX_AND_JSON_FORMS(CheckAddressInfo)
    bool operator==(const CheckAddressInfo &) const = default;
};

} // namespace qv::wallet
