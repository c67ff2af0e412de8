// The uploads of MomentsApi: pictures recompressed off the UI thread, videos
// as they are, each as one multipart POST with the bare token.
#include "app/social/moments/moments_api.h"

#include "app/core/net/http_reply.h"
#include "app/im/rest/rest_endpoints.h"
#include "platform/sent_copies.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroSignal>

#include <memory>

namespace {

// A file's bytes, or the reason it could not be read.
struct ReadFile
{
    // Complete only while `error` is empty: a read that fails midway leaves here what it got so
    // far.
    QByteArray bytes;
    QString error;
};

// `ownCopy`: a copy this client staged beside those of the files the user
// sends (a video's poster), read only while it is still the user's own.
ReadFile readWhole(const QString &path, bool ownCopy = false)
{
    QFile f(path);
    if (ownCopy ? !qv::openLocalFile(f, path) : !f.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("%1: %2").arg(path, f.errorString().isEmpty() ? QStringLiteral("gone") : f.errorString())};
    ReadFile out;
    out.bytes = f.readAll();
    // readAll() has no failure result of its own, it returns what it could get. The device's error
    // tells a cut-off read from a complete one; an empty file passes as read.
    if (f.error() != QFileDevice::NoError)
        out.error = QStringLiteral("%1: %2").arg(path, f.errorString());
    return out;
}

// What a picture upload prepares off the UI thread.
struct Prepared
{
    // Three outcomes: `jpeg` is set; `readError` is set because the file could not be read; or
    // neither, when the bytes were read but could not be decoded or encoded.
    std::optional<QByteArray> jpeg;
    QString readError;
};

using qv::http::formEncode;

struct FilePart
{
    QString field;
    QString fileName;
    QByteArray contentType;
    QByteArray bytes;
};

using UploadOutcome = qv::http::Exchange;

// Sends the text fields, then the files, as one POST and waits for the reply. The arguments come
// by value because the coroutine must own them across the wait; a reference to a caller's
// temporary could dangle.
QCoro::Task<UploadOutcome> postMultipart(QString url, QList<std::pair<QString, QString>> fields, QList<FilePart> files,
                                         QString token)
{
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto &[name, value] : fields) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=\"" + formEncode(name) + '"');
        part.setBody(value.toUtf8());
        multipart->append(part);
    }
    for (const FilePart &file : files) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=\"" + formEncode(file.field) + "\"; filename=\""
                                                     + formEncode(file.fileName) + '"');
        part.setRawHeader("Content-Type", file.contentType);
        part.setBody(file.bytes);
        multipart->append(part);
    }
    // Both go with deleteLater(): the reply's finished() resumes this coroutine.
    const auto later = [](QObject *o) {
        if (o)
            o->deleteLater();
    };
    // Locals are released in reverse order, so the reply is let go before the manager that made
    // it.
    std::unique_ptr<QNetworkAccessManager, decltype(later)> nam(new QNetworkAccessManager, later);
    // No Content-Type is set here: post() with a QHttpMultiPart adds the multipart one with its
    // boundary.
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Authorization", token.toUtf8());
    qv::http::ReplyPtr reply(nam->post(request, multipart));
    // post() does not take ownership of the multipart, which must live as long as the request
    // reads from it. As the reply's child it is deleted with the reply.
    multipart->setParent(reply.get());
    co_return co_await qv::http::exchange(reply.get());
}

// Status 200-299 is success; any other is the reply's "error" text when the
// body is a JSON object that has one, else the status text.
MomentsResult<MomentsDone> outcomeOf(const UploadOutcome &out)
{
    // Status 0 is the case with no HTTP status to judge. It is tested first, or it would fall
    // through to the service refusal at the end and lose its Kind::Other.
    if (out.status == 0)
        return MomentsError::other(out.error);
    if (out.status >= 200 && out.status <= 299)
        return MomentsDone{};
    if (const std::optional<Json> body = qv::json::parse(out.body); body && body->is_object()) {
        // A body of {"error": null}, a JSON array or an HTML page does not count as the service's
        // own text and ends at the status text below.
        if (const auto it = body->find("error"); it != body->end() && !it->is_null())
            return MomentsError::service(MomentJson::text(*body, "error"));
    }
    return MomentsError::service(MomentsApi::uploadFailedText(out.status));
}

} // namespace

// Turns picture bytes into JPEG bytes. Small pictures are encoded again too, so the image/jpeg
// type sent with the part holds whatever the source format was. Both a failed decode and a failed
// encode give nullopt.
std::optional<QByteArray> MomentsApi::recompress(const QByteArray &bytes)
{
    QImage image;
    if (!image.loadFromData(bytes) || image.isNull())
        return std::nullopt;
    const int w = image.width();
    const int h = image.height();
    // For example, 4000x3000 becomes 2160 wide and 3000 * 2160 / 4000 = 1620 high. qint64 keeps
    // the product from overflowing, and qMax keeps a thin picture at one pixel: 10000x2 would
    // otherwise get height 0. Pictures within the limit keep their size.
    if (w > kMaxSide || h > kMaxSide) {
        // The longer side becomes 2160 (a square by its width), the ratio kept.
        const QSize target = w >= h ? QSize(kMaxSide, qMax(1, int(qint64(h) * kMaxSide / w)))
                                    : QSize(qMax(1, int(qint64(w) * kMaxSide / h)), kMaxSide);
        // The target already carries the ratio, so scaling must hit it exactly.
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // JPEG has no alpha channel.
    if (image.hasAlphaChannel())
        image = image.convertToFormat(QImage::Format_RGB32);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kJpegQuality);
    writer.setOptimizedWrite(false);
    writer.setProgressiveScanWrite(false);
    if (!writer.write(image))
        return std::nullopt;
    return jpeg;
}

MomentsApi::Task<MomentsDone> MomentsApi::uploadPicture(QString servlet, std::optional<QString> postId, QString path)
{
    // Taken once, before the first wait, so the upload runs under the sign-in it began with.
    const QString token = this->token();
    if (token.isEmpty())
        co_return MomentsError::service(loginRequiredText());
    // Read, decode, resize and encode in a worker: camera pictures are large.
    // Named before the wait: g++ 12 mishandles temporaries inside co_await.
    QFuture<Prepared> work = QtConcurrent::run([path]() {
        // The lambda copies the path and uses no member, so the worker shares no state with this
        // object.
        const ReadFile file = readWhole(path);
        if (!file.error.isEmpty())
            return Prepared{std::nullopt, file.error};
        return Prepared{recompress(file.bytes), QString()};
    });
    const Prepared prepared = co_await work;
    // An unread file has no JPEG either, so this test comes first; otherwise it would be reported
    // as a decode failure.
    if (!prepared.readError.isEmpty())
        co_return MomentsError::other(prepared.readError);
    if (!prepared.jpeg)
        co_return MomentsError::service(decodeFailedText());

    QList<std::pair<QString, QString>> fields;
    // A cover belongs to no post and goes without this field.
    if (postId)
        fields.append({QStringLiteral("post_id"), *postId});
    // The part keeps the source file's own name, though its bytes are JPEG now.
    const QList<FilePart> files{
        {QStringLiteral("file"), QFileInfo(path).fileName(), QByteArrayLiteral("image/jpeg"), *prepared.jpeg}};
    const QString url = RestEndpoints::servletUrl(servlet);
    const UploadOutcome out = co_await postMultipart(url, fields, files, token);
    co_return outcomeOf(out);
}

MomentsApi::Task<MomentsDone> MomentsApi::uploadMedia(QString postId, QString path)
{
    return uploadPicture(QStringLiteral("MomentMediaUploader"), std::move(postId), std::move(path));
}

MomentsApi::Task<MomentsDone> MomentsApi::uploadCover(QString path)
{
    return uploadPicture(QStringLiteral("MomentCoverUploader"), std::nullopt, std::move(path));
}

// Sends video and poster in one POST, both bytes unchanged. Mind the argument order: height is
// second and width last, both qint64, so a swapped pair still compiles.
MomentsApi::Task<MomentsDone> MomentsApi::uploadMomentVideo(qint64 durationMs, qint64 height, QString postId,
                                                            QString thumbPath, QString videoPath, qint64 width)
{
    const QString token = this->token();
    if (token.isEmpty())
        co_return MomentsError::service(loginRequiredText());
    // Only the extension decides, in any case: "CLIP.MOV" is sent as QuickTime, everything else as
    // MP4.
    const bool mov = videoPath.toLower().endsWith(QLatin1String(".mov"));
    struct Both
    {
        ReadFile video;
        ReadFile poster;
    };
    QFuture<Both> work = QtConcurrent::run([videoPath, thumbPath]() {
        Both b;
        b.video = readWhole(videoPath);
        // After a failed video read the poster is not tried; its error stays empty, so the video's
        // is the one reported.
        if (b.video.error.isEmpty())
            b.poster = readWhole(thumbPath, true);
        return b;
    });
    const Both both = co_await work;
    if (!both.video.error.isEmpty())
        co_return MomentsError::other(both.video.error);
    if (!both.poster.error.isEmpty())
        co_return MomentsError::other(both.poster.error);

    const QList<std::pair<QString, QString>> fields{{QStringLiteral("post_id"), postId},
                                                    {QStringLiteral("duration_ms"), QString::number(durationMs)},
                                                    {QStringLiteral("width"), QString::number(width)},
                                                    {QStringLiteral("height"), QString::number(height)}};
    // The names are fixed, so the user's own file name is not sent.
    const QList<FilePart> files{
        {QStringLiteral("file"), mov ? QStringLiteral("moment.mov") : QStringLiteral("moment.mp4"),
         mov ? QByteArrayLiteral("video/quicktime") : QByteArrayLiteral("video/mp4"), both.video.bytes},
        {QStringLiteral("thumb"), QStringLiteral("moment_thumb.jpg"), QByteArrayLiteral("image/jpeg"),
         both.poster.bytes}};
    const QString url = RestEndpoints::servletUrl(QStringLiteral("MomentMediaUploader"));
    const UploadOutcome out = co_await postMultipart(url, fields, files, token);
    co_return outcomeOf(out);
}
