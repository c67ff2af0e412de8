#pragma once

#include "app/im/account/halvento_records.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class QNetworkAccessManager;

// The partner account service ("partner.origin" + "/api"), and the IM
// server's sign-in capability probe. No call fails: network and reply
// problems become the failure values, each logged with its tag. Tokens are
// never logged.
class HalventoAuthApi
{
public:
    static constexpr int kProbeTimeoutMs = 8000;
    static constexpr int kCapabilitiesTimeoutMs = 2000;
    static constexpr int kMaxReferralCodeLength = 16;

    HalventoAuthApi();
    // `base`: the service's origin followed by "/api".
    explicit HalventoAuthApi(QString base);

    QCoro::Task<HalventoSendCodeResult> sendEmailCode(QString email);
    QCoro::Task<HalventoLoginResult> loginWithEmailCode(QString code, QString deviceId, QString email);
    QCoro::Task<HalventoLoginResult> refreshAccessToken(QString refreshToken);
    // The reply is ignored; the caller clears its tokens either way.
    QCoro::Task<> logout(QString accessToken);
    QCoro::Task<std::optional<HalventoProfile>> getProfile(QString accessToken);
    QCoro::Task<HalventoBindReferralResult> bindReferral(QString accessToken, QString referralCode);
    // Whether the service offers e-mail sign-in; none when it cannot tell.
    QCoro::Task<std::optional<bool>> probeEmailLogin();

    // GET <IM web base>auth_capabilities, each with a client of its own.
    static QCoro::Task<LoginEntryConfig> fetchLoginEntry();
    static QCoro::Task<std::optional<Json>> fetchAuthCapabilities();

    // The reply as a string-keyed map: an object as it is, another JSON value
    // gives {"msg": "invalid json"}, a body that does not parse gives
    // {"message": "HTTP <status>"}.
    static Json decodeReply(int status, const QByteArray &body);
    // "errorMsg" when present and not empty, else "message", else none.
    static std::optional<QString> errorText(const Json &reply);
    // The gRPC-style code of a reply's "code" member.
    static std::optional<int> grpcCode(const Json &reply);

private:
    QCoro::Task<Json> post(QString path, Json body, QString bearer, int *status, QString *error);

    QString m_base;
    std::shared_ptr<QNetworkAccessManager> m_nam;
};
