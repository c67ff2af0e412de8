/*
 * Opens each named box once and hands out borrowed pointers to it, so callers in one engine share
 * the same in-memory map; the engine owns the boxes.
 */
#include "app/wallet/services/hive/box_engine.h"

#include "app/wallet/services/hive/box_type_ids.h"
#include "app/wallet/storage/kv/wallet_folders.h"

namespace qv::wallet {

BoxEngine::~BoxEngine() = default;

void BoxEngine::registerAllAdapters()
{
    for (quint8 id = 0; id < boxtype::Count; ++id)
        registerAdapter(id);
}

Result<Box *> BoxEngine::openBox(const QString &name)
{
    // Open boxes are found before the folder is looked at, so they keep their path even if init()
    // is called again.
    if (auto it = m_boxes.constFind(name); it != m_boxes.cend())
        return it->get();
    if (!isInitialized())
        return fail(QStringLiteral("box storage is not initialised"));
    const std::optional<QString> path = WalletFolders::childPath(m_dir, name + QStringLiteral(".qvbox"));
    if (!path || !WalletFolders::isSafeName(name))
        return fail(QStringLiteral("invalid box name"));
    // Held by pointer, so the address handed out stays valid when the hash grows.
    auto box = std::make_shared<Box>(name, *path);
    m_boxes.insert(name, box);
    return box.get();
}

} // namespace qv::wallet
