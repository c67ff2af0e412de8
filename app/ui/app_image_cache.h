#pragma once

// The image cache shared by every image widget (avatars, notification icons,
// chat pictures): an image is downloaded once and kept as a file (mode 0600)
// in the cache folder under "quorvexDesktopImageCache", with an index of our
// own (URL, file, fetched, last used). At most 800 images are kept (the least
// recently used go first); an image fetched more than 14 days ago is fetched
// again (its old copy is served when that fails). A URL whose download failed
// is not asked again for a while (failedRetryAfter when the server answered
// with an error, unreachableRetryAfter when it could not be reached): a
// person without an avatar costs one request, not one per row that shows it.
// A body shorter than the length its reply announced is a failed download.
//
// One cache per folder: the windows of the process share manager(), so two
// windows never write one index. Files and the index are read and written off
// the UI thread; images are decoded off it.
//
// Main thread.

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QThreadPool;
class QUrl;

class AppImageCache : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kKey = "quorvexDesktopImageCache";

    // The process's cache in the platform cache folder.
    static AppImageCache &manager();

    explicit AppImageCache(QString folder, QObject *parent = nullptr);
    ~AppImageCache() override;
    Q_DISABLE_COPY(AppImageCache)

    const QString &folder() const { return m_folder; }

    int maxObjects = 800;
    std::chrono::milliseconds stalePeriod = std::chrono::hours(24 * 14);
    std::chrono::milliseconds failedRetryAfter = std::chrono::minutes(5);
    std::chrono::milliseconds unreachableRetryAfter = std::chrono::seconds(30);
    // The clock (tests move it).
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };

    // The file of a fresh cached copy of `url`, "" when there is none. Never
    // downloads. Empty until the index has been read (see ready()).
    QString cachedFile(const QString &url) const;

    // A cached copy, else a download (one download per URL at a time; every
    // caller gets its result). "" on error. `headers`: request headers, e.g.
    // "Authorization" with the IM token.
    QCoro::Task<QString> file(QString url, QVariantMap headers = {});
    // The decoded image of file(), decoded off the UI thread; null on error.
    QCoro::Task<QImage> image(QString url, QVariantMap headers = {});

    // Callback forms of the above; `done` does not run once `context` is gone.
    void fetchFile(const QString &url, const QVariantMap &headers, QObject *context,
                   std::function<void(QString)> done);
    void fetchImage(const QString &url, const QVariantMap &headers, QObject *context,
                    std::function<void(QImage)> done);

    // Forgets the cached picture of `url` and deletes its file (a changed
    // avatar), and a failure of it; the next request downloads it again.
    void remove(const QString &url);

    // Tools and tests: puts `bytes` in the cache as the picture of `url`, at
    // once (writes on the calling thread).
    bool seed(const QString &url, const QByteArray &bytes);
    // Tools and tests: downloads fail at once (no network at all).
    void setOffline(bool offline) { m_offline = offline; }
    // Tests: downloads go through `network` from now on (the caller keeps it).
    void setNetwork(QNetworkAccessManager *network) { m_network = network; }

    // Images in the index.
    int count() const { return int(m_entries.size()); }
    // Whether the index has been read.
    bool isReady() const { return m_loaded; }
    // Reads the index now (tests; the cache otherwise reads it on first use).
    void loadNow();
    // Waits for pending index and file writes (tests).
    void waitForWrites();

private:
    struct Entry
    {
        QString file; // name inside the folder
        qint64 fetched = 0; // ms since the epoch
        qint64 used = 0;
    };
    struct Pending
    {
        QList<std::pair<QPointer<QObject>, std::function<void(QString)>>> waiters;
    };

    void ensureLoaded(std::function<void()> then);
    void readIndex(const QByteArray &bytes);
    void startDownload(const QString &url, const QVariantMap &headers);
    void requestHop(const QString &url, const QUrl &target, const QVariantMap &headers, int redirectsLeft);
    void finish(const QString &url, const QString &file);
    // Notes a failed download of `url`; `answered`: the server answered (with
    // an error status or nothing), rather than could not be reached.
    void noteFailure(const QString &url, bool answered);
    bool failedRecently(const QString &url) const;
    void stored(const QString &url, const QString &fileName, QByteArray bytes);
    void evict();
    void saveIndex();
    QString pathOf(const QString &fileName) const;
    static QString fileNameFor(const QString &url);

    QString m_folder;
    QNetworkAccessManager *m_network;
    std::unique_ptr<QThreadPool> m_io; // one thread: writes stay in order
    QHash<QString, Entry> m_entries;
    QHash<QString, std::shared_ptr<Pending>> m_pending;
    QHash<QString, qint64> m_retryAt; // URL of a failed download -> ms since the epoch it may be asked again
    QList<std::function<void()>> m_afterLoad;
    bool m_loaded = false;
    bool m_loading = false;
    bool m_offline = false;
};
