/*
 * Keeps option entries in one lazily opened box: add() and clear() both ask box() for it first and
 * leave at once when it is null.
 */
#include "app/wallet/services/records/option_lits_manager.h"

#include "app/wallet/services/hive/box_engine.h"
#include "platform/log.h"

namespace qv::wallet {

Box *OptionLitsManager::box() const
{
    // A failed open leaves m_box null, so the next call tries again. Once opened, the pointer is
    // kept and the engine is not asked again.
    if (!m_box && m_engine.isInitialized()) {
        if (const Result<Box *> opened = m_engine.openBox(kBoxName.toString()))
            m_box = opened.value();
    }
    return m_box;
}

void OptionLitsManager::add(const QString &key, const OptionInfo &info)
{
    Box *b = box();
    if (!b) {
        qv::log::debugLine(qv::log::wallet(), u"[OptionLitsManager] ", QStringLiteral("add skipped: no box"));
        return;
    }
    if (const Status stored = b->putRecord(key, info); !stored)
        qv::log::debugLine(qv::log::wallet(), u"[OptionLitsManager] ", QStringLiteral("add failed: ") + stored.error());
}

Status OptionLitsManager::clear()
{
    Box *b = box();
    if (!b)
        return {};
    return b->clear();
}

} // namespace qv::wallet
