/*
 * Assembles servlet URLs from a configured base, a servlet name and a list of parameters. Each
 * builder picks a root made by servletRoot and passes it with its parameters to withQuery, which
 * joins them through encodeQuery. Apart from reading the configured base, nothing here keeps
 * state. MediaCache names its files by a hash of the URL text, so a change of parameter order,
 * spelling or encoding here would make files already stored under the old text count as missing.
 */
#include "app/media/media_url_helper.h"

#include "platform/app_config.h"
#include "platform/secure_origin.h"

#include <QUrl>

namespace {

QString withQuery(const QString &root, const MediaUrlHelper::Query &query)
{
    // Adds the "?" unconditionally, so the root must not carry a query of its own.
    return root + QLatin1Char('?') + MediaUrlHelper::encodeQuery(query);
}

} // namespace

QString MediaUrlHelper::encodeComponent(const QString &value)
{
    // The value is encoded as UTF-8 first, so "é" becomes "%C3%A9". The result is pure ASCII,
    // which makes fromLatin1 lossless.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString MediaUrlHelper::encodeQuery(const Query &query)
{
    QString out;
    for (const auto &[key, value] : query) {
        // Each pair adds at least its "=", so out is non-empty from the second pair on and the "&"
        // falls only between pairs. An empty value keeps its key: a=1 and an empty b give
        // "a=1&b=".
        if (!out.isEmpty())
            out += QLatin1Char('&');
        out += encodeComponent(key) + QLatin1Char('=') + encodeComponent(value);
    }
    return out;
}

QString MediaUrlHelper::servletRoot(const QString &servlet)
{
    QString base = qv::secureServiceBase(QStringLiteral("web.base"));
    // All trailing slashes are removed, so a base ending in "/app", "/app/" or "/app//" leads to
    // the same URL and thus to the same cache key.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QLatin1Char('/') + servlet;
}

QString MediaUrlHelper::avatarDownloadRoot() { return servletRoot(QStringLiteral("UserAvatarDownloader")); }
QString MediaUrlHelper::binaryDownloadRoot() { return servletRoot(QStringLiteral("BinaryDownloader")); }
QString MediaUrlHelper::shortVideoDownloadRoot() { return servletRoot(QStringLiteral("ShortVideoDownloader")); }
QString MediaUrlHelper::shortVideoThumbDownloadRoot()
{
    return servletRoot(QStringLiteral("ShortVideoThumbDownloader"));
}
QString MediaUrlHelper::bigFileDownloadRoot() { return servletRoot(QStringLiteral("BigFileDownloader")); }

QString MediaUrlHelper::avatarUrl(const QString &uid, const std::optional<QString> &cacheBust)
{
    // The parameter names and action values are sent exactly as spelled here.
    Query q{{QStringLiteral("action"), QStringLiteral("ad")},
            {QStringLiteral("user_uid"), uid},
            {QStringLiteral("enforceDawnload"), QStringLiteral("1")}};
    // A new value makes a different URL, so whatever stores pictures by URL sees a new one. An
    // empty value is treated like none, which avoids a bare "v=".
    if (cacheBust && !cacheBust->isEmpty())
        q.emplace_back(QStringLiteral("v"), *cacheBust);
    return withQuery(avatarDownloadRoot(), q);
}

QString MediaUrlHelper::groupAvatarUrl(const QString &groupId, const QString &uid)
{
    // The file name is derived from the group id: group "42" asks for "42.jpg".
    return withQuery(binaryDownloadRoot(), {{QStringLiteral("action"), QStringLiteral("gavartar_d")},
                                            {QStringLiteral("user_uid"), uid},
                                            {QStringLiteral("file_name"), groupId + QStringLiteral(".jpg")}});
}

QString MediaUrlHelper::imageDownloadUrl(const QString &fileName, const QString &uid, bool thumbnail)
{
    // The prefix is added once: "a.jpg" becomes "th_a.jpg", and "th_a.jpg" stays as it is. With
    // thumbnail false the name passes through unchanged, even if it already has the prefix.
    const QString name = thumbnail && !fileName.startsWith(QLatin1String("th_")) ? QStringLiteral("th_") + fileName
                                                                                  : fileName;
    return withQuery(binaryDownloadRoot(), {{QStringLiteral("action"), QStringLiteral("image_d")},
                                            {QStringLiteral("user_uid"), uid},
                                            {QStringLiteral("file_name"), name},
                                            {QStringLiteral("need_dump"), QStringLiteral("0")}});
}

QString MediaUrlHelper::voiceDownloadUrl(const QString &fileName, const QString &uid)
{
    return withQuery(binaryDownloadRoot(), {{QStringLiteral("action"), QStringLiteral("voice_d")},
                                            {QStringLiteral("user_uid"), uid},
                                            {QStringLiteral("file_name"), fileName},
                                            {QStringLiteral("need_dump"), QStringLiteral("0")}});
}

QString MediaUrlHelper::locationPreviewUrl(const QString &fileName, const QString &uid)
{
    return withQuery(binaryDownloadRoot(), {{QStringLiteral("action"), QStringLiteral("location_d")},
                                            {QStringLiteral("user_uid"), uid},
                                            {QStringLiteral("file_name"), fileName}});
}

QString MediaUrlHelper::shortVideoDownloadUrl(const QString &fileMd5, const QString &fileName, const QString &uid)
{
    return withQuery(shortVideoDownloadRoot(), {{QStringLiteral("user_uid"), uid},
                                                {QStringLiteral("file_name"), fileName},
                                                {QStringLiteral("file_md5"), fileMd5}});
}

QString MediaUrlHelper::shortVideoThumbDownloadUrl(const QString &uid, const QString &videoFileMd5,
                                                   const QString &videoFileName)
{
    // The picture's name is derived from the video's name, while the MD5 sent is that of the
    // video, not of the picture.
    return withQuery(shortVideoThumbDownloadRoot(),
                     {{QStringLiteral("user_uid"), uid},
                      {QStringLiteral("thumb_image_file_name"), shortVideoThumbFileName(videoFileName)},
                      {QStringLiteral("video_file_md5"), videoFileMd5}});
}

QString MediaUrlHelper::bigFileDownloadUrl(const QString &fileMd5, const QString &uid)
{
    // MediaCache::cacheKey leaves skip_length out before hashing, so the stored file's name
    // depends on the remaining parameters, user_uid among them.
    return withQuery(bigFileDownloadRoot(), {{QStringLiteral("user_uid"), uid},
                                             {QStringLiteral("file_md5"), fileMd5},
                                             {QStringLiteral("skip_length"), QStringLiteral("0")}});
}

QString MediaUrlHelper::shortVideoThumbFileName(const QString &videoFileName)
{
    // Only the last dot counts, so "a.b.mp4" gives "a.b.jpg". A dot at index 0 is not taken as the
    // start of an extension, because cutting there would leave an empty stem.
    const qsizetype dot = videoFileName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? videoFileName.left(dot) : videoFileName;
    return stem + QStringLiteral(".jpg");
}
