#pragma once

// The wallet of the wallet shots: secret stores in memory and a wallet host
// on fixture folders, offline.

#include "app/wallet/pages/host/wallet_host.h"
#include "app/wallet/services/config/connectivity.h"
#include "app/wallet/storage/kv/kv_secret_store.h"
#include "app/wallet/storage/vault/vault_secret_store.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>

#include <memory>

namespace shots {

class MemoryKv : public qv::wallet::KvSecretStore
{
public:
    std::optional<QString> read(const QString &key) override
    {
        return values.contains(key) ? std::optional<QString>(values.value(key)) : std::nullopt;
    }
    bool write(const QString &key, const QString &value) override
    {
        values.insert(key, value);
        return true;
    }
    QHash<QString, QString> values;
};

class MemoryVault : public qv::wallet::VaultSecretStore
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
        items.remove(key);
        co_return Result{Status::Ok, {}, {}};
    }
    QHash<QString, QString> items;
};

// A started wallet on fixture folders, offline, kept for the shot's life.
struct ShotWallet : QObject
{
    MemoryKv kv;
    MemoryVault vault;
    std::unique_ptr<qv::wallet::Connectivity> offline = qv::wallet::Connectivity::manual(QStringLiteral("none"));
    std::unique_ptr<qv::wallet::WalletHost> host;
};

} // namespace shots
