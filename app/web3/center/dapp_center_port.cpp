/*
 * Carries the DApp center pages' requests to DappApi, the banner service and the DApp launcher. A
 * request for DappApi first checks that the object still exists, then awaits its answer and
 * returns it unchanged; once the object is gone, the caller gets a failed or empty value. Opening
 * a DApp goes through the `open` callback, which is set on the port after construction, while the
 * wallet switch comes from a callback given to the constructor.
 */
#include "app/web3/center/dapp_center_port.h"

#include "app/web3/dapp/dapp_api.h"
#include "app/web3/dapp/discover_ad_service.h"
#include "app/webview/dapp_launcher.h"
#include "app/core/l10n/app_strings.h"
#include "app/ui/app_snack_bar.h"

#include "platform/log.h"

#include <QWidget>

// The port does not own api and only watches it through a QPointer; the banner service is a child
// of the port and is deleted with it.
DappApiCenterPort::DappApiCenterPort(DappApi &api, std::function<bool()> walletFeaturesEnabled, QObject *parent)
    : DappCenterPort(parent), m_api(&api), m_ads(new DiscoverAdService(this)),
      m_walletFeatures(std::move(walletFeaturesEnabled))
{
}

DappApiCenterPort::~DappApiCenterPort() = default;

QCoro::Task<DappApiOutcome<DappListPage>> DappApiCenterPort::listDapps(qint64 categoryId, QString keyword, int page)
{
    // The QPointer turns null when the DappApi is destroyed. A failed outcome, not an empty page,
    // lets the caller tell this from a catalogue without entries.
    if (!m_api)
        co_return DappApiOutcome<DappListPage>::failed(QStringLiteral("network_error"));
    DappApiOutcome<DappListPage> out = co_await m_api->listDapps(categoryId, keyword, page);
    co_return out;
}

QCoro::Task<QList<DappCategory>> DappApiCenterPort::listCategories()
{
    // To the caller this looks the same as an answer without categories.
    if (!m_api)
        co_return {};
    QList<DappCategory> out = co_await m_api->listCategories();
    co_return out;
}

QCoro::Task<QList<DiscoverAdvertisement>> DappApiCenterPort::fetchActiveAds()
{
    // No null check as for m_api: the service is created in the constructor and lives as long as
    // the port.
    QList<DiscoverAdvertisement> out = co_await m_ads->fetchActiveAds();
    co_return out;
}

QCoro::Task<QList<DappAuthorization>> DappApiCenterPort::listMyAuthorizations()
{
    if (!m_api)
        co_return {};
    QList<DappAuthorization> out = co_await m_api->listMyAuthorizations();
    co_return out;
}

QCoro::Task<std::optional<DappInfo>> DappApiCenterPort::getDetail(QString id)
{
    if (!m_api)
        co_return std::nullopt;
    std::optional<DappInfo> out = co_await m_api->getDetail(id);
    co_return out;
}

QCoro::Task<bool> DappApiCenterPort::revokeAuthorization(QString id)
{
    // false stands both for a missing DappApi and for a revocation that DappApi reports as not
    // done.
    if (!m_api)
        co_return false;
    const bool ok = co_await m_api->revokeAuthorization(id);
    co_return ok;
}

QCoro::Task<std::optional<DappExternalSubscription>> DappApiCenterPort::fetchExternalSubscription(QString homeUrl)
{
    if (!m_api)
        co_return std::nullopt;
    std::optional<DappExternalSubscription> out = co_await m_api->fetchExternalSubscription(homeUrl);
    co_return out;
}

QCoro::Task<std::optional<DappExternalSubscription>> DappApiCenterPort::cancelExternalSubscription(QString homeUrl,
                                                                                                  QString openId)
{
    if (!m_api)
        co_return std::nullopt;
    std::optional<DappExternalSubscription> out = co_await m_api->cancelExternalSubscription(homeUrl, openId);
    co_return out;
}

bool DappApiCenterPort::walletFeaturesEnabled() const
{
    // Asked anew on each call, so a change in the session shows at once. An unset callback counts
    // as enabled; calling an empty std::function would throw.
    return m_walletFeatures ? m_walletFeatures() : true;
}

QCoro::Task<bool> DappApiCenterPort::openDapp(QWidget *context, DappInfo dapp)
{
    if (open) {
        // The launcher behind `open` checks the record and tells the user why it refused.
        const bool opened = co_await open(context, dapp);
        co_return opened;
    }
    // What the launcher checks before it opens a window.
    QString refusal;
    // The first failing check names the reason: a DApp that is neither a web URL nor has a home
    // URL is refused as dapp.typeUnsupported. A home URL of white space only counts as missing.
    if (!dapp.isWebUrl())
        refusal = QStringLiteral("dapp.typeUnsupported");
    else if (dapp.homeUrl.value_or(QString()).trimmed().isEmpty())
        refusal = QStringLiteral("dapp.noHomeUrl");
    else if (!open)
        refusal = QStringLiteral("dapp.openWindowFailed");
    if (!refusal.isEmpty()) {
        if (!open && refusal == QLatin1String("dapp.openWindowFailed"))
            qv::log::line(qv::log::web3(), u"[DappLauncher] ", QStringLiteral("打开子窗口失败: no DApp window"));
        // Without a context there is nowhere to show the message; the caller still gets false.
        if (context)
            AppSnackBar::show(context, AppStrings::s(refusal));
        co_return false;
    }
    QPointer<QWidget> guard(context);
    const bool opened = co_await open(context, dapp);
    if (!opened && guard) {
        qv::log::line(qv::log::web3(), u"[DappLauncher] ", QStringLiteral("打开子窗口失败: ") + dapp.id);
        AppSnackBar::show(guard, AppStrings::s(QStringLiteral("dapp.openWindowFailed")));
    }
    co_return opened;
}

void DappApiCenterPort::openUntrustedWeb(QWidget *context, const QString &url, const QString &name)
{
    DappLauncher::of(context).openUntrustedWeb(context, url, name);
}
