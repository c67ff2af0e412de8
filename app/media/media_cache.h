#pragma once

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

// A local file obtained for a media URL, or the reason there is none.
struct MediaFileResult
{
    QString path;
    QString error;
    bool ok() const { return error.isEmpty() && !path.isEmpty(); }
};

using MediaHeaders = QList<std::pair<QByteArray, QByteArray>>;

// The download-once store of chat media: turns a file-servlet URL into a local
// file at <root>/media_cache/<kind>/<md5 of the URL>[.<ext>], fetched at most
// once per installation. Simultaneous requests for the same kind and key share
// one download. There is no index, size limit or eviction; a file counts when
// it exists and is not empty.
//
// Downloads go to "<target>.<random>.tmp" and are renamed into place when
// complete (the whole announced length), so no partial file ever carries the
// target name. A download that stalls for transferTimeoutMs fails (the next
// request starts a new one).
// Redirects are followed only within the URL's origin. Cache files are mode 0600.
// An extension from a message is reduced to ASCII letters and digits, and every
// path is checked to stay inside its kind's folder.
//
// Main thread only.
class MediaCache : public QObject
{
    Q_OBJECT
public:
    // The process-wide cache under the application's data folder.
    static MediaCache &instance();

    // A cache whose folders ("media_cache", "voice_cache") live under `root`.
    explicit MediaCache(QString root, QObject *parent = nullptr);
    ~MediaCache() override;
    Q_DISABLE_COPY(MediaCache)

    const QString &root() const { return m_root; }
    QString mediaCacheDir() const;
    QString voiceCacheDir() const;

    // The cached file for `url`, downloading it first when needed. `ext` with
    // or without its leading dot, empty for none; `kind` is the folder name
    // ("videos", "files", "moment_videos", "gifts"). A failed download gives
    // the error "media.downloadFailedHttp" with the status or the network/file error.
    QCoro::Task<MediaFileResult> ensure(QString url, QString ext, QString kind, MediaHeaders headers = {});

    // The cached file when it exists and is not empty.
    std::optional<QString> lookup(const QString &url, const QString &ext, const QString &kind) const;

    // Forgets the downloads under way (they finish without storing anything)
    // and deletes the "media_cache" and "voice_cache" folders. The folders are
    // moved aside at once and removed in the background; the future ends when
    // they are gone. Called when the user clears all local chat history and at
    // sign-out.
    QFuture<void> clearChatCaches();

    // MD5 of the URL (without its "skip_length" parameter) as 32 lower-case hex
    // digits, then "." + the safe extension when there is one.
    static QString cacheKey(const QString &url, const QString &ext);
    // ASCII letters and digits of `ext` (a leading "." dropped); empty when none.
    static QString safeExtension(const QString &ext);

    // Where the cached file of `url` would be; empty when `kind` is not a plain
    // folder name or the path would leave the kind's folder.
    QString cachePath(const QString &url, const QString &ext, const QString &kind) const;

    // A download that receives nothing for this long fails.
    int transferTimeoutMs = 60'000;
    // Downloads go through `network` from now on (tests; the caller keeps it).
    void setNetwork(QNetworkAccessManager *network) { m_network = network; }

    // Number of downloads under way (tests).
    int inFlightCount() const { return int(m_inFlight.size()); }

    struct Pending;

private:
    void download(std::shared_ptr<Pending> pending, QString key, QString url, QString target,
                  MediaHeaders headers);
    void settle(const std::shared_ptr<Pending> &pending, const QString &key, MediaFileResult result);

    QString m_root;
    QNetworkAccessManager *m_network = nullptr;
    QHash<QString, std::shared_ptr<Pending>> m_inFlight;
    quint64 m_generation = 0;
};
