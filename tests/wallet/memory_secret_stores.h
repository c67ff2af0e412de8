/*
 * Two hash-backed stores, one answering directly and one through coroutines that never suspend, so
 * their results are ready as soon as the call returns. The hashes are public for setting up and
 * inspecting contents, and they vanish with the object.
 */
#pragma once

// The wallet's two secret stores kept in memory, for tests, benchmarks and
// the screenshot tool: nothing reaches the desktop's secret service.

#include "app/wallet/storage/kv/kv_secret_store.h"
#include "app/wallet/storage/vault/vault_secret_store.h"

#include <QCoroTask>
#include <QHash>

namespace qv::test {

class MemoryKvSecretStore : public qv::wallet::KvSecretStore
{
public:
    std::optional<QString> read(const QString &key) override
    {
        // A missing key gives nullopt, which stays distinct from a key stored with an empty text.
        return values.contains(key) ? std::optional<QString>(values.value(key)) : std::nullopt;
    }
    bool write(const QString &key, const QString &value) override
    {
        values.insert(key, value);
        return true;
    }
    QHash<QString, QString> values;
};

class MemoryVaultSecretStore : public qv::wallet::VaultSecretStore
{
public:
    QCoro::Task<Result> read(QString key) override
    {
        if (!items.contains(key))
            co_return Result{Status::NotFound, {}, QStringLiteral("not found")};
        co_return Result{Status::Ok, items.value(key), {}};
    }
    QCoro::Task<Result> write(QString key, QString value) override
    {
        items.insert(key, value);
        co_return Result{Status::Ok, {}, {}};
    }
    QCoro::Task<Result> remove(QString key) override
    {
        // Removing an unknown key is not an error, whereas reading one gives NotFound.
        items.remove(key);
        co_return Result{Status::Ok, {}, {}};
    }
    QHash<QString, QString> items;
};

} // namespace qv::test
