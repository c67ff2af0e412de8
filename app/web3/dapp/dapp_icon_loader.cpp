/*
 * Loads DApp icons through an in-memory cache, with the open platform's icon proxy as a second
 * way. load asks the cache, then fetchBytes, which calls fetchDirect for the address itself and,
 * after a failure, for its proxied form. The result is prepared for drawing and cached under the
 * URL asked for; failures come back as error text and are not cached. The loader may be destroyed
 * during a wait, so a QPointer is tested before its members are used again.
 */
#include "app/web3/dapp/dapp_icon_loader.h"

#include "app/web3/dapp/dapp_api.h"
#include "app/web3/dapp/dapp_http.h"

#include "platform/log.h"
#include "platform/window_context.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QPointer>
#include <QUrl>

namespace {

// Hands every request of one client to the resolver's directive.
class DirectiveProxyFactory : public QNetworkProxyFactory
{
public:
    explicit DirectiveProxyFactory(DappProxyResolver::FindProxy find) : m_find(std::move(find)) {}
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        // Without a resolver function the connection is direct.
        return {m_find ? networkProxyOf(m_find(query.url())) : QNetworkProxy(QNetworkProxy::NoProxy)};
    }

private:
    DappProxyResolver::FindProxy m_find;
};

QString originOf(const QUrl &url)
{
    QString origin = url.scheme() + QStringLiteral("://") + url.host();
    if (url.port() != -1)
        origin += QLatin1Char(':') + QString::number(url.port());
    return origin;
}

} // namespace

std::optional<QByteArray> DappIconMemoryCache::get(const QString &url) const
{
    auto it = m_bytes.constFind(url);
    if (it == m_bytes.constEnd())
        return std::nullopt;
    return *it;
}

void DappIconMemoryCache::insert(const QString &url, const QByteArray &bytes)
{
    // The oldest insertion goes first, and neither get nor replacing a known URL renews its place.
    // With a capacity of 2 and a, b stored, adding c drops a.
    if (!m_bytes.contains(url)) {
        while (!m_order.isEmpty() && m_order.size() >= m_capacity)
            m_bytes.remove(m_order.takeFirst());
        m_order.append(url);
    }
    m_bytes.insert(url, bytes);
}

DappIconLoader::DappIconLoader(QObject *parent) : QObject(parent) {}

DappIconLoader &DappIconLoader::instance(WindowContext *window)
{
    if (window)
        return window->ensure<DappIconLoader>([] { return std::make_unique<DappIconLoader>(); });
    // Shared by all callers without a window and never deleted.
    static DappIconLoader *windowless = new DappIconLoader;
    return *windowless;
}

QCoro::Task<DappIconLoader::Fetched> DappIconLoader::fetchDirect(QString url, Headers headers)
{
    QPointer<DappIconLoader> guard(this);
    const DappProxyResolver::FindProxy find = co_await m_proxy.resolve();
    if (!guard)
        co_return Fetched{{}, QStringLiteral("closed")};
    // A fresh client per fetch, closed when it ends.
    QNetworkAccessManager network;
    // The manager takes ownership of the factory.
    network.setProxyFactory(new DirectiveProxyFactory(find));
    const QUrl parsed(url);
    DappHttp::Headers h{{"User-Agent", kBrowserAgent}, {"accept", kAccept}};
    if (!isOpenPlatformIconProxyUrl(url))
        h.emplaceBack(QByteArray("referer"), originOf(parsed).toUtf8());
    // Appended last because send sets headers in order and a later value replaces an earlier one
    // of the same name, so the caller can override the defaults above.
    h.append(headers);
    const QByteArray method = "GET";
    const QByteArray noBody;
    const DappHttp::Reply r = co_await DappHttp::send(&network, method, url, h, noBody, timeoutMs);
    if (!r.completed())
        co_return Fetched{{}, r.error};
    if (!r.success())
        co_return Fetched{{}, QStringLiteral("dapp icon http %1").arg(r.status)};
    // Counts as a failure, so that fetchBytes goes on to the icon proxy.
    if (r.body.isEmpty())
        co_return Fetched{{}, QStringLiteral("dapp icon empty")};
    co_return Fetched{r.body, {}};
}

QCoro::Task<DappIconLoader::Fetched> DappIconLoader::fetchBytes(QString url, Headers headers)
{
    QPointer<DappIconLoader> guard(this);
    Fetched direct = co_await fetchDirect(url, headers);
    // An address that is already proxied is not wrapped a second time.
    if (direct.error.isEmpty() || !guard || isOpenPlatformIconProxyUrl(url))
        co_return direct;
    const std::optional<QString> proxied = DappApi::iconProxyUrl(url);
    if (!proxied)
        co_return direct;
    qv::log::debugLine(qv::log::web3(), u"", QStringLiteral("dapp icon via open-platform proxy url=") + url);
    const QString proxiedUrl = *proxied;
    Fetched viaProxy = co_await fetchDirect(proxiedUrl, headers);
    // If both ways fail, the caller gets the proxy's error, not the first one.
    co_return viaProxy;
}

QCoro::Task<DappIconLoader::Loaded> DappIconLoader::load(QString url, Headers headers)
{
    // Cached bytes are already prepared, so only the kind is worked out again. A converted WebP
    // holds PNG bytes and comes out as raster.
    if (const std::optional<QByteArray> cached = m_cache.get(url))
        co_return Loaded{PreparedDappIcon{*cached, DappIconFormat::sniff(*cached, url)}, {}};
    QPointer<DappIconLoader> guard(this);
    const Fetched fetched = co_await fetchBytes(url, headers);
    if (!guard)
        co_return Loaded{std::nullopt, QStringLiteral("closed")};
    if (!fetched.error.isEmpty())
        co_return Loaded{std::nullopt, fetched.error};
    DappIconFormat::Prepared prepared = DappIconFormat::prepare(fetched.bytes, url);
    if (!prepared.icon)
        co_return Loaded{std::nullopt, prepared.error};
    // Storing the prepared bytes means a WebP is converted once for as long as it stays cached.
    m_cache.insert(url, prepared.icon->bytes);
    co_return Loaded{prepared.icon, {}};
}
