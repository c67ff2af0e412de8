/*
 * Requests the ads of one placement and turns the JSON reply into records. fetchActiveAds() builds
 * the URL, awaits the GET and hands the body of a 200 reply to parseReply(), which is static and
 * needs no network. A failed request is logged; parseReply() itself logs nothing for an unusable
 * body.
 */
#include "app/web3/dapp/discover_ad_service.h"

#include "app/im/rest/rest_endpoints.h"
#include "app/web3/dapp/dapp_api.h"
#include "app/web3/dapp/dapp_http.h"

#include "platform/log.h"

#include <QNetworkAccessManager>
#include <QUrl>
#include <QUrlQuery>

DiscoverAdService::DiscoverAdService(QObject *parent) : QObject(parent), m_network(new QNetworkAccessManager(this)) {}

QString DiscoverAdService::endpoint()
{
    return RestEndpoints::imWebBase() + QStringLiteral("api/dapp/ads");
}

QList<DiscoverAdvertisement> DiscoverAdService::parseReply(const QByteArray &body)
{
    QList<DiscoverAdvertisement> out;
    const std::optional<Json> reply = qv::json::parse(body);
    if (!reply || !reply->is_object())
        return out;
    const auto success = reply->find("success");
    const Json *ads = qv::json::find(*reply, {"ads"});
    // A missing or non-boolean "success" counts as failure, so "success": 1 gives no ads; the type
    // is checked before get<bool>(), which needs a boolean.
    if (success == reply->end() || !success->is_boolean() || !success->get<bool>() || !ads || !ads->is_array())
        return out;
    for (const Json &el : *ads) {
        if (!el.is_object())
            continue;
        // An entry that gives no record is dropped alone; the others keep their order.
        if (std::optional<DiscoverAdvertisement> ad = DiscoverAdvertisement::fromJson(el))
            out.append(*ad);
    }
    return out;
}

QCoro::Task<QList<DiscoverAdvertisement>> DiscoverAdService::fetchActiveAds()
{
    QUrl url(endpoint());
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("placement"), QStringLiteral("discover_hero"));
    url.setQuery(query);
    const QByteArray method = "GET";
    const QString address = url.toString(QUrl::FullyEncoded);
    const DappHttp::Headers headers{{"Accept", "application/json"}, {"User-Agent", DappApi::kUserAgent}};
    const QByteArray noBody;
    const DappHttp::Reply r = co_await DappHttp::send(m_network, method, address, headers, noBody, timeoutMs);
    // Every other status, even 204, ends here; the log shows the status if the request completed,
    // else its error text.
    if (r.status != 200) {
        qv::log::line(qv::log::web3(), u"【DiscoverAd】加载广告失败，使用占位符: ",
                      r.completed() ? QStringLiteral("HTTP %1").arg(r.status) : r.error);
        co_return {};
    }
    co_return parseReply(r.body);
}
