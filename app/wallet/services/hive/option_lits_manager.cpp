/*
 * Writes option entries to a box opened once in the constructor and can empty that box. A null box
 * is tolerated throughout: add() only logs, and clear() reports success.
 */
#include "app/wallet/services/hive/option_lits_manager.h"

#include "app/wallet/services/hive/box_engine.h"
#include "app/wallet/services/utils/do_toast.h"
#include "platform/log.h"

OptionLitsManager::OptionLitsManager(BoxEngine &engine) : m_box(engine.openBox(kBoxName.toString())) {}

void OptionLitsManager::add(const QString &key, const OptionInfo &info)
{
    if (!m_box) {
        qv::log::debugLine(u"[OptionLitsManager] ", QStringLiteral("add skipped: no box"));
        return;
    }
    // The error text is read from the box right after the failed call.
    if (!m_box->putRecord(key, info))
        qv::log::debugLine(u"[OptionLitsManager] ", QStringLiteral("add failed: ") + m_box->errorString());
}

bool OptionLitsManager::clear(DoToast *toast)
{
    if (!m_box)
        return true;
    if (m_box->clear())
        return true;
    // The toast is optional; the false result tells the caller of the failure either way.
    if (toast)
        toast->baseToast(QStringLiteral("❌ 清除失败: ") + m_box->errorString());
    return false;
}
