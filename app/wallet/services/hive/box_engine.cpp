#include "app/wallet/services/hive/box_engine.h"

#include "app/wallet/services/hive/box_type_ids.h"
#include "app/wallet/storage/kv/wallet_folders.h"

BoxEngine::~BoxEngine() = default;

void BoxEngine::registerAllAdapters()
{
    for (quint8 id = 0; id < boxtype::Count; ++id)
        registerAdapter(id);
}

Box *BoxEngine::openBox(const QString &name, QString *error)
{
    if (auto it = m_boxes.constFind(name); it != m_boxes.cend())
        return it->get();
    if (!isInitialized()) {
        if (error)
            *error = QStringLiteral("box storage is not initialised");
        return nullptr;
    }
    const std::optional<QString> path = WalletFolders::childPath(m_dir, name + QStringLiteral(".qvbox"));
    if (!path || !WalletFolders::isSafeName(name)) {
        if (error)
            *error = QStringLiteral("invalid box name");
        return nullptr;
    }
    auto box = std::make_shared<Box>(name, *path);
    m_boxes.insert(name, box);
    return box.get();
}
