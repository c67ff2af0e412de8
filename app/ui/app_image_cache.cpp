/*
 * Serves pictures by URL from files in one folder, downloading those it lacks or holds only as
 * stale copies. A request passes from fetchFile through ensureLoaded, which waits for the index,
 * to a fresh copy, a remembered failure or a download, and ends in finish, which answers the
 * callers waiting for that URL. The hashes of entries, waiters and retry times belong to the main
 * thread; background jobs get copies of paths and bytes. Entries therefore change in memory first,
 * and saveIndex then queues a snapshot of them. The image and coroutine forms are layers over
 * fetchFile.
 */
#include "app/ui/app_image_cache.h"

#include "app/core/net/http_reply.h"
#include "platform/log.h"
#include "platform/private_file.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtConcurrentRun>

namespace {

// Cannot clash with a cached picture, whose name ends in ".img".
constexpr const char *kIndexFile = "index.json";

} // namespace

// Call it only while the application object exists: qApp is the cache's parent, and the post
// routine deletes the cache during application shutdown.
AppImageCache &AppImageCache::manager()
{
    static AppImageCache *cache = [] {
        auto *made = new AppImageCache(
            QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QLatin1Char('/') + QLatin1String(kKey), qApp);
        // Gone while the application still is: its network thread may still be
        // delivering a download's events, which needs a living application.
        qAddPostRoutine([] { delete cache; cache = nullptr; });
        return made;
    }();
    return *cache;
}

// cleanPath drops a trailing slash, so pathOf can join folder and name with exactly one.
AppImageCache::AppImageCache(QString folder, QObject *parent)
    : QObject(parent)
    , m_folder(QDir::cleanPath(std::move(folder)))
    , m_network(new QNetworkAccessManager(this))
    , m_io(std::make_unique<QThreadPool>())
{
    m_io->setMaxThreadCount(1);
}

// Queued jobs, such as the last index snapshot, finish before the members are destroyed.
AppImageCache::~AppImageCache()
{
    m_io->waitForDone();
}

// The name depends on the URL alone, so a repeated download overwrites the same file, and
// readIndex can check a row by computing its name again.
QString AppImageCache::fileNameFor(const QString &url)
{
    // Names come from a hash of the URL only: nothing of the URL reaches the path.
    return QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex())
           + QStringLiteral(".img");
}

QString AppImageCache::pathOf(const QString &fileName) const
{
    return m_folder + QLatin1Char('/') + fileName;
}

// Missing or malformed JSON simply yields no rows. The index counts as loaded even then, so a
// first run starts with an empty cache instead of waiting.
void AppImageCache::readIndex(const QByteArray &bytes)
{
    const QJsonArray rows = QJsonDocument::fromJson(bytes).object().value(u"entries").toArray();
    for (const QJsonValue &row : rows) {
        const QJsonObject o = row.toObject();
        const QString url = o.value(u"url").toString();
        Entry entry{o.value(u"file").toString(), qint64(o.value(u"fetched").toDouble()),
                    qint64(o.value(u"used").toDouble())};
        // Only names the cache itself gives count; entries made meanwhile win.
        if (!url.isEmpty() && entry.file == fileNameFor(url) && !m_entries.contains(url))
            m_entries.insert(url, entry);
    }
    m_loaded = true;
    m_loading = false;
}

// May overtake a background read that is still running; that read then finds m_loaded set, drops
// its bytes and only runs the waiting callbacks.
void AppImageCache::loadNow()
{
    if (m_loaded)
        return;
    QFile file(pathOf(QLatin1String(kIndexFile)));
    readIndex(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
}

void AppImageCache::ensureLoaded(std::function<void()> then)
{
    // Once the index is loaded the callback runs inside this call, so callers must have their
    // state ready before calling.
    if (m_loaded) {
        then();
        return;
    }
    m_afterLoad.append(std::move(then));
    // The first caller starts the read; later ones only join the list.
    if (m_loading)
        return;
    m_loading = true;
    const QString indexPath = pathOf(QLatin1String(kIndexFile));
    auto future = QtConcurrent::run(m_io.get(), [indexPath] {
        QFile file(indexPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    });
    auto *watcher = new QFutureWatcher<QByteArray>(this);
    connect(watcher, &QFutureWatcher<QByteArray>::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (!m_loaded)
            readIndex(watcher->result());
        // The callbacks run from a local list in order of arrival, and clear() makes sure the
        // moved-from member is empty.
        const auto waiting = std::move(m_afterLoad);
        m_afterLoad.clear();
        for (const auto &then : waiting)
            then();
    });
    watcher->setFuture(future);
}

QString AppImageCache::cachedFile(const QString &url) const
{
    const auto it = m_entries.constFind(url);
    if (it == m_entries.constEnd())
        return {};
    // A copy exactly 14 days old still counts as fresh by default; one millisecond more and it
    // does not. The stale entry stays in the index, so it can still be served when a new download
    // fails.
    if (now().toMSecsSinceEpoch() - it->fetched > stalePeriod.count())
        return {};
    return pathOf(it->file);
}

void AppImageCache::fetchFile(const QString &url, const QVariantMap &headers, QObject *context,
                              std::function<void(QString)> done)
{
    if (url.isEmpty()) {
        // Queued, as in finish, so that `done` does not run before this call has returned.
        QMetaObject::invokeMethod(context ? context : this, [done] { done({}); }, Qt::QueuedConnection);
        return;
    }
    std::shared_ptr<Pending> pending = m_pending.value(url);
    // Only the caller that creates the record starts work. If ten rows ask for one avatar before
    // it arrives, there are ten waiters and one download, made with the first caller's headers.
    const bool start = !pending;
    if (start) {
        pending = std::make_shared<Pending>();
        m_pending.insert(url, pending);
    }
    // The waiter must be in the record before ensureLoaded runs: with the index loaded and a fresh
    // copy at hand, finish removes the record within that very call.
    pending->waiters.append({QPointer<QObject>(context), std::move(done)});
    if (!start)
        return;
    ensureLoaded([this, url, headers] {
        const QString fresh = cachedFile(url);
        if (!fresh.isEmpty()) {
            m_entries[url].used = now().toMSecsSinceEpoch();
            saveIndex();
            finish(url, fresh);
            return;
        }
        // During the retry wait the answer is the stale copy, or "" without one, and the network
        // is left alone.
        if (failedRecently(url)) {
            const auto old = m_entries.constFind(url);
            finish(url, old != m_entries.constEnd() ? pathOf(old->file) : QString());
            return;
        }
        startDownload(url, headers);
    });
}

bool AppImageCache::seed(const QString &url, const QByteArray &bytes)
{
    // The index must be read first, or saveIndex below would overwrite it with a list that lacks
    // the earlier entries.
    loadNow();
    const QString fileName = fileNameFor(url);
    if (!qv::writePrivateFile(pathOf(fileName), bytes))
        return false;
    const qint64 t = now().toMSecsSinceEpoch();
    m_entries.insert(url, Entry{fileName, t, t});
    evict();
    saveIndex();
    return true;
}

namespace {

int defaultPort(const QUrl &url)
{
    return url.scheme() == QLatin1String("https") ? 443 : 80;
}

// Ports are compared with the scheme's default filled in, so https with an explicit port 443
// equals https without a port.
bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

// Allows six requests in all: the first one and five redirects.
constexpr int kMaxRedirects = 5;

} // namespace

void AppImageCache::startDownload(const QString &url, const QVariantMap &headers)
{
    // Offline answers come from an old copy or "", queued so they arrive after this call like a
    // real reply. No failure is noted, so they start no retry wait.
    if (m_offline) {
        const auto old = m_entries.constFind(url);
        QMetaObject::invokeMethod(this, [this, url, file = old != m_entries.constEnd() ? pathOf(old->file) : QString()] {
            finish(url, file);
        }, Qt::QueuedConnection);
        return;
    }
    requestHop(url, QUrl(url), headers, kMaxRedirects);
}

// Redirects are followed by hand: the request headers (the IM token among
// them) go only to the origin they were given for; a hop to another host is
// asked without them, and never from https down to http.
void AppImageCache::requestHop(const QString &url, const QUrl &target, const QVariantMap &headers, int redirectsLeft)
{
    QNetworkRequest request{target};
    // The comparison is with the URL first asked for, not with the previous hop.
    if (sameOrigin(target, QUrl(url))) {
        for (auto it = headers.begin(); it != headers.end(); ++it)
            request.setRawHeader(it.key().toUtf8(), it.value().toString().toUtf8());
    }
    // Makes Qt finish the reply at the redirect itself, so the checks below decide about the next
    // hop.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, target, headers, redirectsLeft] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QVariant location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
        if (status >= 300 && status < 400 && location.isValid()) {
            // A relative location is resolved against the hop that sent it, not against the first
            // URL.
            const QUrl next = target.resolved(location.toUrl());
            const bool downgrade = target.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https");
            // A redirect refused here falls through to the failure branch, because its status is
            // still 300 or more.
            if (redirectsLeft > 0 && next.isValid() && !downgrade
                && (next.scheme() == QLatin1String("http") || next.scheme() == QLatin1String("https"))) {
                requestHop(url, next, headers, redirectsLeft - 1);
                return;
            }
        }
        const QByteArray bytes = reply->readAll();
        const bool whole = qv::http::bodyComplete(reply, bytes.size());
        // An empty body is a failure even with status 200, since there is no picture to store.
        if (reply->error() != QNetworkReply::NoError || status >= 300 || bytes.isEmpty() || !whole) {
            qv::log::line(qv::log::ui(), u"[ImageCache] ", QStringLiteral("download failed: HTTP %1 %2")
                                                .arg(status)
                                                .arg(whole || reply->error() != QNetworkReply::NoError
                                                         ? reply->errorString()
                                                         : QStringLiteral("body cut short")));
            // Without any HTTP reply the status attribute is missing and reads as 0, which selects
            // the shorter wait. An error status or a body cut short counts as answered.
            noteFailure(url, status > 0);
            // An old copy is better than none.
            const auto old = m_entries.constFind(url);
            finish(url, old != m_entries.constEnd() ? pathOf(old->file) : QString());
            return;
        }
        stored(url, fileNameFor(url), bytes);
    });
}

// Writes the file on the pool and adds the entry only once that has succeeded, so a failed write
// puts no new row in the index. The download itself worked, so an earlier failure is forgotten at
// once.
void AppImageCache::stored(const QString &url, const QString &fileName, QByteArray bytes)
{
    m_retryAt.remove(url);
    const QString path = pathOf(fileName);
    auto future = QtConcurrent::run(m_io.get(), [path, bytes] { return qv::writePrivateFile(path, bytes); });
    auto *watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, url, fileName, path] {
        watcher->deleteLater();
        if (!watcher->result()) {
            finish(url, {});
            return;
        }
        const qint64 t = now().toMSecsSinceEpoch();
        m_entries.insert(url, Entry{fileName, t, t});
        // Runs after the insert, so the new entry counts towards the limit; its `used` time is the
        // current one, which puts it late in the eviction order.
        evict();
        saveIndex();
        finish(url, path);
    });
    watcher->setFuture(future);
}

// Removes the least recently used entries until the limit holds: with 802 entries and a limit of
// 800, the two with the smallest `used` go, equal times being ordered by URL. It does not write
// the index; both callers do that next.
void AppImageCache::evict()
{
    if (m_entries.size() <= maxObjects)
        return;
    QList<std::pair<qint64, QString>> byUse;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        byUse.append({it->used, it.key()});
    std::sort(byUse.begin(), byUse.end());
    QStringList gone;
    for (qsizetype i = 0; i < byUse.size() && m_entries.size() > maxObjects; ++i) {
        gone << pathOf(m_entries.value(byUse[i].second).file);
        m_entries.remove(byUse[i].second);
    }
    m_io->start([gone] {
        for (const QString &path : gone)
            QFile::remove(path);
    });
}

void AppImageCache::noteFailure(const QString &url, bool answered)
{
    const qint64 t = now().toMSecsSinceEpoch();
    // Failures whose wait is over are dropped, so the map holds only the
    // URLs that failed within the last few minutes.
    for (auto it = m_retryAt.begin(); it != m_retryAt.end();)
        it = it.value() <= t ? m_retryAt.erase(it) : std::next(it);
    // With the default waits, an answered failure blocks the URL for 300000 ms from now and an
    // unreachable server for 30000 ms.
    m_retryAt.insert(url, t + (answered ? failedRetryAfter : unreachableRetryAfter).count());
}

bool AppImageCache::failedRecently(const QString &url) const
{
    const auto it = m_retryAt.constFind(url);
    // The wait is over at the stored time itself, matching the `<=` with which noteFailure drops
    // old rows.
    return it != m_retryAt.cend() && now().toMSecsSinceEpoch() < it.value();
}

void AppImageCache::remove(const QString &url)
{
    // Retry times do not depend on the index, so this need not wait for it to load.
    m_retryAt.remove(url);
    ensureLoaded([this, url] {
        const auto it = m_entries.constFind(url);
        if (it == m_entries.cend())
            return;
        // The path is copied first because erase invalidates the iterator. The deletion is queued
        // behind writes already waiting, so an older write cannot bring the file back.
        const QString path = pathOf(it->file);
        m_entries.erase(it);
        m_io->start([path] { QFile::remove(path); });
        saveIndex();
    });
}

// Writes the whole index each time, from a snapshot taken on the main thread. The pool's single
// thread keeps the order, so the newest snapshot is written last. Times are stored as doubles,
// which hold present-day milliseconds exactly.
void AppImageCache::saveIndex()
{
    QJsonArray rows;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        rows.append(QJsonObject{{QStringLiteral("url"), it.key()},
                                {QStringLiteral("file"), it->file},
                                {QStringLiteral("fetched"), double(it->fetched)},
                                {QStringLiteral("used"), double(it->used)}});
    const QByteArray bytes = QJsonDocument(QJsonObject{{QStringLiteral("entries"), rows}}).toJson(QJsonDocument::Compact);
    const QString path = pathOf(QLatin1String(kIndexFile));
    m_io->start([path, bytes] { qv::writePrivateFile(path, bytes); });
}

void AppImageCache::finish(const QString &url, const QString &file)
{
    // Taking the record out first means that a later request for the URL starts afresh instead of
    // joining one already answered.
    const std::shared_ptr<Pending> pending = m_pending.take(url);
    if (!pending)
        return;
    for (const auto &[context, done] : pending->waiters) {
        if (!context)
            continue;
        // Queued on the context, so Qt drops the call if the context is destroyed before it is
        // delivered.
        QMetaObject::invokeMethod(context.data(), [done = done, file] { done(file); }, Qt::QueuedConnection);
    }
}

void AppImageCache::fetchImage(const QString &url, const QVariantMap &headers, QObject *context,
                               std::function<void(QImage)> done)
{
    QPointer<AppImageCache> guard(this);
    fetchFile(url, headers, context, [guard, context, done](QString file) {
        if (file.isEmpty() || !guard) {
            done({});
            return;
        }
        // Decoding uses the global thread pool, so a large picture does not hold up the cache's
        // file jobs. The watcher belongs to the context and goes with it, and `done` is then not
        // called.
        auto future = QtConcurrent::run([file] { return QImage(file); });
        auto *watcher = new QFutureWatcher<QImage>(context);
        QObject::connect(watcher, &QFutureWatcher<QImage>::finished, context, [watcher, done] {
            watcher->deleteLater();
            done(watcher->result());
        });
        watcher->setFuture(future);
    });
}

// Turns the callback form into an awaitable one. The parameters are taken by value because the
// coroutine outlives the caller's expression, and the shared promise links the callback to the
// suspended frame.
QCoro::Task<QString> AppImageCache::file(QString url, QVariantMap headers)
{
    auto promise = std::make_shared<QFutureInterface<QString>>();
    promise->reportStarted();
    fetchFile(url, headers, this, [promise](QString file) {
        promise->reportResult(file);
        promise->reportFinished();
    });
    const QString file = co_await promise->future();
    co_return file;
}

// Works like file(), with the null image standing for an error.
QCoro::Task<QImage> AppImageCache::image(QString url, QVariantMap headers)
{
    auto promise = std::make_shared<QFutureInterface<QImage>>();
    promise->reportStarted();
    fetchImage(url, headers, this, [promise](QImage image) {
        promise->reportResult(image);
        promise->reportFinished();
    });
    const QImage image = co_await promise->future();
    co_return image;
}

// Waits for pool jobs only. The follow-up of a finished write, which adds the entry in stored,
// still needs the event loop to run.
void AppImageCache::waitForWrites()
{
    m_io->waitForDone();
}
