#pragma once

// The wallet of the wallet shots: secret stores in memory and a wallet host
// on fixture folders, offline.

#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/services/config/connectivity.h"
#include "app/wallet/storage/vault/secure_storage_impl.h"
#include "tests/wallet/memory_secret_stores.h"

#include <QByteArray>
#include <QObject>
#include <QRandomGenerator>

#include <memory>

namespace shots {

using MemoryKv = qv::test::MemoryKvSecretStore;

// The vault of a shot's wallet already holds the key of the wallet's
// database, in the cipher's raw form (x'<64 hex digits>', random): opening
// the fixture database then takes no passphrase stretching, which cost about
// 0.15 s of processor time per wallet shot. The file is encrypted as always.
class MemoryVault : public qv::test::MemoryVaultSecretStore
{
public:
    QCoro::Task<Result> read(QString key) override
    {
        const QString entry = QString::fromLatin1(qv::wallet::SecureStorageImpl::kSqlitePasswdKey);
        if (!items.contains(key) && (key == entry || key.startsWith(entry + u'@'))) {
            quint32 raw[8];
            QRandomGenerator::system()->fillRange(raw);
            const QByteArray hex = QByteArray(reinterpret_cast<const char *>(raw), sizeof raw).toHex();
            items.insert(key, QStringLiteral("x'") + QString::fromLatin1(hex) + u'\'');
        }
        return qv::test::MemoryVaultSecretStore::read(key);
    }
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
