/*
 * Leads from a button to the right wallet page: the terms, or a new wallet on a chosen network.
 * The terms go through up to three steps, each tried when the one before does not serve: the
 * engine channel, an in-app page, the system browser. The wallet path waits for the network dialog
 * and then pushes the matching page. Both waits hold the context by QPointer and stop if it is
 * gone.
 */
#include "app/wallet/pages/create/wallet_flows.h"

#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/create/backup_flow.h"
#include "app/wallet/pages/create/import_pages.h"
#include "app/wallet/pages/create/select_wallet_network_dialog.h"
#include "app/wallet/pages/widgets/wallet_text.h"
#include "platform/app_config.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/window_context.h"

#include <QDebug>
#include <QDesktopServices>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <memory>

namespace qv::wallet::WalletFlows {

// The default is registered on each call, just before the read, so no separate setup has to run
// first.
QString termsUrl()
{
    AppConfig &config = AppConfig::instance();
    const QString key = QStringLiteral("wallet.terms_url");
    config.registerDefault(key, QStringLiteral("https://www.quorvex.unconfigured.invalid/legal/app/terms-of-service/"));
    return config.text(key);
}

void openTerms(QWidget *context)
{
    const QString link = termsUrl();
    QVariantMap arguments;
    arguments.insert(QStringLiteral("url"), link);
    arguments.insert(QStringLiteral("title"), wt(u"terms_of_service"));
    [](QPointer<QWidget> ctx, QVariantMap args) -> QCoro::Task<void> {
        bool shown = false;
        // Without a window or an engine `shown` stays false, and the in-app page opens as it does
        // after a failed call.
        if (WindowContext *window = ctx ? WindowContext::of(ctx) : nullptr) {
            if (Engine *engine = window->engine()) {
                const MethodResult result = co_await engine->invokeMethod(
                    QStringLiteral("com.zorv.chat/finance"), QStringLiteral("openLegalUrl"), args);
                // A successful call is not enough: the answer must also be true, or the fallback
                // opens.
                shown = result.isSuccess() && result.value().toBool();
                if (!result.isSuccess())
                    qv::log::debugLine(qv::log::wallet(), u"[Wallet] ",
                                   QStringLiteral("openLegalUrl not handled: ") + result.errorMessage());
            }
        }
        if (shown || !ctx)
            co_return;
        openTermsPage(ctx);
    }(context, arguments);
}

void openTermsPage(QWidget *context)
{
    const QUrl url(termsUrl());
    WalletHost *host = WalletHost::of(context);
    // The close callback is made before the page it closes exists. Both share this pointer, which
    // is filled in once the factory returns; being a QPointer, it turns null when the page is
    // deleted, and a late close does nothing.
    auto shown = std::make_shared<QPointer<QWidget>>();
    QWidget *page = host && host->webPageFactory
                        ? host->webPageFactory(wt(u"terms_of_service"), url,
                                               [shown] {
                                                   if (*shown)
                                                       closeWalletRoute(*shown);
                                               })
                        : nullptr;
    if (!page) {
        QDesktopServices::openUrl(url);
        return;
    }
    *shown = page;
    pushWalletPage(context, page);
}

void startOnNetwork(QWidget *context, const QString &type, const NetworkData &network)
{
    WalletHost *host = WalletHost::of(context);
    // Only "create" is tested; any other type leads to the import page.
    if (type == QLatin1String("create"))
        pushWalletPage(context, new CreateWalletGuidePage(host, network));
    else
        pushWalletPage(context, new ImportMethodPage(host, network));
}

QCoro::Task<void> chooseNetworkAndStart(QWidget *context, QString type)
{
    QPointer<QWidget> ctx(context);
    const std::optional<NetworkData> network = co_await SelectWalletNetworkDialog::show(context);
    if (!network || !ctx)
        co_return;
    startOnNetwork(ctx, type, *network);
}

} // namespace qv::wallet::WalletFlows
