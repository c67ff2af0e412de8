#pragma once

#include "app/core/json/json.h"
#include "app/im/rest/rest_response.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;

// The IM server's application API: the `rest_post` JSON envelope addressed by
// (processor, job, action), and the multipart uploads of chat images, avatars
// and chunked big files. One persistent HTTP client per RestClient.
//
// Main thread only. Calls may overlap; nothing is queued. A call still running
// when the client is destroyed finishes with an error.
class RestClient : public QObject
{
    Q_OBJECT
public:
    // Processors whose calls never run the token hooks: IM sign-in (1009,
    // 1017), token refresh (1021) and sign-out (-2).
    static bool hooksApplyTo(int processorId);

    // Chunk sizes of uploadBigFile(): files larger than kBigChunkThreshold go
    // in chunks of kBigChunkSize, smaller ones in chunks of kSmallChunkSize.
    static constexpr qint64 kBigChunkThreshold = 2097152;
    static constexpr qint64 kBigChunkSize = 1048576;
    static constexpr qint64 kSmallChunkSize = 256000;

    // (bytes sent so far, total bytes); called on the event loop.
    using Progress = std::function<void(qint64 sent, qint64 total)>;

    explicit RestClient(QObject *parent = nullptr);
    ~RestClient() override;
    Q_DISABLE_COPY(RestClient)

    // The current IM token (none when signed out).
    std::optional<QString> token;
    // Runs before every hooked call (e.g. to refresh a token about to expire).
    std::function<QCoro::Task<>()> preRequest;
    // Runs after a hooked call failed with code 1, with the token that call
    // used; answers whether a retry with the (refreshed) current token makes sense.
    std::function<QCoro::Task<bool>(std::optional<QString> usedToken)> onAuthFailure;

    // The `rest_post` envelope. `newData` that is a JSON string is sent as its
    // text; any other value as its JSON text. An explicit `token` (even "")
    // replaces the client's token for this call and switches the hooks off.
    // `timeoutMs` > 0 ends a call that stalls that long with an error.
    QCoro::Task<RestResponse> post(int processorId, int jobDispatchId, int actionId, Json newData,
                                   std::optional<QString> token = std::nullopt, int timeoutMs = 0);

    // The request body of one envelope, exactly as sent.
    static QByteArray envelopeBody(int processorId, int jobDispatchId, int actionId, const Json &newData,
                                   const std::optional<QString> &token);

    // Multipart uploads; the "Authorization" header carries the bare current
    // token (left out when empty). A refusal by the server (status outside
    // 200-299) is logged with the status and body; a request that could not be
    // completed (network) gives the same failure value.
    QCoro::Task<std::optional<QString>> uploadImage(QByteArray bytes, QString fileName, Progress onProgress,
                                                    QString userUid);
    QCoro::Task<bool> uploadAvatar(QByteArray bytes, QString fileName, QString userUid);
    QCoro::Task<bool> uploadBigFile(QByteArray bytes, QString fileMd5, QString fileName, Progress onProgress,
                                    QString userUid);

    // One multipart POST: `fields` in order, then the file part. Answers the
    // HTTP status (0 when the request did not complete) and the body. Used by
    // the uploads above and VoiceApi.
    struct UploadReply
    {
        int status = 0;
        QByteArray body;
        QString error;
        bool accepted() const { return status >= 200 && status < 300; }
    };
    using Fields = QList<std::pair<QString, QString>>;
    static QCoro::Task<UploadReply> multipartPost(std::shared_ptr<QNetworkAccessManager> nam, QString url,
                                                  Fields fields, QString fileField, QString fileName,
                                                  QByteArray bytes, QString token, Progress onProgress);

private:
    QCoro::Task<RestResponse> postOnce(int processorId, int jobDispatchId, int actionId, const Json &newData,
                                       std::optional<QString> token, int timeoutMs);

    std::shared_ptr<QNetworkAccessManager> m_nam;
};
