/*
 * Sends JSON envelopes and multipart file uploads to the IM server as coroutines over Qt's network
 * classes. post() surrounds postOnce() with the token hooks: preRequest runs first, the request
 * uses the token current after it, and a reply with code 1 can lead to one second attempt. The
 * uploads share multipartPost() and run no hooks. A wait may outlast the client, so code that
 * needs members afterwards checks a QPointer first, and each request shares ownership of its
 * network manager.
 */
#include "app/im/rest/rest_client.h"

#include "app/core/net/http_reply.h"
#include "app/im/rest/rest_endpoints.h"
#include "platform/log.h"

#include <QCoroSignal>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace {

using qv::http::finished;
using qv::http::formEncode;
using qv::http::ReplyPtr;
using qv::http::statusOf;

} // namespace

// A hook that refreshes the token through post() with 1021 would otherwise start itself again.
bool RestClient::hooksApplyTo(int processorId)
{
    return processorId != 1009 && processorId != 1017 && processorId != 1021 && processorId != -2;
}

RestClient::RestClient(QObject *parent) : QObject(parent), m_nam(std::make_shared<QNetworkAccessManager>()) {}

RestClient::~RestClient() = default;

QByteArray RestClient::envelopeBody(int processorId, int jobDispatchId, int actionId, const Json &newData,
                                    const std::optional<QString> &token)
{
    Json body = Json::object();
    body["processorId"] = processorId;
    body["jobDispatchId"] = jobDispatchId;
    body["actionId"] = actionId;
    body["doInput"] = true;
    body["device"] = 2;
    // No token is sent as JSON null, which keeps it distinct from an empty token, sent as "".
    body["token"] = token ? Json(qv::json::utf8(*token)) : Json(nullptr);
    // The field is a string either way: the object {"a":1} travels as its text inside the outer
    // JSON, not as a nested object.
    body["newData"] = newData.is_string() ? newData : Json(qv::json::dump(newData));
    return QByteArray::fromStdString(qv::json::dump(body));
}

// Sends at most two requests. The second goes out only for a hooked call whose first reply carried
// code 1 and whose onAuthFailure answered true; its result is final, even if it has code 1 again.
QCoro::Task<RestResponse> RestClient::post(int processorId, int jobDispatchId, int actionId, Json newData,
                                           std::optional<QString> token, int timeoutMs)
{
    const bool hooked = !token && hooksApplyTo(processorId);
    QPointer<RestClient> guard(this);
    if (hooked && preRequest) {
        auto hook = preRequest; // the hook may replace itself while it runs
        co_await hook();
        if (!guard)
            co_return RestResponse::transportError(QStringLiteral("client destroyed"));
    }
    // Read after the hook, so a token renewed by preRequest is already used. The copy records what
    // was really sent, since an overlapping call may change the member before onAuthFailure is
    // told.
    const std::optional<QString> used = token ? token : this->token;
    RestResponse first = co_await postOnce(processorId, jobDispatchId, actionId, newData, used, timeoutMs);
    // Comparing an empty optional with 1 counts as unequal, so transport and HTTP errors, which
    // carry no code, return here without a retry.
    if (!guard || !hooked || first.success || first.code != 1 || !onAuthFailure)
        co_return first;

    // The local copy keeps the function and its captures alive while its coroutine is suspended,
    // even if the member is reassigned.
    auto hook = onAuthFailure;
    const bool retry = co_await hook(used);
    if (!guard || !retry)
        co_return first;
    // The parameter hides the member and is empty in a hooked call, hence this->token, which now
    // holds whatever the hook stored.
    RestResponse second = co_await postOnce(processorId, jobDispatchId, actionId, newData, this->token, timeoutMs);
    co_return second;
}

// One request without hooks or retry. newData is a reference, so the caller has to keep it alive
// until the task ends; post() does so by awaiting the task at once.
QCoro::Task<RestResponse> RestClient::postOnce(int processorId, int jobDispatchId, int actionId,
                                               const Json &newData, std::optional<QString> token, int timeoutMs)
{
    QNetworkRequest request{QUrl(RestEndpoints::restPostUrl())};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=utf-8"));
    request.setRawHeader("Accept", "application/json");
    if (timeoutMs > 0)
        request.setTransferTimeout(timeoutMs);
    const QByteArray body = envelopeBody(processorId, jobDispatchId, actionId, newData, token);

    std::shared_ptr<QNetworkAccessManager> nam = m_nam; // lives as long as this call
    // Declared after nam and so destroyed before it, which matters because a manager owns the
    // replies it creates.
    ReplyPtr reply(nam->post(request, body));
    co_await finished(reply.get());

    const int status = statusOf(reply.get());
    // Status 0 means no HTTP status arrived. A 404 does have one, so it goes on to httpError()
    // although Qt reports it as a network error too.
    if (status == 0)
        co_return RestResponse::transportError(reply->errorString());
    const QByteArray bytes = reply->readAll();
    if (status < 200 || status > 299)
        co_return RestResponse::httpError(status, bytes);
    const std::optional<Json> json = qv::json::parse(bytes);
    if (!json)
        co_return RestResponse::transportError(QStringLiteral("reply is not JSON (HTTP %1)").arg(status));
    // fromReply() looks up keys, so an array or a bare value must be turned away before it.
    if (!json->is_object())
        co_return RestResponse::transportError(QStringLiteral("reply is not a JSON object (HTTP %1)").arg(status));
    co_return RestResponse::fromReply(*json);
}

// Static and with its parameters by value: the coroutine frame owns all it needs, so neither a
// RestClient nor the caller's arguments must outlive the wait. The frame's share of nam also keeps
// a one-off manager alive until the reply is done.
QCoro::Task<RestClient::UploadReply> RestClient::multipartPost(std::shared_ptr<QNetworkAccessManager> nam, QString url,
                                                               Fields fields, QString fileField, QString fileName,
                                                               QByteArray bytes, QString token, Progress onProgress)
{
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto &[name, value] : fields) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=\"" + formEncode(name) + '"');
        part.setBody(value.toUtf8());
        multipart->append(part);
    }
    QHttpPart file;
    file.setRawHeader("Content-Disposition",
                      "form-data; name=\"" + formEncode(fileField) + "\"; filename=\"" + formEncode(fileName) + '"');
    file.setRawHeader("Content-Type", "application/octet-stream");
    file.setBody(bytes);
    multipart->append(file);

    QNetworkRequest request{QUrl(url)};
    if (!token.isEmpty())
        request.setRawHeader("Authorization", token.toUtf8());
    ReplyPtr reply(nam->post(request, multipart));
    // Qt reads the parts while sending, so the multipart must live as long as the reply; as its
    // child it is freed with it.
    multipart->setParent(reply.get());
    if (onProgress) {
        // The counts describe the whole multipart body, so total is somewhat larger than the file.
        // Reports without a known total are dropped.
        QObject::connect(reply.get(), &QNetworkReply::uploadProgress, reply.get(),
                         [onProgress](qint64 sent, qint64 total) {
                             if (total > 0)
                                 onProgress(sent, total);
                         });
    }
    co_await finished(reply.get());

    UploadReply out;
    out.status = statusOf(reply.get());
    // Read for refusals as well, because the uploads log the server's text.
    out.body = reply->readAll();
    if (out.status == 0)
        out.error = reply->errorString();
    co_return out;
}

// On success the answer is the given fileName, not anything read from the reply. The token is
// taken before the wait and no member is used after it, so no guard is needed.
QCoro::Task<std::optional<QString>> RestClient::uploadImage(QByteArray bytes, QString fileName, Progress onProgress,
                                                            QString userUid)
{
    if (onProgress)
        onProgress(0, bytes.size());
    // Arguments built before the co_await: g++ 12 cannot keep braced temporaries there.
    const QString url = RestEndpoints::msgImageUploadUrl();
    const Fields fields{{QStringLiteral("user_uid"), userUid}, {QStringLiteral("file_name"), fileName}};
    const QString field = QStringLiteral("image1");
    const UploadReply reply =
        co_await multipartPost(m_nam, url, fields, field, fileName, bytes, token.value_or(QString()), onProgress);
    if (reply.accepted())
        co_return fileName;
    if (reply.status != 0)
        qv::log::line(qv::log::im(), u"", QStringLiteral("uploadImage failed status=%1 body=%2")
                               .arg(reply.status).arg(QString::fromUtf8(reply.body)));
    co_return std::nullopt;
}

QCoro::Task<bool> RestClient::uploadAvatar(QByteArray bytes, QString fileName, QString userUid)
{
    // A manager for this upload alone, released when the last holder lets go.
    auto oneOff = std::make_shared<QNetworkAccessManager>();
    const QString url = RestEndpoints::avatarUploadUrl();
    const Fields fields{{QStringLiteral("user_uid"), userUid}, {QStringLiteral("file_name"), fileName}};
    const QString field = QStringLiteral("image1");
    const UploadReply reply =
        co_await multipartPost(oneOff, url, fields, field, fileName, bytes, token.value_or(QString()), Progress());
    if (reply.accepted())
        co_return true;
    if (reply.status != 0)
        qv::log::line(qv::log::im(), u"", QStringLiteral("uploadAvatar failed status=%1 body=%2")
                               .arg(reply.status).arg(QString::fromUtf8(reply.body)));
    co_return false;
}

// Sends the chunks strictly one after another and gives up at the first one not accepted; there is
// no retry or resume.
QCoro::Task<bool> RestClient::uploadBigFile(QByteArray bytes, QString fileMd5, QString fileName, Progress onProgress,
                                            QString userUid)
{
    const qint64 total = bytes.size();
    // Zero bytes make zero chunks, and the loop would then report success without sending
    // anything.
    if (total == 0)
        co_return false;
    const qint64 chunkSize = total > kBigChunkThreshold ? kBigChunkSize : kSmallChunkSize;
    // Rounds up. 2097152 bytes is not above the threshold, so it goes as 9 chunks of 256000, the
    // last holding 49152; one byte more switches to 1048576 and gives 3 chunks, the last holding a
    // single byte.
    const qint64 chunks = (total + chunkSize - 1) / chunkSize;
    if (onProgress)
        onProgress(0, total);

    QPointer<RestClient> guard(this);
    std::shared_ptr<QNetworkAccessManager> nam = m_nam;
    for (qint64 i = 1; i <= chunks; ++i) {
        if (!guard)
            co_return false;
        const qint64 start = (i - 1) * chunkSize;
        const qint64 end = std::min(start + chunkSize, total);
        Progress chunkProgress;
        // Shifts the chunk's own count by its offset and replaces the chunk's total with the
        // file's, so the caller sees one continuous upload.
        if (onProgress)
            chunkProgress = [onProgress, start, total](qint64 sent, qint64) { onProgress(start + sent, total); };
        const Fields fields{{QStringLiteral("name"), fileName},
                            {QStringLiteral("chunks"), QString::number(chunks)},
                            {QStringLiteral("chunk"), QString::number(i)},
                            {QStringLiteral("totalLength"), QString::number(total)},
                            {QStringLiteral("totalFileMd5"), fileMd5},
                            {QStringLiteral("user_uid"), userUid}};
        const QString url = RestEndpoints::bigFileUploadUrl();
        const QString field = QStringLiteral("mFile");
        // Read anew for each chunk, so a token renewed during a long upload applies from the next
        // chunk on.
        const QString currentToken = guard ? token.value_or(QString()) : QString();
        const UploadReply reply = co_await multipartPost(nam, url, fields, field, fileName,
                                                         bytes.mid(start, end - start), currentToken, chunkProgress);
        if (!reply.accepted()) {
            if (reply.status != 0)
                qv::log::line(qv::log::im(), u"", QStringLiteral("uploadBigFile chunk=%1/%2 failed status=%3 body=%4")
                                       .arg(i).arg(chunks).arg(reply.status).arg(QString::fromUtf8(reply.body)));
            co_return false;
        }
        // Sets the progress to the exact chunk boundary; after the last chunk that is (total,
        // total).
        if (onProgress)
            onProgress(end, total);
    }
    co_return true;
}
