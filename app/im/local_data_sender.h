#pragma once

#include "app/im/protocol.h"
#include "app/im/protocol_payloads.h"

#include <QString>

#include <optional>

// Turns the client's intentions into packets and writes them over the link;
// data packets written successfully enter the resend queue. Results are the
// codes of im_codes.h. Process-wide, main thread only.
class LocalDataSender
{
public:
    static LocalDataSender &instance();

    int sendLogin(const PLoginInfo &info);
    // Re-login: sends the current login as it stands when the packet is
    // written, so a token replaced while connecting is the one that goes out.
    // Accepted without sending when there is no current login.
    int sendCurrentLogin();
    int sendKeepAlive();
    // A fingerprint is generated when none is given. Needs a current login
    // (else SendException).
    int sendCommonData(const QString &dataContent, const QString &to, const std::optional<QString> &fingerPrint,
                       int typeu);
    int sendCommonDataObj(const Protocol &packet);
    int sendLogout();

private:
    LocalDataSender() = default;
    int checkBeforeSend() const;
    int send(const Protocol &packet);
    int loginSend(const PLoginInfo &info);
    int startLogin(const PLoginInfo &info, bool current);

    const QString m_tag = QStringLiteral("LocalDataSender");
};
