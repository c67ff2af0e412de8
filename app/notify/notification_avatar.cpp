/*
 * Finds a local avatar picture by checking the cache for each candidate URL and then downloading
 * the candidates one at a time. resolve() builds the list and walks it, localFile() handles a
 * single URL, and firstOf() limits the wait for its download. iconFromImageCache() packs this into
 * a function whose coroutine owns the object, so its caller has nothing to keep alive.
 */
#include "app/notify/notification_avatar.h"

#include "app/media/media_url_helper.h"

#include <QFileInfo>
#include <QTimer>

#include <coroutine>
#include <memory>

namespace {
// The first of: the download's answer, or "" when the time is up. A late
// download still ends (into the cache); its answer is dropped.
struct Race {
    bool done = false;
    QString result;
    std::coroutine_handle<> waiter;

    void finish(QString value)
    {
        // The timer and the download both end up here; the second one changes nothing.
        if (done)
            return;
        done = true;
        result = std::move(value);
        // The handle is taken out before resuming, so it is resumed at most once. It is null when
        // the result arrives before anyone waits.
        if (auto h = std::exchange(waiter, {}))
            h.resume();
    }
};

// Holds its own share of the race, so a download that ends after the timeout still has a valid
// object to report to.
QCoro::Task<void> runDownload(QCoro::Task<QString> download, std::shared_ptr<Race> race)
{
    QString path = co_await std::move(download);
    race->finish(std::move(path));
}

// A free coroutine: the avatar and its sources live in its own frame.
QCoro::Task<QString> resolveWith(NotificationAvatar::Sources sources, QString cacheBust, QVariantMap headers,
                                 bool isGroup, QString peerId, QString senderId)
{
    NotificationAvatar avatar(std::move(sources));
    QString path = co_await avatar.resolve(cacheBust, headers, isGroup, peerId, senderId);
    co_return path;
}

// Starts a timer and the download against one shared Race and suspends until either finishes it.
// There is no locking, so both must finish on the thread that waits here.
QCoro::Task<QString> firstOf(QCoro::Task<QString> download, std::chrono::milliseconds timeout)
{
    auto race = std::make_shared<Race>();
    QTimer::singleShot(timeout, [race] { race->finish({}); });
    runDownload(std::move(download), race); // runs on by itself

    struct Awaiter {
        std::shared_ptr<Race> race;
        // QCoro tasks start at once, so the download may already be done. Suspending then would
        // wait for a resume that has already passed.
        bool await_ready() const noexcept { return race->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { race->waiter = h; }
        QString await_resume() { return race->result; }
    };
    // A named awaiter: g++ 12 destroys a temporary awaiter of a co_await twice.
    Awaiter awaiter{race};
    QString result = co_await awaiter;
    co_return result;
}
} // namespace

NotificationAvatar::NotificationAvatar(Sources sources)
    : m_sources(std::move(sources))
{
}

NotificationAvatar::Icon NotificationAvatar::iconFromImageCache(
    std::function<QString(const QString &url)> cachedFile,
    std::function<QCoro::Task<QString>(QString url, QVariantMap headers)> download)
{
    Sources sources;
    sources.avatarUrl = [](const QString &uid, const QString &cacheBust) {
        // An empty cache-bust value is passed on as no value at all.
        return MediaUrlHelper::avatarUrl(uid, cacheBust.isEmpty() ? std::nullopt : std::optional<QString>(cacheBust));
    };
    sources.cachedFile = std::move(cachedFile);
    sources.download = std::move(download);
    return [sources](QString cacheBust, QVariantMap headers, bool isGroup, QString peerId, QString senderId) {
        return resolveWith(sources, std::move(cacheBust), std::move(headers), isGroup, std::move(peerId),
                           std::move(senderId));
    };
}

QString NotificationAvatar::downloadUrl(bool isGroup, const QString &peerId, const QString &senderId,
                                        const QString &cacheBust) const
{
    // For a group message from "u2" in "g1" the avatar is that of "u2"; one-to-one it is the
    // peer's.
    const QString uid = isGroup ? senderId : peerId;
    if (uid.isEmpty() || !m_sources.avatarUrl)
        return {};
    return m_sources.avatarUrl(uid, cacheBust);
}

QStringList NotificationAvatar::candidateUrls(const QString &cacheBust, bool isGroup, const QString &peerId,
                                              const QString &senderId) const
{
    QStringList urls;
    auto add = [&urls](const QString &url) {
        if (!url.isEmpty() && !urls.contains(url))
            urls.append(url);
    };
    add(downloadUrl(isGroup, peerId, senderId, cacheBust));
    // With value "v5" the list is the "v5" URL, then the plain one. With no value a second call
    // would just repeat the first.
    if (!cacheBust.isEmpty())
        add(downloadUrl(isGroup, peerId, senderId));
    return urls;
}

QString NotificationAvatar::existingCachedFile(const QString &url) const
{
    if (!m_sources.cachedFile)
        return {};
    const QString path = m_sources.cachedFile(url);
    // The cache may name a file that is no longer on disk, so the path is checked too.
    return !path.isEmpty() && QFileInfo::exists(path) ? path : QString();
}

QCoro::Task<QString> NotificationAvatar::resolve(QString cacheBust, QVariantMap headers, bool isGroup, QString peerId,
                                                 QString senderId)
{
    const QStringList urls = candidateUrls(cacheBust, isGroup, peerId, senderId);
    // A full pass over the cache comes before any download, so a cached picture under the plain
    // URL wins over fetching the cache-busted one.
    for (const QString &url : urls) {
        const QString path = existingCachedFile(url);
        if (!path.isEmpty())
            co_return path;
    }
    // Each URL has its own time limit: two URLs at 900 ms can take about 1.8 s.
    for (const QString &url : urls) {
        const QString path = co_await localFile(headers, url);
        if (!path.isEmpty())
            co_return path;
    }
    co_return QString();
}

QCoro::Task<QString> NotificationAvatar::localFile(QVariantMap headers, QString url)
{
    // Checked again because the file may have arrived since the first pass, for instance while an
    // earlier URL was downloading.
    const QString cached = existingCachedFile(url);
    if (!cached.isEmpty())
        co_return cached;
    if (!m_sources.download)
        co_return QString();
    const QString path = co_await firstOf(m_sources.download(url, headers), downloadTimeout);
    // A timeout and a failed download both come back as an empty path, and resolve() moves on to
    // the next URL.
    co_return !path.isEmpty() && QFileInfo::exists(path) ? path : QString();
}
