#pragma once

// The client of the open platform (catalogue, authorizations, the OAuth grant
// with PKCE, the icon proxy), of the IM server's DApp payment (the
// `rest_post` envelope) and of each DApp's own subscription endpoints.
//
// One per window (instance(window)); the window binds the credential
// suppliers: the product account token (bearer of the open platform and of
// the DApp's own origin, never sent anywhere else) and the IM token and user
// id of the payment. Replies are never cached.
//
// Only listDapps and grantAuthorization report failures as DappApiException;
// the others answer an empty list, none, false or a failed payment result.
//
// Main thread. Calls may overlap; a call still running when the client is
// destroyed finishes with its failure value.

#include "app/web3/dapp/dapp_records.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class WindowContext;

class DappApi : public QObject
{
    Q_OBJECT
public:
    using TextSupplier = std::function<std::optional<QString>()>;

    static constexpr const char *kUserAgent = "QuorvexApp/Flutter-Desktop";

    explicit DappApi(QObject *parent = nullptr);
    ~DappApi() override;
    Q_DISABLE_COPY(DappApi)

    // The window's client, made on first use.
    static DappApi &instance(WindowContext &window);

    // --- credentials ---------------------------------------------------------------
    void bindTokenProvider(TextSupplier quorToken);
    void bindImCredentialProvider(TextSupplier imToken, TextSupplier imUid);
    // The bound suppliers' values; none when unbound (an empty text counts as none).
    std::optional<QString> quorToken() const;
    std::optional<QString> imToken() const;
    std::optional<QString> imUid() const;

    // The open-platform origin ("dapp.base", without a trailing "/").
    static QString openPlatformBase();

    // Time limits (tests shorten them).
    int requestTimeoutMs = 15000;
    int originTimeoutMs = 8000;
    int paymentTimeoutMs = 20000;

    // --- open platform ---------------------------------------------------------------
    // Page size 30. Fails with the reply's "msg", "load_failed" or "network_error".
    QCoro::Task<DappApiOutcome<DappListPage>> listDapps(qint64 categoryId, QString keyword, int page);
    QCoro::Task<QList<DappCategory>> listCategories();
    QCoro::Task<std::optional<DappInfo>> getDetail(QString id);
    QCoro::Task<QList<DappAuthorization>> listMyAuthorizations();
    QCoro::Task<bool> revokeAuthorization(QString id);
    // The reply's "data" object (holding the authorization "code"), or none
    // when it is not an object. Fails with "user_not_logged_in",
    // "authorize_failed(<status>): <detail>", "invalid_response", the reply's
    // "msg" or "grant_failed".
    QCoro::Task<DappApiOutcome<std::optional<Json>>> grantAuthorization(QString clientId, QString codeChallenge,
                                                                        QString redirectUri, QStringList scopes,
                                                                        QString state);
    static std::optional<QString> iconProxyUrl(const QString &url);

    // --- IM server -------------------------------------------------------------------
    QCoro::Task<DappPaymentResult> requestDappPayment(QString amount, QString clientId, QString currency,
                                                      QString orderId, QString pin, QString subject);
    // The request body of a payment, exactly as sent (tests).
    static QByteArray paymentEnvelope(const Json &inner, const QString &imToken);

    // --- the DApp's own origin -----------------------------------------------------
    QCoro::Task<std::optional<DappExternalSubscription>> fetchExternalSubscription(QString homeUrl);
    QCoro::Task<std::optional<DappExternalSubscription>> cancelExternalSubscription(QString homeUrl, QString openId);
    // scheme "://" host [":" port when the URL states one]; "" when the URL
    // does not parse or lacks a scheme or host.
    static QString originOf(const QString &url);

private:
    struct JsonReply;
    QCoro::Task<JsonReply> getJson(QString path, QList<std::pair<QString, QString>> query, bool authed);
    QCoro::Task<JsonReply> postJson(QString path, Json body, bool authed);
    QCoro::Task<std::optional<DappExternalSubscription>> subscriptionCall(QByteArray method, QString homeUrl,
                                                                          QString openId);
    QList<std::pair<QByteArray, QByteArray>> headers(bool authed) const;

    QNetworkAccessManager *m_network;
    TextSupplier m_quorToken;
    TextSupplier m_imToken;
    TextSupplier m_imUid;
};

// The open platform's icon proxy address of `url` (trimmed, percent-encoded):
// none when the URL is empty or is already such an address.
std::optional<QString> buildOpenPlatformIconProxyUrl(const QString &url);
bool isOpenPlatformIconProxyUrl(const QString &url);
