/*
 * Uploads one voice file through the static RestClient::multipartPost(), so no client instance is
 * needed, the caller supplies the token and no hook runs.
 */
#include "app/im/rest/voice_api.h"

#include "app/im/rest/rest_client.h"
#include "app/im/rest/rest_endpoints.h"

#include <QNetworkAccessManager>

QCoro::Task<bool> VoiceApi::uploadVoice(QByteArray bytes, QString fileName, QString token, QString userUid)
{
    auto oneOff = std::make_shared<QNetworkAccessManager>();
    const QString url = RestEndpoints::voiceUploadUrl();
    const RestClient::Fields fields{{QStringLiteral("user_uid"), userUid}, {QStringLiteral("file_name"), fileName}};
    const QString field = QStringLiteral("image1");
    // The empty Progress turns reporting off; a refusal and a network failure both give false.
    const RestClient::UploadReply reply = co_await RestClient::multipartPost(oneOff, url, fields, field, fileName,
                                                                             bytes, token, RestClient::Progress());
    co_return reply.accepted();
}
