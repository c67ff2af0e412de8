#pragma once

// The own fetch of DApp icons: a browser-like request through the chosen
// proxy, the open platform's icon proxy when the direct fetch fails, format
// preparation, and a memory cache of 64 prepared icons per window (oldest
// inserted goes first; reading does not refresh an entry). Failed fetches
// are not cached.
//
// Main thread.

#include "app/web3/dapp/dapp_icon_format.h"
#include "app/web3/dapp/dapp_system_proxy.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

class WindowContext;

// Insertion-ordered map of icon URL to prepared bytes.
class DappIconMemoryCache
{
public:
    explicit DappIconMemoryCache(int capacity = 64) : m_capacity(capacity) {}
    std::optional<QByteArray> get(const QString &url) const;
    // A new URL beyond the capacity removes the oldest inserted first; a
    // known URL keeps its place and takes the new bytes.
    void insert(const QString &url, const QByteArray &bytes);
    int size() const { return int(m_order.size()); }
    bool contains(const QString &url) const { return m_bytes.contains(url); }

private:
    int m_capacity;
    QStringList m_order;
    QHash<QString, QByteArray> m_bytes;
};

class DappIconLoader : public QObject
{
    Q_OBJECT
public:
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    static constexpr const char *kBrowserAgent =
        "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36";
    static constexpr const char *kAccept = "image/webp,image/apng,image/svg+xml,image/*,*/*;q=0.8";

    explicit DappIconLoader(QObject *parent = nullptr);

    // The loader of the window of `window` (made on first use); without a
    // window, one shared by windowless widgets (tools, tests).
    static DappIconLoader &instance(WindowContext *window);

    int timeoutMs = 25000;
    DappIconMemoryCache &cache() { return m_cache; }
    DappProxyResolver &proxy() { return m_proxy; }

    struct Fetched
    {
        QByteArray bytes;
        QString error; // set when the fetch failed
    };
    // Direct, then through the icon proxy when the direct fetch failed and
    // the URL is not already an icon-proxy address.
    QCoro::Task<Fetched> fetchBytes(QString url, Headers headers = {});

    struct Loaded
    {
        std::optional<PreparedDappIcon> icon;
        QString error;
    };
    // Cached bytes, else fetch, prepare and cache.
    QCoro::Task<Loaded> load(QString url, Headers headers = {});

private:
    QCoro::Task<Fetched> fetchDirect(QString url, Headers headers);

    DappIconMemoryCache m_cache;
    DappProxyResolver m_proxy;
};
