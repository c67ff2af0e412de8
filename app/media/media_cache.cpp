/*
 * Fetches chat media over HTTP into files named by a hash of their URL, and hands the same file
 * out again on later requests. ensure() joins a download already under way for its key, or takes
 * the file from disk, or calls download(). Both ways of getting a file, and every failure after
 * the path check, end in settle(), which takes the key out of m_inFlight and wakes the waiting
 * coroutines. clearChatCaches() raises m_generation, which a finishing download compares with the
 * value it started with before it stores its file. The maps and counters have no lock, so they
 * rely on running in one thread.
 */
#include "app/media/media_cache.h"

#include "app/core/l10n/app_strings.h"
#include "app/core/net/http_reply.h"
#include "app/media/media_url_helper.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <coroutine>
#include <vector>

namespace {

const QString kMediaFolder = QStringLiteral("media_cache");
const QString kVoiceFolder = QStringLiteral("voice_cache");
// Stands between the folder name and a random id, as in "media_cache.deleting-" plus the id.
// clearChatCaches() also searches by this mark, so changing it would strand folders left by
// earlier runs.
const QString kAsideMark = QStringLiteral(".deleting-");

void logLine(const QString &text)
{
    qv::log::line(qv::log::media(), u"", text);
}

bool isPlainFolderName(const QString &name)
{
    // "." and ".." would name the media folder itself or its parent, and a separator would reach
    // into another folder, so the kind has to be a single ordinary name such as "videos".
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// The URL without its "skip_length" query parameter, the other parameters kept
// in order and encoded the way MediaUrlHelper encodes them; the text unchanged
// when it has no such parameter.
QString withoutSkipLength(const QString &url)
{
    // Parsed only to test validity. The split below works on the original text, so the parts that
    // are kept are not normalised by QUrl.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return url;
    const qsizetype q = url.indexOf(QLatin1Char('?'));
    if (q < 0)
        return url;
    qsizetype hash = url.indexOf(QLatin1Char('#'), q);
    const QString head = url.left(q);
    const QString fragment = hash < 0 ? QString() : url.mid(hash);
    // The length hash - q - 1 leaves out both the "?" and the "#"; -1 takes everything to the end
    // when there is no fragment.
    const QString query = url.mid(q + 1, hash < 0 ? -1 : hash - q - 1);

    MediaUrlHelper::Query kept;
    bool found = false;
    for (const QString &part : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        const QString key = QUrl::fromPercentEncoding((eq < 0 ? part : part.left(eq)).toUtf8());
        const QString value = eq < 0 ? QString() : QUrl::fromPercentEncoding(part.mid(eq + 1).toUtf8());
        if (key == QLatin1String("skip_length")) {
            found = true;
            continue;
        }
        kept.emplace_back(key, value);
    }
    // Without the parameter the text goes back untouched, because a rebuild could change it:
    // "v=a+b" would become "v=a%2Bb" and hash to another file name.
    if (!found)
        return url;
    const QString rebuilt = MediaUrlHelper::encodeQuery(kept);
    // "/f?a=1&skip_length=0#x" becomes "/f?a=1#x". When skip_length was the only parameter, the
    // "?" goes too.
    return head + (rebuilt.isEmpty() ? QString() : QLatin1Char('?') + rebuilt) + fragment;
}

} // namespace

// One download under way; every ensure() of its key waits on it.
struct MediaCache::Pending
{
    bool done = false;
    MediaFileResult result;
    std::vector<std::coroutine_handle<>> waiters;
};

namespace {

// Named where awaited (g++ 12 destroys a temporary awaiter twice).
struct PendingWait
{
    // Shared ownership keeps the result alive after settle() has dropped the entry from
    // m_inFlight.
    std::shared_ptr<MediaCache::Pending> pending;
    bool await_ready() const noexcept { return pending->done; }
    void await_suspend(std::coroutine_handle<> waiter) { pending->waiters.push_back(waiter); }
    // Returns a copy, since several waiters may read the same result.
    MediaFileResult await_resume() const { return pending->result; }
};

} // namespace

MediaCache &MediaCache::instance()
{
    // The application object owns the cache, so the first call must come after QCoreApplication
    // exists and its name is set; the data folder is derived from that name.
    static MediaCache *cache =
        new MediaCache(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), qApp);
    return *cache;
}

MediaCache::MediaCache(QString root, QObject *parent)
    : QObject(parent)
    , m_root(QDir::cleanPath(std::move(root)))
    , m_network(new QNetworkAccessManager(this))
{
}

MediaCache::~MediaCache() = default;

QString MediaCache::mediaCacheDir() const { return m_root + QLatin1Char('/') + kMediaFolder; }
QString MediaCache::voiceCacheDir() const { return m_root + QLatin1Char('/') + kVoiceFolder; }

QString MediaCache::safeExtension(const QString &ext)
{
    QString out;
    for (const QChar c : ext) {
        // The ranges are spelled out because QChar's own letter test also accepts letters outside
        // ASCII. Case is kept: ".MP4" gives "MP4", and ".tar.gz" gives "targz".
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            out += c;
    }
    return out;
}

QString MediaCache::cacheKey(const QString &url, const QString &ext)
{
    // The digest serves as a file name of fixed length, whatever the URL holds. URLs that differ
    // only in skip_length share one file.
    const QByteArray digest =
        QCryptographicHash::hash(withoutSkipLength(url).toUtf8(), QCryptographicHash::Md5).toHex();
    const QString safe = safeExtension(ext);
    return QString::fromLatin1(digest) + (safe.isEmpty() ? QString() : QLatin1Char('.') + safe);
}

QString MediaCache::cachePath(const QString &url, const QString &ext, const QString &kind) const
{
    if (!isPlainFolderName(kind))
        return {};
    const QString folder = QDir::cleanPath(mediaCacheDir() + QLatin1Char('/') + kind);
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + cacheKey(url, ext));
    // The slash in the prefix matters: without it, a path in "videos2" would pass as lying inside
    // "videos".
    if (!path.startsWith(folder + QLatin1Char('/')))
        return {};
    return path;
}

std::optional<QString> MediaCache::lookup(const QString &url, const QString &ext, const QString &kind) const
{
    const QString path = cachePath(url, ext, kind);
    if (path.isEmpty())
        return std::nullopt;
    const QFileInfo info(path);
    // An empty file counts as missing, so ensure() fetches it again.
    if (info.isFile() && info.size() > 0)
        return path;
    return std::nullopt;
}

// The parameters are taken by value because the coroutine can outlive the caller's strings while
// it is suspended.
QCoro::Task<MediaFileResult> MediaCache::ensure(QString url, QString ext, QString kind, MediaHeaders headers)
{
    const QString target = cachePath(url, ext, kind);
    if (target.isEmpty())
        co_return MediaFileResult{
            {}, AppStrings::f(QStringLiteral("media.downloadFailedFolder"), {{QStringLiteral("kind"), kind}})};

    // The kind is part of the key because the same URL under two kinds is stored as two files.
    const QString key = kind + QLatin1Char('|') + cacheKey(url, ext);
    std::shared_ptr<Pending> pending = m_inFlight.value(key);
    if (!pending) {
        pending = std::make_shared<Pending>();
        // The entry must be in the map before settle() or download() runs, since both may settle
        // at once, the latter when the folder or file cannot be created. Inserted afterwards, a
        // finished entry would stay there and answer every later request with its old result.
        m_inFlight.insert(key, pending);
        if (const auto hit = lookup(url, ext, kind))
            settle(pending, key, MediaFileResult{*hit, {}});
        else
            download(pending, key, url, target, std::move(headers));
    }
    // If the request was settled above, done is already true and the await continues without
    // suspending.
    PendingWait wait{pending};
    MediaFileResult result = co_await wait;
    co_return result;
}

void MediaCache::settle(const std::shared_ptr<Pending> &pending, const QString &key, MediaFileResult result)
{
    // After clearChatCaches() the key may belong to a newer download. Comparing the pointers keeps
    // a late finisher from removing that one.
    if (m_inFlight.value(key) == pending)
        m_inFlight.remove(key);
    // The entry has left the map by now, so a failure is not remembered and the next ensure()
    // tries again.
    pending->done = true;
    pending->result = std::move(result);
    const auto waiters = std::move(pending->waiters);
    pending->waiters.clear();
    // Resumed from the event loop, never inside the network reply's own signal.
    for (const auto waiter : waiters)
        QMetaObject::invokeMethod(this, [waiter]() { waiter.resume(); }, Qt::QueuedConnection);
}

void MediaCache::download(std::shared_ptr<Pending> pending, QString key, QString url, QString target,
                          MediaHeaders headers)
{
    // Remembered now and compared when the reply finishes, to tell whether the caches were cleared
    // in between.
    const quint64 generation = m_generation;
    // Each download its own temporary file: one cancelled by clearing the
    // caches never deletes a newer download of the same URL.
    const QString tmpPath =
        target + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp");
    // Captures by value because the finished handler calls it long after this function has
    // returned. That handler closes the file first, as Windows does not delete an open file.
    auto fail = [this, pending, key, tmpPath](const QString &error) {
        logLine(QStringLiteral("MediaCache download failed: ") + error);
        QFile::remove(tmpPath);
        settle(pending, key, MediaFileResult{{}, error});
    };

    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        fail(QStringLiteral("cannot create folder %1").arg(QFileInfo(target).absolutePath()));
        return;
    }
    auto file = std::make_shared<QFile>(tmpPath);
    // The permissions are passed to open() so that the file is created with them, instead of being
    // narrowed after it exists.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        fail(file->errorString());
        return;
    }

    QNetworkRequest request(QUrl::fromEncoded(url.toUtf8()));
    // Qt's own network cache is bypassed for reading and writing, because the files stored here
    // are the cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // Redirects are followed only within the URL's own origin: the headers
    // (the IM token among them) never reach another host, nor is another
    // host's body stored.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(transferTimeoutMs);
    QNetworkReply *reply = m_network->get(request);
    // Each hop is compared with this first URL, not with the hop before it, so a chain cannot
    // drift away step by step.
    const QUrl origin = request.url();
    connect(reply, &QNetworkReply::redirected, reply, [reply, origin](const QUrl &to) {
        const QUrl next = origin.resolved(to);
        // Default ports are filled in, so an https URL without a port matches one with 443. A
        // change from http to https on the same host is refused, since the scheme differs.
        if (next.scheme() == origin.scheme() && next.host() == origin.host()
            && next.port(origin.scheme() == QLatin1String("https") ? 443 : 80)
                   == origin.port(origin.scheme() == QLatin1String("https") ? 443 : 80))
            emit reply->redirectAllowed();
        else
            reply->abort();
    });

    // Shared by the two handlers below: readyRead records a disk error and finished reports it.
    auto writeError = std::make_shared<QString>();
    auto isOk = [reply]() { return qv::http::statusOf(reply) == 200; };
    connect(reply, &QNetworkReply::readyRead, this, [reply, file, writeError, isOk]() {
        // The body of a redirect or an error page is kept out of the file, and nothing more is
        // written after a failed write.
        if (!isOk() || !writeError->isEmpty())
            return;
        const QByteArray chunk = reply->readAll();
        // The error text is stored before abort(), because abort() leads to the finished handler,
        // which reads it.
        if (file->write(chunk) != chunk.size()) {
            *writeError = file->errorString();
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, file, writeError, isOk, fail, pending, key, target, tmpPath, generation]() {
                reply->deleteLater();
                const int status = qv::http::statusOf(reply);
                // Checked first: the abort after a failed write also sets a reply error, which
                // would otherwise hide the disk error.
                if (!writeError->isEmpty()) {
                    file->close();
                    fail(*writeError);
                    return;
                }
                // A 404 is reported here by its number. Status 0 with a network error, such as a
                // timeout, falls through to the next check, which gives the network's own text; so
                // does a 200 whose connection broke.
                if (status != 200 && (status != 0 || reply->error() == QNetworkReply::NoError)) {
                    file->close();
                    fail(AppStrings::f(QStringLiteral("media.downloadFailedHttp"),
                                       {{QStringLiteral("status"), QString::number(status)}}));
                    return;
                }
                if (reply->error() != QNetworkReply::NoError) {
                    file->close();
                    fail(reply->errorString());
                    return;
                }
                const QByteArray rest = reply->readAll();
                // flush() brings errors of buffered writes to light before the length is taken.
                // The error text is read before close(), which resets it.
                const bool written = file->write(rest) == rest.size() && file->flush();
                const QString fileError = file->errorString();
                const qint64 length = file->size();
                file->close();
                if (!written) {
                    fail(fileError);
                    return;
                }
                if (!qv::http::bodyComplete(reply, length)) {
                    fail(AppStrings::s(QStringLiteral("media.downloadIncomplete")));
                    return;
                }
                // lookup() ignores empty files, so storing one would report success for a file
                // that the cache then treats as absent.
                if (length == 0) {
                    fail(AppStrings::s(QStringLiteral("media.downloadFailedEmpty")));
                    return;
                }
                // If a download started at generation 3 and a clear made it 4, the file is dropped
                // instead of reappearing in the fresh folder. Its waiters still get an error
                // result. No event loop runs between this check and the rename, so a clear on the
                // same thread cannot come in between.
                if (generation != m_generation) {
                    fail(QStringLiteral("media cache cleared during the download"));
                    return;
                }
                // QFile::rename does not overwrite, so an existing target, such as an empty file
                // that lookup() rejected, has to go first.
                QFile::remove(target);
                if (!QFile::rename(tmpPath, target)) {
                    fail(QStringLiteral("cannot move the download to %1").arg(target));
                    return;
                }
                settle(pending, key, MediaFileResult{target, {}});
            });
}

QFuture<void> MediaCache::clearChatCaches()
{
    // Replies under way are not aborted. Their handlers hold their own Pending, while a new
    // request for the same URL finds no entry and starts afresh.
    m_inFlight.clear();
    ++m_generation;

    // Move both folders aside at once so that a download started right after
    // this call gets fresh folders, then delete them off the main thread.
    struct Doomed
    {
        QString folder;
        QString path;
    };
    QList<Doomed> doomed;
    QDir rootDir(m_root);
    for (const QString &folder : {kMediaFolder, kVoiceFolder}) {
        const QString path = m_root + QLatin1Char('/') + folder;
        // Folders left aside by an earlier run that ended before deleting them.
        for (const QString &left : rootDir.entryList({folder + kAsideMark + QLatin1Char('*')}, QDir::Dirs))
            doomed.append({folder, m_root + QLatin1Char('/') + left});
        if (!QFileInfo(path).isDir())
            continue;
        // Renamed only after the leftovers were listed; otherwise the new name would match the
        // pattern too and be queued twice.
        const QString aside = path + kAsideMark + QUuid::createUuid().toString(QUuid::WithoutBraces);
        // If the rename fails, the folder is deleted under its own name.
        if (QDir().rename(path, aside))
            doomed.append({folder, aside});
        else
            doomed.append({folder, path});
    }
    // The task works on a copy of the list and touches no member, so the cache's state stays on
    // its own thread. Log lines are posted back through qApp. A failed deletion is logged and the
    // loop goes on, so the future finishes in that case too.
    return QtConcurrent::run([doomed]() {
        for (const Doomed &d : doomed) {
            if (QDir(d.path).removeRecursively())
                continue;
            const QString text = QStringLiteral("MediaCache clear %1 failed: could not delete %2").arg(d.folder, d.path);
            QMetaObject::invokeMethod(qApp, [text]() { logLine(text); }, Qt::QueuedConnection);
        }
    });
}
