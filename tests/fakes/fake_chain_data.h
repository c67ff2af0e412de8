#pragma once

#include "fakes/fake_http_responder.h"

// The partner's chain-data service on 127.0.0.1: the five "/api/strandnet/v1/"
// endpoints with a bearer check (401 unless it is `accessToken`) and the
// answer 400 "chain not support" for chains it does not serve. Tests fill the
// data; faults are scripted per path.
class FakeChainData : public FakeHttpResponder
{
    Q_OBJECT
public:
    static inline const QString kChainListPath = QStringLiteral("/api/strandnet/v1/chain/list");
    static inline const QString kTokenListPath = QStringLiteral("/api/strandnet/v1/chain/token/list");
    static inline const QString kTokenInfoPath = QStringLiteral("/api/strandnet/v1/chain/token/info");
    static inline const QString kBalancePath = QStringLiteral("/api/strandnet/v1/account/balance");
    static inline const QString kTransactionsPath = QStringLiteral("/api/strandnet/v1/account/transaction/list");

    explicit FakeChainData(QObject *parent = nullptr);

    // The bearer token accepted: a token with a readable expiry (year 2100),
    // so that the client does not renew it before use.
    QString accessToken = QStringLiteral("eyJhbGciOiJub25lIn0.eyJzdWIiOiJwYXJ0bmVyLWFjY2Vzcy0xIiwiZXhwIjo0MTAyNDQ0ODAwfQ.sig");

    // The "data" of the chain list (a list as a rule; tests may put anything).
    Json chains = Json::array();
    // Per chain ("<chainType>:<chainId>"): the token list (its "data"), the
    // balances by account address ({token address: balance object}) and the
    // transactions by account address (a list). A chain without a token list
    // entry is not served.
    QHash<QString, Json> tokens;
    QHash<QString, QHash<QString, Json>> balances;
    QHash<QString, QHash<QString, Json>> transactions;

    static QString chainKey(const QString &chainType, const QString &chainId)
    {
        return chainType + u':' + chainId;
    }
    // A chain object in the service's form with one node.
    static Json chain(const QString &chainId, const QString &name, const QString &rpcUri);

protected:
    Reply handle(const Request &request) override;
};
