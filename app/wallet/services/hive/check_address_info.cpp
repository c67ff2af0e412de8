/*
 * Converts a risk verdict to and from its box record, with fields matched by position.
 */
#include "app/wallet/services/hive/check_address_info.h"

namespace qv::wallet {

BoxRecord CheckAddressInfo::toRecord() const
{
    return BoxRecord(kTypeId, {address, addressType, type, action, disable, isNoPrompt});
}

// The first five fields are required, and one that is missing or of another type rejects the
// record; isNoPrompt may be absent.
std::optional<CheckAddressInfo> CheckAddressInfo::fromRecord(const BoxRecord &r)
{
    const auto address = r.text(0), addressType = r.text(1), type = r.text(2), action = r.text(3);
    const auto disable = r.boolean(4);
    if (!address || !addressType || !type || !action || !disable)
        return std::nullopt;
    return CheckAddressInfo{*address, *addressType, *type, *action, *disable, r.boolean(5)};
}

} // namespace qv::wallet
