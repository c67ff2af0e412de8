/*
 * The constructor does all the setup, from folders through host, bootstrap and network row to the
 * shown app, so a test can push pages as soon as the fixture exists. Tests then work from two
 * sides: db() and data() reach the stored state, while nav() and top() reach the page on screen.
 * Further networks can be added at any time with addNetwork().
 */
#pragma once

// A started wallet host on temporary folders with its nested wallet app shown
// (offline, a local EVM network 31337 "ETH"), for tests of wallet pages.

#include "app/ui/app_navigator.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/host/wallet_host_app.h"
#include "app/wallet/services/config/connectivity.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/storage/db/app_database.h"
#include "fake_secret_store.h"
#include "wallet_net_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

namespace qv::test {

struct WalletPagesFixture
{
    // The host borrows the two secret stores and the connectivity object by raw pointer, so they
    // are declared ahead of it and outlive it.
    QTemporaryDir dir;
    MemorySecrets kv;
    FakeSecretStore vault;
    std::unique_ptr<wallet::Connectivity> connectivity = wallet::Connectivity::manual(QStringLiteral("none"));
    std::unique_ptr<wallet::WalletHost> host;
    wallet::WalletHostApp *app = nullptr;
    wallet::NetworkData network;

    // `rpcUrl` goes only into the network row; pass a fake node's address for pages that need
    // answers from the chain.
    explicit WalletPagesFixture(const QString &rpcUrl = QStringLiteral("http://127.0.0.1:9/"))
    {
        QDir().mkpath(dir.filePath(QStringLiteral("support")));
        QDir().mkpath(dir.filePath(QStringLiteral("docs")));
        wallet::WalletHost::Deps deps;
        deps.folders =
            wallet::WalletFolders(dir.filePath(QStringLiteral("support")), dir.filePath(QStringLiteral("docs")));
        deps.kvSecrets = &kv;
        deps.vaultSecrets = &vault;
        deps.connectivity = connectivity.get();
        host = std::make_unique<wallet::WalletHost>(std::move(deps));
        (void)await(host->bootstrap().ensureInitialized(false));
        // Inserted after the bootstrap, which opens the database, and before the app is built, so
        // the app starts with a network present.
        network = addNetwork(QStringLiteral("31337"), QStringLiteral("Local Anvil"), QStringLiteral("ETH"), rpcUrl);
        app = new wallet::WalletHostApp(host.get(), new QWidget, wallet::WalletHostApp::Options{true, true});
        app->resize(1000, 900);
        app->show();
    }
    // Runs before the members are destroyed, so the app is gone while the host it points to is
    // still alive.
    ~WalletPagesFixture() { delete app; }

    wallet::AppDatabase &db() { return host->data()->database(); }
    wallet::DataService &data() { return *host->data(); }
    AppNavigator *nav() { return app->navigator(); }

    // Returns the row as filled in here, not as read back, so values assigned by the database are
    // absent from it. `serverRpcs` is left at its default when the argument is empty.
    wallet::NetworkData addNetwork(const QString &chainId, const QString &name, const QString &symbol,
                                   const QString &rpcUrl, const QString &serverRpcs = {})
    {
        wallet::NetworkData n;
        n.rpcUrl = rpcUrl;
        n.chainid = chainId;
        n.chainType = QStringLiteral("evm");
        n.name = name;
        n.symbol = symbol;
        n.decimals = 18;
        n.showStatus = 1;
        n.sort = 100000;
        n.source = 0;
        if (!serverRpcs.isEmpty())
            n.serverRpcs = serverRpcs;
        (void)db().insertOne(wallet::NetworkCompanion::fromRow(n));
        return n;
    }

    // The top route's widget of type T (or a child of it).
    template <class T>
    T *top()
    {
        // The route's own widget is tried first, then its descendants at any depth. The result is
        // null when there is no top widget or nothing of type T in it.
        QWidget *w = nav()->topWidget();
        if (auto *t = qobject_cast<T *>(w))
            return t;
        return w ? w->findChild<T *>() : nullptr;
    }
};

} // namespace qv::test
