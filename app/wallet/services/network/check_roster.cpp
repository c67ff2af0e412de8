/*
 * Looks an address up in the stored risk verdicts through the configuration's box engine, without
 * a network request. No engine means no verdict, which is not the same as a verdict of "no risk".
 */
#include "app/wallet/services/network/check_roster.h"

#include "app/wallet/services/hive/risk_manager.h"
#include "app/wallet/services/network/config_service.h"

namespace qv::wallet {

std::optional<CheckAddressInfo> CheckRoster::checkAddress(const QString &address) const
{
    BoxEngine *boxes = config().boxes();
    if (!boxes)
        return std::nullopt;
    return RiskManager::getInstance(*boxes).getHiveRisk(address);
}

Json CheckRoster::toJson(const CheckAddressInfo &info)
{
    return info.toJson();
}

} // namespace qv::wallet
