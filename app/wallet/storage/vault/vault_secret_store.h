#pragma once

// What the vault needs of the desktop's secret store: read, write and remove a
// text under a key, asynchronously. SecureStorageSecrets puts it on the
// platform's SecureStorage; tests use an in-memory one with scripted faults.

#include "platform/secure_storage.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

namespace qv::wallet {

class VaultSecretStore
{
public:
    using Result = SecureStorage::Result;
    using Status = SecureStorage::Status;

    virtual ~VaultSecretStore() = default;
    // Status NotFound: no entry under `key`.
    virtual QCoro::Task<Result> read(QString key) = 0;
    virtual QCoro::Task<Result> write(QString key, QString value) = 0;
    // Removing a key that holds nothing succeeds.
    virtual QCoro::Task<Result> remove(QString key) = 0;
};

// The vault's secrets in the window's SecureStorage (which must outlive this object).
class SecureStorageSecrets : public VaultSecretStore
{
public:
    explicit SecureStorageSecrets(SecureStorage &storage) : m_storage(storage) {}

    QCoro::Task<Result> read(QString key) override { return m_storage.read(std::move(key)); }
    QCoro::Task<Result> write(QString key, QString value) override
    {
        return m_storage.write(std::move(key), std::move(value));
    }
    QCoro::Task<Result> remove(QString key) override { return m_storage.remove(std::move(key)); }

private:
    SecureStorage &m_storage;
};

} // namespace qv::wallet
