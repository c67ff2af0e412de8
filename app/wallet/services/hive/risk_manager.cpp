#include "app/wallet/services/hive/risk_manager.h"

#include "app/wallet/services/hive/box_engine.h"
#include "platform/log.h"

RiskManager::RiskManager(BoxEngine &engine) : m_box(engine.openBox(kBoxName.toString())) {}

std::optional<CheckAddressInfo> RiskManager::getHiveRisk(const QString &key) const
{
    return m_box ? m_box->getRecord<CheckAddressInfo>(key) : std::nullopt;
}

void RiskManager::addHiveRisk(const QString &key, const CheckAddressInfo &info)
{
    if (!m_box) {
        qv::log::debugLine(u"[RiskManager] ", QStringLiteral("add skipped: no box"));
        return;
    }
    if (!m_box->putRecord(key, info))
        qv::log::debugLine(u"[RiskManager] ", QStringLiteral("add failed: ") + m_box->errorString());
}

QList<CheckAddressInfo> RiskManager::getAllData() const
{
    return m_box ? m_box->records<CheckAddressInfo>() : QList<CheckAddressInfo>();
}
