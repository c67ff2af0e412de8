/*
 * Stores and looks up risk verdicts in a box that is opened lazily. Each public operation first
 * goes through box(), which caches the pointer in mutable m_box, so const readers can open it too.
 */
#include "app/wallet/services/hive/risk_manager.h"

#include "app/wallet/services/hive/box_engine.h"
#include "platform/log.h"

namespace qv::wallet {

Box *RiskManager::box() const
{
    // Only a successful open is cached. While the engine is not initialized, or after a failed
    // open, m_box stays null and the next call tries again.
    if (!m_box && m_engine.isInitialized()) {
        if (const Result<Box *> opened = m_engine.openBox(kBoxName.toString()))
            m_box = opened.value();
    }
    return m_box;
}

std::optional<CheckAddressInfo> RiskManager::getHiveRisk(const QString &key) const
{
    Box *b = box();
    return b ? b->getRecord<CheckAddressInfo>(key) : std::nullopt;
}

void RiskManager::addHiveRisk(const QString &key, const CheckAddressInfo &info)
{
    Box *b = box();
    if (!b) {
        qv::log::debugLine(qv::log::wallet(), u"[RiskManager] ", QStringLiteral("add skipped: no box"));
        return;
    }
    // The caller gets no result, so the log line is the only trace of a failed store.
    if (const Status stored = b->putRecord(key, info); !stored)
        qv::log::debugLine(qv::log::wallet(), u"[RiskManager] ", QStringLiteral("add failed: ") + stored.error());
}

QList<CheckAddressInfo> RiskManager::getAllData() const
{
    Box *b = box();
    return b ? b->records<CheckAddressInfo>() : QList<CheckAddressInfo>();
}

} // namespace qv::wallet
