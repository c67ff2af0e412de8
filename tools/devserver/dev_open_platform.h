#pragma once

#include "app/core/json/json.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class DevPorts;
class DevServer;
class FakeRestServer;

// The open platform of the development server, on the DevServer's web port:
// the DApp catalogue (categories, a few seeded DApps with their icons), the
// signed-in user's authorizations, the OAuth grant with PKCE (authorize and
// the DApp's code exchange), the icon proxy for the icons served here, the
// DApp center's banners under the IM web base, and the DApp payment on
// `rest_post` (processor 1019, job 28, action 1) checked against a payment
// PIN. Each seeded DApp has an origin of its own (its home page and its
// subscription endpoints) on another port.
//
// Callers are known by their product token (the bearer of the account
// service); the payment also by its IM token. Authorizations, codes and
// subscriptions live in memory.
//
//   DevOpenPlatform platform(server);
//   platform.start();
//   platform.clientConfig();  // "dapp.base"
class DevOpenPlatform : public QObject
{
    Q_OBJECT
public:
    struct Dapp
    {
        Json record;               // as the catalogue lists it
        std::shared_ptr<FakeRestServer> origin; // its own server (home page, subscription)
    };

    explicit DevOpenPlatform(DevServer &server, QObject *parent = nullptr);
    ~DevOpenPlatform() override;

    // The PIN every payment must carry (six digits).
    QString paymentPin = QStringLiteral("123456");

    bool start();
    // {"dapp.base": the web origin}
    Json clientConfig() const;
    const QList<Dapp> &dapps() const { return m_dapps; }

    // The answer of the order `orderId` of the DApp `clientId` when it was
    // paid; none when it was not.
    std::optional<Json> paidOrder(const QString &clientId, const QString &orderId) const;
    int paidOrders() const { return int(m_payments.size()); }

    std::function<void(const QString &)> log;
    // Remembers the DApp origins' ports ("dapp.<n>"); none: free ports.
    DevPorts *ports = nullptr;

private:
    struct Authorization
    {
        QString id;
        QString email;
        QString dappId;
        QString openId;
        QStringList scopes;
        qint64 createdMs = 0;
        qint64 lastUsedMs = 0;
    };
    struct Grant
    {
        QString email;
        QString clientId;
        QString challenge;
        QString redirectUri;
        qint64 expiresMs = 0;
    };
    struct Payment
    {
        QString uid;  // the payer
        Json answer;  // what the first request was answered
    };
    struct Subscription
    {
        bool active = false;
        qint64 expiresMs = 0;
        qint64 cancelMs = 0;
    };

    void seed();
    void installCatalogue();
    void installAuthorizations();
    void installAssets();
    void installPayment();
    void installOrigin(Dapp &dapp);
    void routeRevoke(const QString &id);
    std::optional<QString> callerEmail(const QByteArray &authorization) const;
    const Dapp *dappByClient(const QString &clientId) const;
    const Dapp *dappById(const QString &id) const;
    Json authorizationJson(const Authorization &a) const;
    Json subscriptionJson(const Subscription &s, const Json &dapp) const;
    void say(const QString &line) const;

    DevServer &m_server;
    QList<Dapp> m_dapps;
    QList<Authorization> m_authorizations;
    QHash<QString, Grant> m_grants;                 // by authorization code
    QHash<QString, Subscription> m_subscriptions;   // by dapp id + "|" + email
    QHash<QString, Payment> m_payments;             // by client id + "\n" + order id
    QHash<QString, QByteArray> m_assets;            // path -> bytes
    QHash<QString, QByteArray> m_assetTypes;        // path -> content type
    int m_nextAuthorization = 1;
    int m_nextOrder = 1;
};
