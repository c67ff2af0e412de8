#pragma once

// What the DApp center pages need of the window: the open platform's
// catalogue and authorizations, the DApp's own subscription, the banners,
// the session's wallet-feature switch and the DApp launcher. The window's
// port works over DappApi, DiscoverAdService and DappLauncher; screenshots
// and tests give fixtures or point DappApi at a fake server.
//
// Main thread.

#include "app/web3/dapp/dapp_records.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class DappApi;
class DiscoverAdService;
class QWidget;

class DappCenterPort : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<DappApiOutcome<DappListPage>> listDapps(qint64 categoryId, QString keyword, int page) = 0;
    virtual QCoro::Task<QList<DappCategory>> listCategories() = 0;
    virtual QCoro::Task<QList<DiscoverAdvertisement>> fetchActiveAds() = 0;
    virtual QCoro::Task<QList<DappAuthorization>> listMyAuthorizations() = 0;
    virtual QCoro::Task<std::optional<DappInfo>> getDetail(QString id) = 0;
    virtual QCoro::Task<bool> revokeAuthorization(QString id) = 0;
    virtual QCoro::Task<std::optional<DappExternalSubscription>> fetchExternalSubscription(QString homeUrl) = 0;
    virtual QCoro::Task<std::optional<DappExternalSubscription>> cancelExternalSubscription(QString homeUrl,
                                                                                            QString openId) = 0;
    // Whether this sign-in may use the wallet (otherwise only WEB3 DApps show).
    virtual bool walletFeaturesEnabled() const = 0;
    // Opens the DApp in its own window: true when a window was opened or
    // brought forward (the launcher shows its own message otherwise).
    virtual QCoro::Task<bool> openDapp(QWidget *context, DappInfo dapp) = 0;
    virtual void openUntrustedWeb(QWidget *context, const QString &url, const QString &name) = 0;

    // The shell calls this whenever a DApp window of the process closes.
    void notifyDappWindowClosed() { emit dappWindowClosed(); }

signals:
    void dappWindowClosed();
};

// The window's port: DappApi and the banners service, the launcher behind
// `open` (null: DappLauncher's untrusted-web entry for the home URL is not
// used; the DApp is not opened and false comes back).
class DappApiCenterPort : public DappCenterPort
{
    Q_OBJECT
public:
    using OpenDapp = std::function<QCoro::Task<bool>(QWidget *context, DappInfo dapp)>;

    DappApiCenterPort(DappApi &api, std::function<bool()> walletFeaturesEnabled, QObject *parent = nullptr);
    ~DappApiCenterPort() override;

    DiscoverAdService &ads() { return *m_ads; }
    OpenDapp open;

    QCoro::Task<DappApiOutcome<DappListPage>> listDapps(qint64 categoryId, QString keyword, int page) override;
    QCoro::Task<QList<DappCategory>> listCategories() override;
    QCoro::Task<QList<DiscoverAdvertisement>> fetchActiveAds() override;
    QCoro::Task<QList<DappAuthorization>> listMyAuthorizations() override;
    QCoro::Task<std::optional<DappInfo>> getDetail(QString id) override;
    QCoro::Task<bool> revokeAuthorization(QString id) override;
    QCoro::Task<std::optional<DappExternalSubscription>> fetchExternalSubscription(QString homeUrl) override;
    QCoro::Task<std::optional<DappExternalSubscription>> cancelExternalSubscription(QString homeUrl,
                                                                                    QString openId) override;
    bool walletFeaturesEnabled() const override;
    QCoro::Task<bool> openDapp(QWidget *context, DappInfo dapp) override;
    void openUntrustedWeb(QWidget *context, const QString &url, const QString &name) override;

private:
    QPointer<DappApi> m_api;
    DiscoverAdService *m_ads;
    std::function<bool()> m_walletFeatures;
};
