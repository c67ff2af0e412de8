#include "app/web3/dapp/dapp_system_proxy.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QProcessEnvironment>
#include <QtConcurrent/QtConcurrentRun>

namespace {

struct HostPort
{
    std::optional<QString> host;
    std::optional<int> port;
};

// "scheme://user:pass@host:port/", "host:port" or "host".
HostPort parseProxyValue(QString value, int defaultPort)
{
    value = value.trimmed();
    if (value.isEmpty())
        return {};
    if (!value.contains(QStringLiteral("://")))
        value.prepend(QStringLiteral("http://"));
    const QUrl url(value);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return {url.host(), url.port(defaultPort)};
}

QString envValue(const QHash<QString, QString> &env, const QString &lower)
{
    const QString v = env.value(lower);
    return v.isEmpty() ? env.value(lower.toUpper()) : v;
}

} // namespace

QString DappSystemProxy::findProxy(const QUrl &uri) const
{
    const QString host = uri.host();
    if (host.isEmpty() || hostMatchesProxyException(host, exceptions))
        return QStringLiteral("DIRECT");
    const QString scheme = uri.scheme().toLower();
    if ((scheme == QLatin1String("https") || scheme == QLatin1String("wss")) && httpsUsable())
        return QStringLiteral("PROXY %1:%2").arg(*httpsHost).arg(*httpsPort);
    if (httpUsable())
        return QStringLiteral("PROXY %1:%2").arg(*httpHost).arg(*httpPort);
    if (socksUsable())
        return QStringLiteral("SOCKS %1:%2").arg(*socksHost).arg(*socksPort);
    return QStringLiteral("DIRECT");
}

bool hostMatchesProxyException(const QString &host, const QStringList &exceptions)
{
    const QString h = host.trimmed().toLower();
    for (const QString &raw : exceptions) {
        const QString e = raw.trimmed().toLower();
        if (e.isEmpty())
            continue;
        if (e.startsWith(QLatin1String("*."))) {
            const QString domain = e.mid(2);
            if (h == domain || h.endsWith(e.mid(1)))
                return true;
        } else if (h == e) {
            return true;
        }
    }
    return false;
}

DappSystemProxy DappSystemProxy::fromEnvironment(const QHash<QString, QString> &env)
{
    DappSystemProxy p;
    const HostPort https = parseProxyValue(envValue(env, QStringLiteral("https_proxy")), 443);
    const HostPort http = parseProxyValue(envValue(env, QStringLiteral("http_proxy")), 80);
    const QString all = envValue(env, QStringLiteral("all_proxy"));
    const HostPort socks = parseProxyValue(all, 1080);
    p.httpsEnabled = bool(https.host);
    p.httpsHost = https.host;
    p.httpsPort = https.port;
    p.httpEnabled = bool(http.host);
    p.httpHost = http.host;
    p.httpPort = http.port;
    if (all.trimmed().toLower().startsWith(QLatin1String("socks"))) {
        p.socksEnabled = bool(socks.host);
        p.socksHost = socks.host;
        p.socksPort = socks.port;
    } else if (!p.httpEnabled && socks.host) {
        // An http(s) all_proxy serves plain requests like http_proxy.
        p.httpEnabled = true;
        p.httpHost = socks.host;
        p.httpPort = socks.port;
    }
    for (const QString &entry : envValue(env, QStringLiteral("no_proxy")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString e = entry.trimmed();
        p.exceptions.append(e.startsWith(QLatin1Char('.')) ? QStringLiteral("*") + e : e);
    }
    return p;
}

DappSystemProxy DappSystemProxy::fromProcessEnvironment()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QHash<QString, QString> map;
    for (const QString &key : env.keys())
        map.insert(key, env.value(key));
    return fromEnvironment(map);
}

DappSystemProxy DappSystemProxy::fromQtSystemQuery()
{
    DappSystemProxy p;
    auto first = [](const QUrl &probe) -> std::optional<QNetworkProxy> {
        const QList<QNetworkProxy> list = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(probe));
        for (const QNetworkProxy &proxy : list) {
            if (proxy.type() == QNetworkProxy::HttpProxy || proxy.type() == QNetworkProxy::Socks5Proxy)
                return proxy;
        }
        return std::nullopt;
    };
    auto store = [&p](const QNetworkProxy &proxy, bool secure) {
        if (proxy.type() == QNetworkProxy::Socks5Proxy) {
            p.socksEnabled = true;
            p.socksHost = proxy.hostName();
            p.socksPort = proxy.port();
        } else if (secure) {
            p.httpsEnabled = true;
            p.httpsHost = proxy.hostName();
            p.httpsPort = proxy.port();
        } else {
            p.httpEnabled = true;
            p.httpHost = proxy.hostName();
            p.httpPort = proxy.port();
        }
    };
    if (std::optional<QNetworkProxy> s = first(QUrl(QStringLiteral("https://example.com/"))))
        store(*s, true);
    if (std::optional<QNetworkProxy> h = first(QUrl(QStringLiteral("http://example.com/"))))
        store(*h, false);
    return p;
}

QNetworkProxy networkProxyOf(const QString &directive)
{
    const QStringList parts = directive.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return QNetworkProxy(QNetworkProxy::NoProxy);
    const qsizetype colon = parts[1].lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return QNetworkProxy(QNetworkProxy::NoProxy);
    const QString host = parts[1].left(colon);
    const int port = parts[1].mid(colon + 1).toInt();
    if (parts[0] == QLatin1String("PROXY"))
        return QNetworkProxy(QNetworkProxy::HttpProxy, host, quint16(port));
    if (parts[0] == QLatin1String("SOCKS"))
        return QNetworkProxy(QNetworkProxy::Socks5Proxy, host, quint16(port));
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

DappProxyResolver::DappProxyResolver() : nowMs([] { return QDateTime::currentMSecsSinceEpoch(); }) {}

QCoro::Task<DappSystemProxy> DappProxyResolver::loadSystemProxy()
{
    // A copy: co_return of a non-const lvalue moves it out (the task's
    // promise takes it as a forwarding reference), which emptied the cache.
    if (m_cached && nowMs() - m_cachedAt < cacheMs)
        co_return DappSystemProxy(*m_cached);
    if (!m_flight) {
        ++m_reads;
        m_flight = std::make_shared<QFuture<DappSystemProxy>>(QtConcurrent::run(systemQuery));
    }
    std::shared_ptr<QFuture<DappSystemProxy>> flight = m_flight;
    const DappSystemProxy result = co_await *flight;
    if (m_flight == flight) {
        m_flight.reset();
        m_cached = result;
        m_cachedAt = nowMs();
    }
    co_return result;
}

QCoro::Task<DappProxyResolver::FindProxy> DappProxyResolver::resolve()
{
    const DappSystemProxy env = environment ? environment() : DappSystemProxy{};
    if (env.findProxy(QUrl(QStringLiteral("https://example.com/"))) != QLatin1String("DIRECT"))
        co_return [env](const QUrl &uri) { return env.findProxy(uri); };
    const DappSystemProxy system = co_await loadSystemProxy();
    if (system.anyUsable())
        co_return [system](const QUrl &uri) { return system.findProxy(uri); };
    co_return [env](const QUrl &uri) { return env.findProxy(uri); };
}
