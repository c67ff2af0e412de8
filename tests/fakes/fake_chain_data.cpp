/*
 * Answers requests for chains, tokens, transactions and balances from containers that a test
 * fills. handle() checks the access token before anything else, then picks the answer by path and
 * method. The keys of `tokens` decide which chains are served: a chain missing there gets 400 even
 * if it has balances or transactions, or is listed in `chains`.
 */
#include "fakes/fake_chain_data.h"

FakeChainData::FakeChainData(QObject *parent) : FakeHttpResponder(parent) {}

// Builds an entry for `chains`. The type is always "evm", so data for this chain must be keyed
// with that type.
Json FakeChainData::chain(const QString &chainId, const QString &name, const QString &rpcUri)
{
    return Json{{"chainType", "evm"},
                {"chainId", chainId.toStdString()},
                {"name", name.toStdString()},
                {"chainLogo", ""},
                {"browser", "https://explorer.example/"},
                {"symbol", "ETH"},
                {"coinLogo", ""},
                {"rpcs", Json::array({Json{{"uri", rpcUri.toStdString()}, {"name", "main"}}})},
                {"sort", 1},
                {"aliasName", name.toStdString()},
                {"rate", "0"},
                {"category", "all"}};
}

FakeHttpResponder::Reply FakeChainData::handle(const Request &request)
{
    // Wrapping the expected token in an optional means that a request without a bearer token never
    // matches, even if accessToken is empty.
    if (request.bearer() != std::optional<QString>(accessToken))
        return json(401, Json{{"code", 401}, {"message", "token invalid"}});
    const Reply notServed = json(400, Json{{"code", 400}, {"message", "chain not support"}});

    if (request.path == kChainListPath && request.method == "GET")
        return json(200, Json{{"code", 0}, {"data", chains}});

    if (request.method == "GET"
        && (request.path == kTokenListPath || request.path == kTokenInfoPath || request.path == kTransactionsPath)) {
        const QString key = chainKey(request.queryValue(QStringLiteral("chainType")),
                                     request.queryValue(QStringLiteral("chainId")));
        if (!tokens.contains(key))
            return notServed;
        if (request.path == kTokenListPath)
            return json(200, Json{{"code", 0}, {"data", tokens.value(key)}});
        const QString address = request.queryValue(QStringLiteral("address"));
        // An address without transactions gets an empty array, not an error.
        if (request.path == kTransactionsPath)
            return json(200, Json{{"code", 0},
                                  {"data", transactions.value(key).value(address, Json::array())}});
        for (const Json &token : tokens.value(key)) {
            // Token addresses match in any letter case.
            if (token.is_object() && qv::json::text(token, {"address"}).compare(address, Qt::CaseInsensitive) == 0)
                return json(200, Json{{"code", 0}, {"data", token}});
        }
        // An unknown token on a served chain is a success with null data, unlike an unknown chain.
        return json(200, Json{{"code", 0}, {"data", nullptr}});
    }

    if (request.path == kBalancePath && request.method == "POST") {
        const std::optional<Json> body = request.json();
        if (!body || !body->is_object())
            return json(400, Json{{"code", 400}, {"message", "bad body"}});
        const QString key = chainKey(qv::json::text(*body, {"chainType"}), qv::json::text(*body, {"chainId"}));
        if (!tokens.contains(key))
            return notServed;
        const Json all = balances.value(key).value(qv::json::text(*body, {"address"}), Json::object());
        Json data = Json::object();
        const Json *wanted = qv::json::find(*body, {"tokenAddresses"});
        for (const Json &address : wanted && wanted->is_array() ? *wanted : Json::array()) {
            const std::string a = qv::json::toText(address).toStdString();
            // Addresses without a balance are left out instead of reported as zero: ask for two,
            // hold one, and `data` has one entry. The spelling must match the stored key exactly.
            if (all.contains(a))
                data[a] = all.at(a);
        }
        return json(200, Json{{"code", 0}, {"data", data}});
    }
    return json(404, Json{{"code", 404}, {"message", "not found"}});
}
