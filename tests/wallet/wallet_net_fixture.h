#pragma once

// One window's wallet network stack on temporary folders, for tests against
// the fake backend and chain-data service.

#include "app/wallet/services/config/connectivity.h"
#include "app/wallet/services/hive/box_engine.h"
#include "app/wallet/services/network/config_service.h"
#include "app/wallet/services/utils/wallet_kit.h"
#include "app/wallet/storage/kv/storage_impl.h"
#include "app/wallet/storage/kv/wallet_folders.h"
#include "memory_secret_stores.h"
#include "platform/app_config.h"

#include <QCoroTask>
#include <QDir>
#include <QTemporaryDir>

namespace qv::test {

using namespace qv::wallet;

using MemorySecrets = qv::test::MemoryKvSecretStore;
// A fixed 64-byte device-login value (Base64), for tests only.
inline QString testDeviceLoginSeed()
{
    QByteArray bytes(64, '\0');
    for (int i = 0; i < 64; ++i)
        bytes[i] = char(i * 7 + 3);
    return QString::fromLatin1(bytes.toBase64());
}

struct WalletNetFixture
{
    QTemporaryDir dir;
    WalletFolders folders{dir.filePath(QStringLiteral("support")), dir.filePath(QStringLiteral("docs"))};
    BoxEngine boxes;
    WalletKit kit;
    std::unique_ptr<qv::wallet::Connectivity> connectivity = qv::wallet::Connectivity::manual();
    MemorySecrets secrets;
    std::unique_ptr<qv::wallet::ConfigService> config;
    // The window's network manager; none: the service makes its own.
    QNetworkAccessManager *network = nullptr;

    WalletNetFixture()
    {
        QDir().mkpath(folders.appSupportDir());
        QDir().mkpath(folders.documentsDir());
    }

    // Starts the configuration service; `defaultConfig` replaces the bundled asset.
    bool start(bool initHive = true, std::optional<QString> defaultConfig = std::nullopt)
    {
        qv::wallet::ConfigServiceDeps deps;
        deps.folders = &folders;
        deps.secrets = &secrets;
        deps.boxes = &boxes;
        deps.kit = &kit;
        deps.connectivity = connectivity.get();
        deps.network = network;
        deps.packageInfo = {QStringLiteral("1.0.0"), QStringLiteral("42")};
        deps.defaultConfigText = std::move(defaultConfig);
        auto started = qv::wallet::ConfigService::init(initHive, deps);
        config = started ? std::move(started).value() : nullptr;
        if (config)
            config->setRequestTimings({std::chrono::milliseconds(3000), std::chrono::milliseconds(0),
                                       std::chrono::milliseconds(20)});
        return bool(config);
    }

    StorageImpl &storage() { return config->storage(); }
};

template <class T>
T await(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

} // namespace qv::test
