#pragma once

// The banners of the DApp center: the IM server's "api/dapp/ads" endpoint,
// placement "discover_hero". Never fails: any problem gives an empty list.
//
// Main thread.

#include "app/web3/dapp/dapp_records.h"

#include <QList>
#include <QObject>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

class DiscoverAdService : public QObject
{
    Q_OBJECT
public:
    explicit DiscoverAdService(QObject *parent = nullptr);

    int timeoutMs = 8000;

    // "<IM web base>/api/dapp/ads"
    static QString endpoint();
    QCoro::Task<QList<DiscoverAdvertisement>> fetchActiveAds();

    // The ads of a reply body (tests): {"success": true, "ads": [...]}.
    static QList<DiscoverAdvertisement> parseReply(const QByteArray &body);

private:
    QNetworkAccessManager *m_network;
};
