#include "app/wallet/services/hive/custom_rpc_manager.h"

#include "app/wallet/services/hive/box_engine.h"

std::unique_ptr<CustomRPCManager> CustomRPCManager::init(BoxEngine &engine, QString *error)
{
    Box *box = engine.openBox(kBoxName.toString(), error);
    if (!box)
        return nullptr;
    return std::unique_ptr<CustomRPCManager>(new CustomRPCManager(box));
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
    for (CustomRPCModel &m : m_box->records<CustomRPCModel>()) {
        if (m.chainid == chainid && m.chainType == chainType)
            out.append(std::move(m));
    }
    return out;
}

bool CustomRPCManager::add(const CustomRPCModel &model)
{
    return !m_box || m_box->putRecord(model.key(), model);
}

bool CustomRPCManager::remove(const CustomRPCModel &model)
{
    return !m_box || m_box->remove(model.key());
}
