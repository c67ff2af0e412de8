/*
 * Answers reads from a map in memory and passes writes to the asynchronous storage in the
 * background. load() fills the map once from the given keys. write() updates the map and queues a
 * task in m_pending; flush() awaits the queued tasks and reports failures through the shared
 * counter in m_writes.
 */
#include "app/wallet/storage/kv/secure_kv_secret_store.h"

#include "platform/secure_storage.h"
#include "platform/log.h"

namespace qv::wallet {

QCoro::Task<std::unique_ptr<SecureKvSecretStore>> SecureKvSecretStore::load(SecureStorage *storage, QStringList keys)
{
    std::unique_ptr<SecureKvSecretStore> store(new SecureKvSecretStore(storage));
    for (const QString &key : keys) {
        const SecureStorage::Result r = co_await storage->read(key);
        if (r.ok()) {
            // A key that is not found is simply left out. Other failures are logged, and
            // Unavailable also makes write() refuse from then on.
            store->m_values.insert(key, r.value);
        } else if (r.status != SecureStorage::Status::NotFound) {
            qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("secret store: cannot read ") + key, r.errorString);
            if (r.status == SecureStorage::Status::Unavailable)
                store->m_available = false;
        }
    }
    co_return store;
}

std::optional<QString> SecureKvSecretStore::read(const QString &key)
{
    if (auto it = m_values.constFind(key); it != m_values.constEnd())
        return *it;
    return std::nullopt;
}

bool SecureKvSecretStore::write(const QString &key, const QString &value)
{
    if (!m_available)
        return false;
    // read() sees the new value at once, before the storage has confirmed it.
    m_values.insert(key, value);
    // Drops finished tasks so the list does not grow between flushes; their failures are already
    // counted.
    std::erase_if(m_pending, [](const QCoro::Task<> &t) { return t.isReady(); });
    m_pending.push_back(writeInBackground(m_storage, key, value, m_writes));
    return true;
}

// Key and value are taken by value because the coroutine can outlast the write() call that started
// it; sharing `writes` keeps the counter alive as well.
QCoro::Task<> SecureKvSecretStore::writeInBackground(SecureStorage *storage, QString key, QString value,
                                                     std::shared_ptr<Writes> writes)
{
    const SecureStorage::Result r = co_await storage->write(key, value);
    if (!r.ok()) {
        ++writes->failed;
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("secret store: cannot write ") + key, r.errorString);
    }
}

QCoro::Task<bool> SecureKvSecretStore::flush()
{
    // Moved to a local so that a write() arriving during an await does not alter the list being
    // walked. Such a write waits for the next flush().
    std::vector<QCoro::Task<>> pending = std::move(m_pending);
    m_pending.clear();
    std::shared_ptr<Writes> writes = m_writes;
    for (auto &task : pending)
        co_await task;
    const bool ok = writes->failed == 0;
    // Each flush() reports the failures since the previous one: one failed write gives false once,
    // not on every later call.
    writes->failed = 0;
    co_return ok;
}

} // namespace qv::wallet
