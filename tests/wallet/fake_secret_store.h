/*
 * Keeps secrets in a hash and answers through coroutines, with three public switches that a test
 * may flip at any time. Each call first waits a millisecond if async is set, then checks
 * unavailable, and only then touches the hash, so a switch flipped during the wait still takes
 * effect for that call. A refused call leaves the stored items unchanged.
 */
#pragma once

#include "app/wallet/storage/vault/vault_secret_store.h"

#include <QCoroTimer>
#include <QHash>

#include <chrono>

namespace qv::test {

// An in-memory secret store with scripted faults.
class FakeSecretStore : public qv::wallet::VaultSecretStore
{
public:
    QHash<QString, QString> items;
    bool unavailable = false; // every call fails with Unavailable
    bool failWrites = false;  // writes fail with Failed
    bool async = false;       // answers on a later turn of the event loop, like the real store

    QCoro::Task<Result> read(QString key) override
    {
        if (async)
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (unavailable)
            co_return Result{Status::Unavailable, {}, QStringLiteral("no secret service")};
        if (!items.contains(key))
            co_return Result{Status::NotFound, {}, QStringLiteral("not found")};
        co_return Result{Status::Ok, items.value(key), {}};
    }
    QCoro::Task<Result> write(QString key, QString value) override
    {
        if (async)
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (unavailable)
            co_return Result{Status::Unavailable, {}, QStringLiteral("no secret service")};
        // Checked after unavailable, so with both switches on the answer is Unavailable.
        if (failWrites)
            co_return Result{Status::Failed, {}, QStringLiteral("write refused")};
        items.insert(key, value);
        co_return Result{Status::Ok, {}, {}};
    }
    QCoro::Task<Result> remove(QString key) override
    {
        if (async)
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (unavailable)
            co_return Result{Status::Unavailable, {}, QStringLiteral("no secret service")};
        // Removing a key that is not there also answers Ok, and failWrites has no effect on
        // removal.
        items.remove(key);
        co_return Result{Status::Ok, {}, {}};
    }
};

} // namespace qv::test
