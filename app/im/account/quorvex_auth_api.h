#pragma once

#include "app/core/json/json.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class QNetworkAccessManager;

// The product's own account service ("account.origin"): e-mail code, sign-in
// and token refresh. Every call answers the decoded reply object; the caller
// reads "code" (200 is success), "msg" and "data". Network failures are not
// errors here: they give {"code": 0, "msg": <error>}.
class QuorvexAuthApi
{
public:
    static constexpr const char *kDevice = "macOS"; // the value the service expects of desktop clients

    QuorvexAuthApi();
    explicit QuorvexAuthApi(QString origin);

    QCoro::Task<Json> getEmailCode(QString email);
    QCoro::Task<Json> loginWithEmailCode(QString captcha, QString email, std::optional<QString> inviteCode = {});
    QCoro::Task<Json> refreshToken(QString refreshToken);

    // The reply body as the caller sees it (see the class comment).
    static Json decodeReply(int status, const QByteArray &body);

private:
    QCoro::Task<Json> post(QString path, Json body);

    QString m_origin;
    std::shared_ptr<QNetworkAccessManager> m_nam;
};
