#pragma once

#include "app/core/json/json.h"

#include <QMap>

#include <functional>
#include <QSet>
#include <QStringList>
#include <QString>

class FakeRestServer;

// Working stand-ins for the two account services and the IM server's
// "auth_capabilities" probe, installed as routes on a FakeRestServer (whose
// origin then serves "account.origin" and "partner.origin"):
//
//   product:  GET  /api/email/code, POST /api/user/register/login, POST /api/token/refresh
//   partner:  POST /api/auth/v1/email/send-code, /api/auth/v1/login/email, /api/auth/v1/refresh,
//             /api/auth/v1/logout, /api/user/v1/referral/bind;
//             GET  /api/auth/v1/email/supported, /api/user/v1/profile
//   IM:       GET  /lumivorchat-pro/auth_capabilities
//
// Sign-in takes any address with the code `verificationCode`. Tokens are
// unsigned JWTs whose "exp" is `tokenLifetimeSeconds` ahead; each refresh
// token works once. Tests replace single routes on the server to script faults.
class FakeAccountServices
{
public:
    explicit FakeAccountServices(FakeRestServer &server);

    QString verificationCode = QStringLiteral("123456");
    // When set, a code is sent only to an address this accepts; any other is
    // refused as the service refuses a malformed address.
    std::function<bool(const QString &email)> acceptsAddress;
    static inline const QString kBadAddress = QStringLiteral("邮箱地址格式不正确");
    qint64 tokenLifetimeSeconds = 3600;
    QString halventoUserId = QStringLiteral("hv-1001");
    QMap<QString, QString> referralCodes{{QStringLiteral("FRIEND1"), QStringLiteral("hv-2002")}};
    Json capabilities = Json{{"quorvexLoginEnabled", true}, {"halventoLoginEnabled", true}};

    // A token as issued (for tests that need one of a given lifetime).
    static QString makeJwt(const QString &subject, qint64 expiresAtSeconds);

    // Tokens currently valid, per service.
    QSet<QString> quorvexAccess, quorvexRefresh, halventoAccess, halventoRefresh;
    QStringList codesSentTo; // e-mail addresses, both services
    int issued = 0;

private:
    QString mint(QSet<QString> &into, const QString &subject);
    void install(FakeRestServer &server);
    QString m_boundReferrer;
};
