/*
 * Builds one wallet host per window, on top of the window's own secret store and sign-in gate, and
 * wraps it in the widget tree of the Assets tab.
 */
#include "app/wallet/pages/host/wallet_assets_page.h"

#include "app/im/account/auth_provider_gate.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/host/wallet_gate.h"
#include "app/wallet/pages/host/wallet_host_app.h"
#include "platform/secure_storage.h"
#include "platform/window_context.h"

namespace qv::wallet {

WalletHost &walletHostFor(WindowContext &window)
{
    return window.ensure<WalletHost>([&window] {
        // The store is made first because both the host and the sign-in gate take this same
        // pointer.
        SecureStorage *secrets = &window.ensure<SecureStorage>([] { return std::make_unique<SecureStorage>(); });
        WalletHost::Deps deps;
        deps.secureStorage = secrets;
        deps.authGate = &window.ensure<AuthProviderGate>(
            [secrets] { return std::make_unique<AuthProviderGate>(PreferenceStore(), secrets); });
        return std::make_unique<WalletHost>(std::move(deps));
    });
}

QWidget *createWalletAssetsPage(WalletHost *host, QWidget *parent)
{
    // Made without a parent; the app takes it as its navigator's home.
    auto *gate = new WalletGate(host);
    auto *app = new WalletHostApp(host, gate, WalletHostApp::Options{true, true}, parent);
    app->setObjectName(QStringLiteral("wallet-assets-page"));
    return app;
}

} // namespace qv::wallet
