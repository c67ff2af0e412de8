#pragma once

#include "app/wallet/services/hive/check_address_info.h"
#include "app/wallet/services/network/request_imlp.h"

namespace qv::wallet {

// The backend's address check: answers from the stored verdicts of the box
// "risk_addr" and asks nobody.
class CheckRoster : public RequestImlp
{
public:
    using RequestImlp::RequestImlp;

    // The stored verdict for `address`, or none (also without box storage).
    std::optional<CheckAddressInfo> checkAddress(const QString &address) const;

    // The JSON form of a verdict: "address", "addressType", "type", "action",
    // "disable", "isNoPrompt" in this order.
    static Json toJson(const CheckAddressInfo &info);
};

} // namespace qv::wallet
