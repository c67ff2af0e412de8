#pragma once

#include "app/core/json/json.h"
#include "app/wallet/services/network/request_error.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace qv::wallet {

class AwaitLatch;
class ConfigService;

using QueryParams = QList<QPair<QString, QString>>;

// Time limits and pauses of the wallet's REST clients; one set per window
// (ConfigService::requestTimings), scaled down by tests.
struct RequestTimings
{
    // Until the request has been handed to the connection.
    std::chrono::milliseconds connectTimeout{5000};
    // From the request being sent until the answer has arrived; zero: none.
    std::chrono::milliseconds receiveTimeout{0};
    // The n-th retry of a transient failure waits n units.
    std::chrono::milliseconds retryUnit{1000};
};

// What the pipeline knows of one request besides its URL: the method, body and
// bookkeeping of retries ("retryCount", "authRetryCount", "isAuthRetry").
struct RequestOptions
{
    QString method; // "GET" or "POST"; set by request()
    int retryCount = 0;
    int authRetryCount = 0;
    bool isAuthRetry = false;
};

// The base of every wallet REST client. Each instance owns its renewal lock, so
// callers make one per use (see Api) and keep it alive until its task ends.
//
// The pipeline of one request: a request to a retired vendor host is cancelled
// before it is sent; the bearer token of the client's family is added (only
// for the client's own origin); a 401 answer renews the token once per instance
// (single flight) and repeats the request once with the new token; timeouts,
// connection errors and 5xx answers are sent again after 1, 2 and 3 s (at most
// four sends). request() turns transport and HTTP failures into a null result
// and throws RequestError for a success status other than 200 or a missing body.
// Main thread only.
class Request
{
public:
    static constexpr int kMaxRetries = 3;

    // `baseUrl` is the address paths are appended to; when none is given it is
    // the configured backend origin followed by "/api".
    explicit Request(ConfigService &config, std::optional<QString> baseUrl = std::nullopt);
    virtual ~Request();
    Q_DISABLE_COPY(Request)

    QString baseUrl() const { return m_baseUrl; }

    QCoro::Task<std::optional<Json>> get(QString path, QueryParams query = {});
    QCoro::Task<std::optional<Json>> post(QString path, Json body, RequestOptions options = {});
    QCoro::Task<std::optional<Json>> request(QString method, QString path, RequestOptions options, QueryParams query,
                                             std::optional<Json> body = std::nullopt);

    // The error kinds of a failed exchange.
    enum class ErrorKind {
        connectionTimeout,
        sendTimeout,
        receiveTimeout,
        badCertificate,
        badResponse,
        cancelled,
        connectionError,
        unknown,
    };
    static QString kindName(ErrorKind kind);
    // The log description of a failure of `kind` (`status` for a bad response,
    // `detail` for an unknown error).
    static QString describe(ErrorKind kind, std::optional<int> status, const QString &detail);
    // The response body as the failure log shows it: line breaks replaced by a
    // space, cut to 80 characters followed by "..." when longer.
    static QString logBody(const QByteArray &body);

protected:
    // The bearer token to send, or none.
    virtual QCoro::Task<std::optional<QString>> getCurrentToken() = 0;
    // Renews the token and returns the new one, or none.
    virtual QCoro::Task<std::optional<QString>> refreshToken() = 0;

    void setDefaultHeader(const QByteArray &name, const QByteArray &value);
    ConfigService &config() const { return m_config; }

private:
    struct Outcome;

    static Outcome cancelledOutcome(const QUrl &url, const RequestOptions &options, const QString &detail);

    QCoro::Task<Outcome> fetch(QString path, QueryParams query, std::optional<Json> body, RequestOptions options);
    QCoro::Task<Outcome> exchange(QUrl url, std::optional<Json> body, RequestOptions options,
                                  std::optional<QString> token);
    QCoro::Task<Outcome> onError(QString path, QueryParams query, std::optional<Json> body, RequestOptions options,
                                 Outcome failure);
    QCoro::Task<void> renewToken();
    QUrl urlOf(const QString &path, const QueryParams &query) const;
    bool isOwnOrigin(const QUrl &url) const;

    // True once the window's configuration service is gone: a request still
    // running then ends as cancelled without touching it.
    bool configGone() const { return m_configGuard.isNull(); }

    ConfigService &m_config;
    QPointer<ConfigService> m_configGuard;
    QString m_baseUrl;
    QList<QPair<QByteArray, QByteArray>> m_defaultHeaders;
    bool m_refreshLock = false;
    QList<std::shared_ptr<AwaitLatch>> m_waiters;
};

} // namespace qv::wallet
