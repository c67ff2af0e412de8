#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

// Download URLs of the IM server's file servlets. Every builder puts its query
// parameters in the server's fixed order, and every value goes through one
// encoding: RFC 3986 percent encoding of everything but the unreserved
// characters (A-Z a-z 0-9 - . _ ~), so a space is "%20" and "+" is "%2B".
//
// `uid` is always the signed-in user who asks, not the sender of a message.
class MediaUrlHelper
{
public:
    using Query = std::vector<std::pair<QString, QString>>;

    // Servlet roots: the configured web base ("web.base", which ends in the
    // "/lumivorchat-pro" path) followed by "/" and the servlet name.
    static QString servletRoot(const QString &servlet);
    static QString avatarDownloadRoot();
    static QString binaryDownloadRoot();
    static QString shortVideoDownloadRoot();
    static QString shortVideoThumbDownloadRoot();
    static QString bigFileDownloadRoot();

    static QString avatarUrl(const QString &uid, const std::optional<QString> &cacheBust = std::nullopt);
    static QString groupAvatarUrl(const QString &groupId, const QString &uid);
    static QString imageDownloadUrl(const QString &fileName, const QString &uid, bool thumbnail = false);
    static QString voiceDownloadUrl(const QString &fileName, const QString &uid);
    static QString locationPreviewUrl(const QString &fileName, const QString &uid);
    static QString shortVideoDownloadUrl(const QString &fileMd5, const QString &fileName, const QString &uid);
    static QString shortVideoThumbDownloadUrl(const QString &uid, const QString &videoFileMd5,
                                              const QString &videoFileName);
    static QString bigFileDownloadUrl(const QString &fileMd5, const QString &uid);

    // "clip.mp4" -> "clip.jpg", ".mp4" -> ".mp4.jpg", "clip" -> "clip.jpg".
    static QString shortVideoThumbFileName(const QString &videoFileName);

    // The one query encoding (see above) of a single value, and of a whole
    // query in the given order ("a=1&b=2").
    static QString encodeComponent(const QString &value);
    static QString encodeQuery(const Query &query);

    MediaUrlHelper() = delete;
};
