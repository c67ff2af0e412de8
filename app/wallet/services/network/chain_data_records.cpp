/*
 * Turns the JSON answers of the chain-data service into plain records. Each fromData() walks the
 * answer and passes its items to the record's fromJson(), which reads the fields through the small
 * helpers at the top. An answer of the wrong shape gives an empty response, and a bad item is
 * dropped without losing the others. Only chain and token records can refuse an item; balances and
 * transactions take whatever fields they find.
 */
#include "app/wallet/services/network/chain_data_records.h"

#include "platform/log.h"

#include <cmath>

namespace qv::wallet {

namespace {

// A missing field and an empty one both come back as an empty text, so callers cannot tell them
// apart.
QString chainDataRecordsText(const Json &o, const char *key)
{
    const Json *v = qv::json::find(o, {key});
    return v ? qv::json::toText(*v) : QString();
}

// 0 also stands for "missing or unreadable": a token without "decimals" reads as having 0 of them.
qint64 integer(const Json &o, const char *key)
{
    const Json *v = qv::json::find(o, {key});
    return v ? qv::json::toInt(*v, 0) : 0;
}

// The trimmed text of `v` when it reads as a finite number greater than 0.
std::optional<QString> positiveNumberText(const Json &v)
{
    const QString t = qv::json::toText(v).trimmed();
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d) || d <= 0)
        return std::nullopt;
    // The text is returned rather than the double, so the digits stay as sent: " 0.10 " gives
    // "0.10".
    return t;
}

} // namespace

QString priceText(const Json &json)
{
    // A key that is present but unusable does not end the search: {"rate": 0, "usdPrice": "1.5"}
    // gives "1.5". balancePrice() differs in this.
    for (const char *key : {"rate", "usdPrice", "usd_price", "price"}) {
        if (const Json *v = qv::json::find(json, {key})) {
            if (std::optional<QString> t = positiveNumberText(*v))
                return *t;
        }
    }
    return {};
}

std::optional<QString> balancePrice(const Json &json)
{
    // find() picks one key and only that one is judged: {"price": 0, "rate": "1.5"} gives no
    // price, although "rate" would be usable. The order of the keys also differs from priceText().
    const Json *v = qv::json::find(json, {"price", "usdPrice", "rate"});
    return v ? positiveNumberText(*v) : std::nullopt;
}

RpcInfo RpcInfo::fromJson(const Json &json)
{
    RpcInfo r;
    r.uri = chainDataRecordsText(json, "uri");
    r.name = chainDataRecordsText(json, "name");
    const Json *key = qv::json::find(json, {"key"});
    // The derived key depends on name and uri alone, so reading the same node again gives an equal
    // record: name "Main" and uri "u1" give "Main_rpc_u1".
    r.key = key ? qv::json::toText(*key) : r.name + QStringLiteral("_rpc_") + r.uri;
    return r;
}

Json RpcInfo::toJson() const
{
    return Json{{"uri", uri.toStdString()}, {"name", name.toStdString()}, {"key", key.toStdString()}};
}

Result<ChainData> ChainData::fromJson(const Json &json)
{
    if (!json.is_object()) {
        return fail(QStringLiteral("not an object"));
    }
    ChainData c;
    c.chainType = chainDataRecordsText(json, "chainType");
    c.chainId = chainDataRecordsText(json, "chainId");
    c.name = chainDataRecordsText(json, "name");
    c.chainLogo = chainDataRecordsText(json, "chainLogo");
    c.browser = chainDataRecordsText(json, "browser");
    c.symbol = chainDataRecordsText(json, "symbol");
    c.coinLogo = chainDataRecordsText(json, "coinLogo");
    // A chain without "rpcs" is valid and has an empty list; a "rpcs" of another type is an error.
    if (const Json *rpcs = qv::json::find(json, {"rpcs"})) {
        if (!rpcs->is_array()) {
            return fail(QStringLiteral("\"rpcs\" is not a list"));
        }
        for (const Json &rpc : *rpcs) {
            // One bad node rejects the whole chain, not just that node. ChainResponse::fromData()
            // then logs the reason and goes on with the next chain.
            if (!rpc.is_object()) {
                return fail(QStringLiteral("an entry of \"rpcs\" is not an object"));
            }
            c.rpcs.append(RpcInfo::fromJson(rpc));
        }
    }
    c.sort = integer(json, "sort");
    c.aliasName = chainDataRecordsText(json, "aliasName");
    c.rate = priceText(json);
    c.category = chainDataRecordsText(json, "category");
    return c;
}

Result<ChainTokenData> ChainTokenData::fromJson(const Json &json)
{
    if (!json.is_object()) {
        return fail(QStringLiteral("not an object"));
    }
    ChainTokenData t;
    t.address = chainDataRecordsText(json, "address");
    t.symbol = chainDataRecordsText(json, "symbol");
    t.logo = chainDataRecordsText(json, "logo");
    t.decimals = integer(json, "decimals");
    t.name = chainDataRecordsText(json, "name");
    // Read directly rather than as text, so that the text "true" or the number 1 does not pin a
    // token.
    const auto pin = json.find("isPin");
    t.isPin = pin != json.end() && pin->is_boolean() && pin->get<bool>();
    t.rate = priceText(json);
    t.sort = integer(json, "sort");
    return t;
}

BalanceInfo BalanceInfo::fromJson(const Json &json)
{
    BalanceInfo b;
    b.balance = chainDataRecordsText(json, "balance");
    b.symbol = chainDataRecordsText(json, "symbol");
    b.tokenAddress = chainDataRecordsText(json, "tokenAddress");
    b.price = balancePrice(json);
    return b;
}

TransactionInfo TransactionInfo::fromJson(const Json &json)
{
    // Amounts, block numbers and times stay texts, so a value sent as text may exceed 64 bits
    // without being cut here.
    TransactionInfo t;
    t.hash = chainDataRecordsText(json, "hash");
    t.from = chainDataRecordsText(json, "from");
    t.to = chainDataRecordsText(json, "to");
    t.value = chainDataRecordsText(json, "value");
    t.type = chainDataRecordsText(json, "type");
    t.blockNumber = chainDataRecordsText(json, "blockNumber");
    t.blockTimestamp = chainDataRecordsText(json, "blockTimestamp");
    t.tokenAddress = chainDataRecordsText(json, "tokenAddress");
    t.uniqueId = chainDataRecordsText(json, "uniqueId");
    t.gasUsed = chainDataRecordsText(json, "gasUsed");
    t.gasPrice = chainDataRecordsText(json, "gasPrice");
    t.status = chainDataRecordsText(json, "status");
    t.note = chainDataRecordsText(json, "note");
    return t;
}

ChainResponse ChainResponse::fromData(const Json &data)
{
    ChainResponse r;
    if (!data.is_array())
        return r;
    for (const Json &item : data) {
        // Items that are not objects are dropped without a log line. What gets logged below is an
        // object whose "rpcs" cannot be read.
        if (!item.is_object())
            continue;
        if (Result<ChainData> c = ChainData::fromJson(item))
            r.list.append(std::move(c).value());
        else
            qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("skip bad chain item: ") + c.error());
    }
    return r;
}

TokenResponse TokenResponse::fromData(const Json &data)
{
    TokenResponse r;
    if (!data.is_array())
        return r;
    for (const Json &item : data) {
        if (!item.is_object())
            continue;
        if (Result<ChainTokenData> t = ChainTokenData::fromJson(item))
            r.list.append(std::move(t).value());
        else
            qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("skip bad token item: ") + t.error());
    }
    return r;
}

std::optional<BalanceInfo> BalanceResponse::value(const QString &tokenAddress) const
{
    // A linear search with an exact, case-sensitive comparison; the first match wins. An address
    // in another letter case is not found.
    for (const auto &[key, info] : entries) {
        if (key == tokenAddress)
            return info;
    }
    return std::nullopt;
}

BalanceResponse BalanceResponse::fromData(const Json &data)
{
    BalanceResponse r;
    if (!data.is_object())
        return r;
    for (auto it = data.begin(); it != data.end(); ++it) {
        // The key of the pair is the JSON member name, not the "tokenAddress" inside the entry,
        // and value() searches by that name.
        if (it.value().is_object())
            r.entries.append({QString::fromStdString(it.key()), BalanceInfo::fromJson(it.value())});
    }
    return r;
}

TransactionListResponse TransactionListResponse::fromData(const Json &data)
{
    TransactionListResponse r;
    if (!data.is_array())
        return r;
    for (const Json &item : data) {
        // Reading a transaction cannot fail, so being an object is the only condition an item has
        // to meet.
        if (item.is_object())
            r.list.append(TransactionInfo::fromJson(item));
    }
    return r;
}

} // namespace qv::wallet
