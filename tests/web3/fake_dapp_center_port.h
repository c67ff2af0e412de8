/*
 * Serves the app centre pages from lists held in memory, with switches that make single operations
 * fail. Calls that change something edit those same lists, so a page that reloads after a revoke
 * or a cancel sees the new state. Requests are recorded before the outcome is decided, so refused
 * ones show up as well. Only a search can suspend, and only for a keyword with a delay, which lets
 * tests make answers overlap.
 */
#pragma once

// A scripted DappCenterPort: fixture lists, per-keyword delays and failures,
// and a record of what the pages asked.

#include "app/web3/center/dapp_center_port.h"

#include <QCoroTimer>
#include <QHash>
#include <QStringList>

#include <chrono>

class FakeDappCenterPort : public DappCenterPort
{
public:
    QList<DappInfo> catalogue;
    QList<DappCategory> categories;
    QList<DiscoverAdvertisement> ads;
    QList<DappAuthorization> authorizations;
    QHash<QString, DappExternalSubscription> subscriptions; // by home URL
    QHash<QString, int> delayMs;                            // by keyword
    bool failSearch = false;
    bool revokeOk = true;
    bool cancelOk = true;
    bool wallet = true;
    bool openResult = true;

    QStringList searches;   // "keyword#category"
    QStringList revoked;
    QStringList subscriptionLookups;
    QList<DappInfo> opened;
    QStringList openedUrls; // "url|name"
    int authorizationLoads = 0;

    QCoro::Task<DappApiOutcome<DappListPage>> listDapps(qint64 categoryId, QString keyword, int page) override
    {
        // Recorded before the delay, so `searches` keeps the order of asking even when answers
        // arrive in another order. With 200 ms set for "a" and nothing for "ab", asking for "a"
        // and then "ab" brings the "ab" answer first.
        searches << keyword + QLatin1Char('#') + QString::number(categoryId);
        // A keyword without an entry yields 0 and skips the wait altogether.
        if (const int ms = delayMs.value(keyword))
            co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
        // Read after the delay, as the catalogue is, so a test can still change the outcome while
        // a search is pending.
        if (failSearch)
            co_return DappApiOutcome<DappListPage>::failed(QStringLiteral("load_failed"));
        DappApiOutcome<DappListPage> out;
        for (const DappInfo &d : catalogue) {
            // An empty keyword matches every name and category 0 matches every category; otherwise
            // both conditions must hold.
            if ((keyword.isEmpty() || d.name.contains(keyword, Qt::CaseInsensitive))
                && (categoryId == 0 || d.categoryId == categoryId))
                out.value.items.append(d);
        }
        // All matches come back at once whatever `page` says, so the total equals the number of
        // items.
        out.value.total = out.value.items.size();
        Q_UNUSED(page);
        co_return out;
    }
    QCoro::Task<QList<DappCategory>> listCategories() override { co_return QList<DappCategory>(categories); } // a copy: g++ 12 moves from a bare member here
    QCoro::Task<QList<DiscoverAdvertisement>> fetchActiveAds() override { co_return QList<DiscoverAdvertisement>(ads); }
    QCoro::Task<QList<DappAuthorization>> listMyAuthorizations() override
    {
        ++authorizationLoads;
        // Returns a copy, so the list stays filled for the next load.
        co_return QList<DappAuthorization>(authorizations);
    }
    QCoro::Task<std::optional<DappInfo>> getDetail(QString id) override
    {
        for (const DappInfo &d : catalogue) {
            if (d.id == id)
                co_return d;
        }
        co_return std::nullopt;
    }
    QCoro::Task<bool> revokeAuthorization(QString id) override
    {
        revoked << id;
        // A refused revoke leaves the list as it was, so the entry is still there on the next
        // load.
        if (revokeOk)
            authorizations.removeIf([&id](const DappAuthorization &a) { return a.id == id; });
        co_return revokeOk;
    }
    QCoro::Task<std::optional<DappExternalSubscription>> fetchExternalSubscription(QString homeUrl) override
    {
        subscriptionLookups << homeUrl;
        // The URL must equal the key exactly. The check keeps an unknown URL apart from a
        // subscription whose fields are all default.
        if (subscriptions.contains(homeUrl))
            co_return subscriptions.value(homeUrl);
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<DappExternalSubscription>> cancelExternalSubscription(QString homeUrl,
                                                                                    QString openId) override
    {
        Q_UNUSED(openId);
        // A refusal and an unknown URL look the same to the caller. Checking first also keeps the
        // [] below from creating an entry for an unknown URL.
        if (!cancelOk || !subscriptions.contains(homeUrl))
            co_return std::nullopt;
        // Stored in the map, so later lookups of this URL report the cancellation time as well.
        subscriptions[homeUrl].cancelAt = QDateTime::currentDateTime();
        co_return subscriptions.value(homeUrl);
    }
    bool walletFeaturesEnabled() const override { return wallet; }
    QCoro::Task<bool> openDapp(QWidget *, DappInfo dapp) override
    {
        // The attempt is recorded even when `openResult` is false.
        opened << dapp;
        co_return openResult;
    }
    void openUntrustedWeb(QWidget *, const QString &url, const QString &name) override
    {
        openedUrls << url + QLatin1Char('|') + name;
    }
};
