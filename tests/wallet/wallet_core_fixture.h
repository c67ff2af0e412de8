#pragma once

// One window's wallet core on temporary folders: configuration service, an
// in-memory secret store for the vault, scripted dialogs, the data service and
// the chain-data service (pointed at whatever "wallet.chain_data_base" says).

#include "app/wallet/services/data/chain_data_service.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/data/wallet_manager.h"
#include "app/wallet/services/dialogs/scripted_dialogs.h"
#include "app/wallet/services/network/halvento_wallet_auth.h"
#include "app/wallet/storage/db/app_database.h"
#include "app/wallet/storage/vault/secure_storage_impl.h"
#include "fake_secret_store.h"
#include "local_chain.h"
#include "wallet_net_fixture.h"

#include <QDateTime>

namespace qv::test {

struct WalletCoreFixture : WalletNetFixture
{
    FakeSecretStore vaultSecrets;
    HalventoWalletAuth auth;
    ScriptedPasswordPrompt prompt;
    ScriptedLoadingDialog loading;
    WalletDialogs dialogs{&prompt, &loading};
    std::unique_ptr<DataService> data;
    std::unique_ptr<ChainDataService> chainData;

    WalletCoreFixture()
    {
        prompt.newPassword = QStringLiteral("wallet pw 1");
        prompt.typed = {QStringLiteral("wallet pw 1")};
    }

    // Starts the configuration and data services (boxes in use unless `dappWindow`).
    bool startCore(bool dappWindow = false)
    {
        if (!config && !start(!dappWindow))
            return false;
        DataServiceDeps deps;
        deps.folders = &folders;
        deps.config = config.get();
        deps.kit = &kit;
        deps.secrets = &vaultSecrets;
        deps.auth = &auth;
        deps.dialogs = &dialogs;
        auto started = await(DataService::init(!dappWindow, !dappWindow, deps));
        if (!started)
            qWarning("%s", qPrintable(started.error()));
        data = started ? std::move(started).value() : nullptr;
        if (data)
            chainData = std::make_unique<ChainDataService>(*config, auth, data->database(), &kit.eventBus());
        return bool(data);
    }

    AppDatabase &db() { return data->database(); }

    // Adds the local development chain at `rpcUrl` (chain 31337, "Local Anvil")
    // and makes the wallet of the private key `keyHex` current on it.
    bool addLocalChainWallet(const QString &rpcUrl, const char *keyHex)
    {
        NetworkData network = localChainNetwork(rpcUrl);
        network.source = 1;
        if (!db().insertOne(NetworkCompanion::fromRow(network)))
            return false;
        WalletManager manager(*data);
        return bool(await(manager.importPrivateKeyCreateWallet(QStringLiteral("ETH-0"), network.chainType,
                                                               network.chainid, CorePrivateKey::fromHex(keyHex).value())));
    }

    // Inserts an account row directly; returns it as stored.
    AccountAddressData addAccount(const QString &address, const QString &chainId, qint64 sort = 0,
                                  const QString &accountId = {}, const QString &walletId = {}, qint64 type = 1)
    {
        AccountAddressData row;
        row.accountId = accountId.isEmpty() ? QStringLiteral("id-") + address + u'-' + chainId : accountId;
        row.name = QStringLiteral("n-") + address;
        row.address = address;
        row.chainid = chainId;
        row.chainType = QStringLiteral("evm");
        row.walletId = walletId;
        row.sort = sort;
        row.type = type;
        row.isBackup = true;
        row.createdAt = row.updatedAt = QDateTime::currentMSecsSinceEpoch();
        if (!db().insertOne(AccountAddressCompanion::fromRow(row)))
            qWarning("insert account failed");
        return *db().accounts().oneAccountByAddress(row.chainType, chainId, address).value();
    }
};

// A valid BIP-39 phrase of the standard test vectors.
inline const char *kPhraseA = "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";
inline const char *kPhraseB = "legal winner thank year wave sausage worth useful legal winner thank yellow";

inline CoreMnemonic mnemonicOf(const char *phrase)
{
    return CoreMnemonic::importWords(phrase).value();
}

} // namespace qv::test
