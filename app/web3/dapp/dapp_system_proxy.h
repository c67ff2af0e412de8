#pragma once

// Proxy choice of DApp icon downloads. The settings come from the process
// environment (https_proxy, http_proxy, all_proxy, no_proxy, also in upper
// case) and, when those name no proxy, from Qt's system proxy query; both
// are read into one DappSystemProxy whose findProxy() answers one request:
// "DIRECT", "PROXY host:port" or "SOCKS host:port".
//
// Main thread.

#include <QFuture>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QNetworkProxy;

struct DappSystemProxy
{
    bool httpEnabled = false;
    bool httpsEnabled = false;
    bool socksEnabled = false;
    std::optional<QString> httpHost;
    std::optional<int> httpPort;
    std::optional<QString> httpsHost;
    std::optional<int> httpsPort;
    std::optional<QString> socksHost;
    std::optional<int> socksPort;
    QStringList exceptions;

    bool httpUsable() const { return httpEnabled && httpHost && httpPort; }
    bool httpsUsable() const { return httpsEnabled && httpsHost && httpsPort; }
    bool socksUsable() const { return socksEnabled && socksHost && socksPort; }
    bool anyUsable() const { return httpUsable() || httpsUsable() || socksUsable(); }

    // The directive for one request (secure schemes "https"/"wss" try the
    // HTTPS proxy first; every scheme then HTTP, then SOCKS, then direct).
    QString findProxy(const QUrl &uri) const;

    // From environment variables (name -> value; lower-case names win).
    // no_proxy entries ".domain" become "*.domain".
    static DappSystemProxy fromEnvironment(const QHash<QString, QString> &environment);
    static DappSystemProxy fromProcessEnvironment();
    // From Qt's system proxy query for an https and an http probe address
    // (may block briefly: run it off the UI thread).
    static DappSystemProxy fromQtSystemQuery();
};

// Whether `host` matches one of `exceptions`: "*.domain" matches the domain
// and every host under it; any other entry only the identical host (both
// compared trimmed and in lower case; empty entries are skipped).
bool hostMatchesProxyException(const QString &host, const QStringList &exceptions);

// A directive as a QNetworkProxy ("DIRECT" or anything unknown: no proxy).
QNetworkProxy networkProxyOf(const QString &directive);

// One resolver per window: the environment first (when it names a proxy for
// an https probe), else the system query, kept for 30 seconds with at most
// one read in flight.
class DappProxyResolver
{
public:
    using FindProxy = std::function<QString(const QUrl &)>;

    qint64 cacheMs = 30000;
    // The sources (tests replace them).
    std::function<DappSystemProxy()> environment = &DappSystemProxy::fromProcessEnvironment;
    std::function<DappSystemProxy()> systemQuery = &DappSystemProxy::fromQtSystemQuery;
    std::function<qint64()> nowMs;

    DappProxyResolver();
    QCoro::Task<FindProxy> resolve();
    QCoro::Task<DappSystemProxy> loadSystemProxy();
    int systemReads() const { return m_reads; }

private:
    std::optional<DappSystemProxy> m_cached;
    qint64 m_cachedAt = 0;
    std::shared_ptr<QFuture<DappSystemProxy>> m_flight;
    int m_reads = 0;
};
