#pragma once

// The state of the DApp center's home page and its loaders: categories,
// banners and authorizations load together, then the first catalogue page;
// further pages come when the page scrolls near its end; the banner timer
// advances the carousel every 4 s while there are at least two banners.
// The page renders this state and passes on intents.
//
// Main thread. Loads may overlap; each writes its result only while this
// object lives, and a refresh and a running next page end in whichever
// order they complete (entries already shown are never listed twice).

#include "app/web3/dapp/dapp_records.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

class DappCenterPort;

class DappCenterHome : public QObject
{
    Q_OBJECT
public:
    explicit DappCenterHome(DappCenterPort &port, QObject *parent = nullptr);

    DappCenterPort &port() const { return *m_port; }

    // --- state ---------------------------------------------------------------------
    const QList<DappInfo> &dapps() const { return m_dapps; }
    const QList<DappCategory> &categories() const { return m_categories; }
    const QList<DiscoverAdvertisement> &ads() const { return m_ads; }
    const QList<DappAuthorization> &authorizations() const { return m_authorizations; }
    int page() const { return m_page; }
    bool loading() const { return m_loading; }
    bool loadingMore() const { return m_loadingMore; }
    bool hasMore() const { return m_hasMore; }
    bool listFailed() const { return m_listFailed; }
    int bannerIndex() const { return m_bannerIndex; }
    bool hasFeatured() const;
    QList<DappInfo> featured() const; // the first 4 featured entries

    // The subtitle key of the all-apps header and its count ("dapp.toolsCount").
    QString subtitleText() const;
    // The footer line; none when the footer is hidden.
    std::optional<QString> footerText() const;

    // --- loading -------------------------------------------------------------------
    QCoro::Task<void> bootstrap();
    QCoro::Task<void> loadList(bool refresh);
    QCoro::Task<void> loadCategories();
    QCoro::Task<void> loadAds();
    QCoro::Task<void> loadMyAuthorizations();
    // The four loads together; ends when all have ended.
    QCoro::Task<void> refresh();
    // Within 240 px of the end: the next page, unless one is loading, none
    // is left or the first page failed. Answers whether a load started.
    bool onScrolledNearEnd();
    // Schedules loadMyAuthorizations after `ms` (returning from the search
    // page, opening a DApp).
    void reloadAuthorizationsLater(int ms);

    // --- banner ----------------------------------------------------------------------
    int bannerIntervalMs = 4000;
    const QTimer &bannerTimer() const { return m_bannerTimer; }
    void restartBannerTimer();
    // The carousel settled on `index`.
    void setBannerIndex(int index);

signals:
    void changed();
    // The carousel should animate to `index` (350 ms, ease out).
    void bannerAdvance(int index);

private:
    void onBannerTick();

    QPointer<DappCenterPort> m_port;
    QList<DappInfo> m_dapps;
    QList<DappCategory> m_categories;
    QList<DiscoverAdvertisement> m_ads;
    QList<DappAuthorization> m_authorizations;
    int m_page = 1;
    bool m_loading = true;
    bool m_loadingMore = false;
    bool m_hasMore = true;
    bool m_listFailed = false;
    int m_bannerIndex = 0;
    QTimer m_bannerTimer;
};
