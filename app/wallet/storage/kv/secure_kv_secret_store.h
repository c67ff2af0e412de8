#pragma once

#include "app/wallet/storage/kv/kv_secret_store.h"

#include <QCoroTask>
#include <QHash>
#include <QStringList>

#include <memory>
#include <vector>

class SecureStorage;

namespace qv::wallet {

// The key-value store's secrets in the window's SecureStorage.
//
// SecureStorage answers asynchronously, the key-value store reads at once, so
// load() reads the entries the store uses before it starts; reads then answer
// from this window's copy, and writes change the copy at once and go to the
// secret store in the background, in the order they were made. flush() waits
// for them.
//
// When the secret store was unavailable at load(), write() refuses (false), so
// a token found in the plain file stays where it is instead of being lost.
class SecureKvSecretStore : public KvSecretStore
{
public:
    // Reads `keys` from `storage` (which must outlive this object).
    static QCoro::Task<std::unique_ptr<SecureKvSecretStore>> load(SecureStorage *storage, QStringList keys);

    std::optional<QString> read(const QString &key) override;
    bool write(const QString &key, const QString &value) override;

    // False when the secret store did not answer at load().
    bool available() const { return m_available; }

    // Waits for every write made so far; false when one of them failed.
    QCoro::Task<bool> flush();

private:
    struct Writes
    {
        int failed = 0;
    };

    explicit SecureKvSecretStore(SecureStorage *storage) : m_storage(storage) {}
    static QCoro::Task<> writeInBackground(SecureStorage *storage, QString key, QString value,
                                           std::shared_ptr<Writes> writes);

    SecureStorage *m_storage;
    bool m_available = true;
    QHash<QString, QString> m_values;
    std::shared_ptr<Writes> m_writes = std::make_shared<Writes>();
    std::vector<QCoro::Task<>> m_pending;
};

} // namespace qv::wallet
