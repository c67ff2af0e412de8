#include "app/wallet/services/network/check_roster.h"

#include "app/wallet/services/config/config_service.h"
#include "app/wallet/services/hive/risk_manager.h"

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
    Json o = Json::object();
    o["address"] = info.address.toStdString();
    o["addressType"] = info.addressType.toStdString();
    o["type"] = info.type.toStdString();
    o["action"] = info.action.toStdString();
    o["disable"] = info.disable;
    o["isNoPrompt"] = info.isNoPrompt ? Json(*info.isNoPrompt) : Json();
    return o;
}

} // namespace qv::wallet
