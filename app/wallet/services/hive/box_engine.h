#pragma once

#include "app/wallet/services/hive/box.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <typeindex>
#include <unordered_map>

namespace qv::wallet {

// The boxes of one window engine: initialised on a folder (the documents
// folder) by the configuration service start; opened boxes stay open for the
// engine's life. Each window has its own engine over the same files.
class BoxEngine
{
public:
    BoxEngine() = default;
    ~BoxEngine();
    Q_DISABLE_COPY(BoxEngine)

    void init(const QString &dir) { m_dir = dir; }
    bool isInitialized() const { return !m_dir.isEmpty(); }
    const QString &dir() const { return m_dir; }

    // Record adapters.
    void registerAdapter(quint8 typeId) { m_registered.insert(typeId); }
    bool isRegistered(quint8 typeId) const { return m_registered.contains(typeId); }
    // Registers every wallet record type (ids 0 to 14).
    void registerAllAdapters();

    // The open box of that name, opening it on first use; fails while the
    // engine is not initialised or when `name` is not a plain file name.
    Result<Box *> openBox(const QString &name);
    bool isBoxOpen(const QString &name) const { return m_boxes.contains(name); }

    // One T per engine, made on first use with T(*this) (the lazily opened box
    // managers). A manager reached before init() opens its box on its first
    // use after init(), so it never keeps working without one.
    template <class T>
    T &instance()
    {
        auto &slot = m_instances[std::type_index(typeid(T))];
        if (!slot)
            slot = std::shared_ptr<void>(new T(*this), [](void *p) { delete static_cast<T *>(p); });
        return *static_cast<T *>(slot.get());
    }

private:
    QString m_dir;
    QSet<quint8> m_registered;
    QHash<QString, std::shared_ptr<Box>> m_boxes;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_instances;
};

} // namespace qv::wallet
