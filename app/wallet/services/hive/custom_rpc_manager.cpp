/*
 * Keeps custom RPC nodes as records in one box and filters them by chain on reading. A manager
 * comes either from init(), with an open box, or from disabled(), with a null box that turns each
 * operation into a harmless no-op.
 */
#include "app/wallet/services/hive/custom_rpc_manager.h"

#include "app/wallet/services/hive/box_engine.h"

namespace qv::wallet {

Result<std::unique_ptr<CustomRPCManager>> CustomRPCManager::init(BoxEngine &engine)
{
    const Result<Box *> box = engine.openBox(kBoxName.toString());
    if (!box)
        return fail(box.error());
    return std::unique_ptr<CustomRPCManager>(new CustomRPCManager(box.value()));
}

std::unique_ptr<CustomRPCManager> CustomRPCManager::disabled()
{
    return std::unique_ptr<CustomRPCManager>(new CustomRPCManager(nullptr));
}

QList<CustomRPCModel> CustomRPCManager::getList(const QString &chainid, const QString &chainType) const
{
    QList<CustomRPCModel> out;
    if (!m_box)
        return out;
    // Entry keys begin with the node's name, so a chain cannot be looked up by key and the records
    // are scanned.
    for (CustomRPCModel &m : m_box->records<CustomRPCModel>()) {
        if (m.chainid == chainid && m.chainType == chainType)
            out.append(std::move(m));
    }
    return out;
}

Status CustomRPCManager::add(const CustomRPCModel &model)
{
    return m_box ? m_box->putRecord(model.key(), model) : Status();
}

Status CustomRPCManager::remove(const CustomRPCModel &model)
{
    // The key is rebuilt from the model, so its four fields must equal those it was stored with.
    return m_box ? m_box->remove(model.key()) : Status();
}

} // namespace qv::wallet
