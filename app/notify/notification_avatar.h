#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

// Finds a local picture of the avatar to show on a notification: the sender's
// avatar for a group message, the peer's for a one-to-one message. The image
// cache is asked first without downloading; then each candidate URL is
// downloaded into it, giving up on one after `downloadTimeout`. Keep the object
// alive until a resolve() it started has ended.
class NotificationAvatar
{
public:
    struct Sources {
        // The user avatar download URL of `uid` with an optional cache-bust value.
        std::function<QString(const QString &uid, const QString &cacheBust)> avatarUrl;
        // The image cache's file for `url` without downloading ("" when not cached).
        std::function<QString(const QString &url)> cachedFile;
        // Downloads `url` into the image cache; gives the file, or "" on error.
        std::function<QCoro::Task<QString>(QString url, QVariantMap headers)> download;
    };

    explicit NotificationAvatar(Sources sources);

    // The avatar picture of a message notification (cache-bust value, headers,
    // group or not, peer, sender; "" when none), over the user avatar URLs and
    // the image cache that `cachedFile` and `download` reach: the window's
    // shared image cache, which waits after a failed download, so a peer
    // without an avatar costs one request, not one per notification.
    using Icon = std::function<QCoro::Task<QString>(QString cacheBust, QVariantMap headers, bool isGroup,
                                                    QString peerId, QString senderId)>;
    static Icon iconFromImageCache(std::function<QString(const QString &url)> cachedFile,
                                   std::function<QCoro::Task<QString>(QString url, QVariantMap headers)> download);

    // The avatar URL of the notification, "" when the id it needs is empty.
    QString downloadUrl(bool isGroup, const QString &peerId, const QString &senderId,
                        const QString &cacheBust = {}) const;
    // The URL with the cache-bust value, then without it (when there is one); no
    // duplicates, no empty URLs.
    QStringList candidateUrls(const QString &cacheBust, bool isGroup, const QString &peerId,
                              const QString &senderId) const;

    // A local file of the avatar, or "" (none). `headers` carries
    // "Authorization" with the signed-in user's IM token when there is one.
    QCoro::Task<QString> resolve(QString cacheBust, QVariantMap headers, bool isGroup, QString peerId,
                                 QString senderId);
    // A cached file of `url`, else a download of it (bounded by downloadTimeout).
    QCoro::Task<QString> localFile(QVariantMap headers, QString url);

    std::chrono::milliseconds downloadTimeout{900};

private:
    QString existingCachedFile(const QString &url) const;

    Sources m_sources;
};
