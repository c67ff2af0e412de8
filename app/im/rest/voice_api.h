#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

// Upload of a voice message's file to the IM file server ("MsgVoiceUploader").
class VoiceApi
{
public:
    // True when the server accepted the file (status 200-299). `token` is the
    // bare IM token for the "Authorization" header, left out when empty.
    static QCoro::Task<bool> uploadVoice(QByteArray bytes, QString fileName, QString token, QString userUid);

    VoiceApi() = delete;
};
