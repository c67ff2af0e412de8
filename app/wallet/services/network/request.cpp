/*
 * Runs wallet REST requests as coroutines that carry one result value, an Outcome, from step to
 * step. request() starts the chain: fetch() builds the URL and reads the token, exchange() does a
 * single network send, and a failed Outcome goes to onError(), which may call fetch() again with
 * raised counters, so repeats are nested calls rather than a loop. request() then turns the final
 * Outcome into JSON, a null result or a thrown RequestError. The configuration service can
 * disappear while a coroutine is suspended, so configGone() has to be asked after a wait before
 * m_config is used again.
 */
#include "app/wallet/services/network/request.h"

#include "app/core/net/http_reply.h"
#include "app/wallet/services/network/await_latch.h"
#include "app/wallet/services/network/config_service.h"
#include "platform/log.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

namespace qv::wallet {

// Passed by value between the coroutines, so it stays valid after the reply it was read from is
// gone. kind and detail have a meaning only while ok is false.
struct Request::Outcome
{
    bool ok = false; // a 2xx answer with a readable (or empty) body
    // Empty when no HTTP status came back, for example after a refused connection; the logs then
    // print "null".
    std::optional<int> status;
    QByteArray body;
    std::optional<Json> data; // the decoded body; none when empty
    ErrorKind kind = ErrorKind::unknown;
    QString detail; // what the transport reported
    QUrl url;
    RequestOptions options; // as the attempt that produced this outcome saw it
};

namespace {

QString hostOf(const QUrl &url)
{
    return url.host();
}

QString statusText(const std::optional<int> &status)
{
    return status ? QString::number(*status) : QStringLiteral("null");
}

// A failure without a status is judged by its kind alone. With a status the default branch
// decides: badResponse with 503 is retryable, badResponse with 404 is not, and a cancelled request
// without a status is not.
bool isRetryable(Request::ErrorKind kind, const std::optional<int> &status)
{
    switch (kind) {
    case Request::ErrorKind::connectionTimeout:
    case Request::ErrorKind::sendTimeout:
    case Request::ErrorKind::receiveTimeout:
    case Request::ErrorKind::connectionError:
        return true;
    default:
        return status && *status >= 500;
    }
}

// Used for replies that ended without an HTTP status and without one of our own deadlines firing.
// The choice decides about retries: the timeout and connection groups are sent again by onError(),
// while certificate errors, cancellation and unknown errors are final.
Request::ErrorKind requestKindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
        return Request::ErrorKind::badCertificate;
    case QNetworkReply::OperationCanceledError:
        return Request::ErrorKind::cancelled;
    case QNetworkReply::TimeoutError:
        return Request::ErrorKind::connectionTimeout;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return Request::ErrorKind::connectionError;
    default:
        return Request::ErrorKind::unknown;
    }
}

} // namespace

// Builds the result for a request that ends without a usable reply. It works from its arguments
// alone, so it can be called after the configuration service is gone. With no status and the kind
// cancelled, onError() hands it back without a retry.
Request::Outcome Request::cancelledOutcome(const QUrl &url, const RequestOptions &options, const QString &detail)
{
    Outcome o;
    o.kind = ErrorKind::cancelled;
    o.detail = detail;
    o.url = url;
    o.options = options;
    return o;
}

// A given base URL is used as it stands, without "/api" added. The QPointer sits beside the
// reference because a reference cannot tell that its object was destroyed.
Request::Request(ConfigService &config, std::optional<QString> baseUrl)
    : m_config(config), m_configGuard(&config), m_baseUrl(baseUrl ? *baseUrl : config.baseUrl() + QStringLiteral("/api"))
{
}

Request::~Request() = default;

// Names are not checked for duplicates here. exchange() applies the list in order with
// setRawHeader(), which replaces an earlier value, so the last entry for a name wins.
void Request::setDefaultHeader(const QByteArray &name, const QByteArray &value)
{
    m_defaultHeaders.append({name, value});
}

// These names go into the logs; cancelled is written as "cancel", unlike its enumerator. The
// switch has no default, so a compiler can warn when a new kind is not handled.
QString Request::kindName(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::connectionTimeout:
        return QStringLiteral("connectionTimeout");
    case ErrorKind::sendTimeout:
        return QStringLiteral("sendTimeout");
    case ErrorKind::receiveTimeout:
        return QStringLiteral("receiveTimeout");
    case ErrorKind::badCertificate:
        return QStringLiteral("badCertificate");
    case ErrorKind::badResponse:
        return QStringLiteral("badResponse");
    case ErrorKind::cancelled:
        return QStringLiteral("cancel");
    case ErrorKind::connectionError:
        return QStringLiteral("connectionError");
    case ErrorKind::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QString Request::describe(ErrorKind kind, std::optional<int> status, const QString &detail)
{
    switch (kind) {
    case ErrorKind::connectionTimeout:
        return QStringLiteral("Connection timeout: Server did not respond within the specified time, please check "
                              "your network connection or try again later");
    case ErrorKind::sendTimeout:
        return QStringLiteral("Send timeout: Request data send timeout, please check your network and try again");
    case ErrorKind::receiveTimeout:
        return QStringLiteral("Receive timeout: Server response receive timeout, please try again later");
    case ErrorKind::badCertificate:
        return QStringLiteral("Certificate error: Server certificate verification failed, please check your network "
                              "environment or contact administrator");
    case ErrorKind::badResponse:
        // A status of 404 ends the text in "404"; an absent one ends it in "null".
        return QStringLiteral("Response error: Server returned error status code ") + statusText(status);
    case ErrorKind::cancelled:
        return QStringLiteral("Request cancelled");
    case ErrorKind::connectionError:
        return QStringLiteral("Network error: Unable to connect to server, please check your network connection or "
                              "confirm server address");
    case ErrorKind::unknown:
        break;
    }
    return QStringLiteral("Unknown error: ") + detail;
}

QString Request::logBody(const QByteArray &body)
{
    // Static, so the pattern is compiled once and not for each logged body.
    static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
    QString text = QString::fromUtf8(body);
    text.replace(lineBreak, QStringLiteral(" "));
    // Measured after the line breaks were replaced, so "\r\n" counts as one character. A text of
    // 80 stays whole; one of 100 becomes 83 characters, 80 plus the three dots.
    if (text.size() > 80)
        text = text.left(80) + QStringLiteral("...");
    return text;
}

// The path is appended as plain text, so it must bring its leading slash and be encoded already;
// strict parsing yields an invalid URL otherwise. Keys and values are encoded here, which keeps
// "&" or "=" inside a value from splitting the query: build with "1 2" becomes "?build=1%202".
// Order and duplicate keys are kept.
QUrl Request::urlOf(const QString &path, const QueryParams &query) const
{
    QString text = m_baseUrl + path;
    if (!query.isEmpty()) {
        QStringList parts;
        for (const auto &[key, value] : query)
            parts.append(QString::fromLatin1(QUrl::toPercentEncoding(key)) + QLatin1Char('=')
                         + QString::fromLatin1(QUrl::toPercentEncoding(value)));
        text += QLatin1Char('?') + parts.join(QLatin1Char('&'));
    }
    return QUrl(text, QUrl::StrictMode);
}

// Works on the finished URL because the path was joined as text: with a base that ends at the host
// name, a path without a leading slash would extend that name. A port left out counts as the
// scheme's default, so an https base without a port matches port 443. An invalid URL on either
// side gives false, and then no token is sent.
bool Request::isOwnOrigin(const QUrl &url) const
{
    const QUrl base(m_baseUrl);
    return url.isValid() && base.isValid() && url.scheme().compare(base.scheme(), Qt::CaseInsensitive) == 0
           && url.host().compare(base.host(), Qt::CaseInsensitive) == 0
           && url.port(base.scheme() == u"https" ? 443 : 80) == base.port(base.scheme() == u"https" ? 443 : 80);
}

QCoro::Task<std::optional<Json>> Request::get(QString path, QueryParams query)
{
    co_return co_await request(QStringLiteral("get"), std::move(path), RequestOptions(), std::move(query));
}

QCoro::Task<std::optional<Json>> Request::post(QString path, Json body, RequestOptions options)
{
    co_return co_await request(QStringLiteral("post"), std::move(path), std::move(options), QueryParams(),
                               std::move(body));
}

// The parameters are taken by value because the coroutine outlives the call expression; references
// could dangle after the first suspension.
QCoro::Task<std::optional<Json>> Request::request(QString method, QString path, RequestOptions options,
                                                  QueryParams query, std::optional<Json> body)
{
    // Offline requests end here with a null result, before a URL is built or a token is read.
    if (!m_config.connectivity()) {
        m_config.refuseOffline();
        co_return std::nullopt;
    }
    // exchange() compares the method with "POST" in capitals, while get() and post() pass lower
    // case.
    options.method = method.toUpper();
    const QString label = options.method + QLatin1Char(' ') + path;
    Outcome o;
    // The try block covers the pipeline alone. The RequestErrors thrown further down lie outside
    // it, so they reach the caller instead of becoming a null result.
    try {
        o = co_await fetch(path, std::move(query), std::move(body), options);
    } catch (const std::exception &e) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("❌ 未知错误: ") + QString::fromUtf8(e.what()) + QStringLiteral("\n堆栈追踪: "));
        co_return std::nullopt;
    }

    if (o.ok) {
        // An empty body and a literal JSON null are treated alike, and this is tested before the
        // status. A 200 without a body therefore throws too, as does a 204.
        if (!o.data || o.data->is_null()) {
            qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("Response data is null for request: ") + label);
            RequestError error(QStringLiteral("unknown"), 2, o.status);
            qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("❌ 请求错误: ") + error.toString() + QStringLiteral(" | Status: ")
                      + statusText(o.status));
            throw error;
        }
        if (o.status == 200)
            co_return o.data;
        // From here the status is a 2xx other than 200, and the body is read as an error. For
        // example 202 with code 7 and message "busy" throws a RequestError carrying 7, "busy" and
        // 202, whereas a body without an integer code gives null.
        const std::optional<ResultErrorJson> parsed = ResultErrorJson::fromJson(*o.data);
        if (!parsed) {
            qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("❌ 未知错误: ") + QStringLiteral("error body without an integer code")
                      + QStringLiteral("\n堆栈追踪: "));
            co_return std::nullopt;
        }
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("Request failed: ") + label + QStringLiteral(" | Status: ") + statusText(o.status)
                  + QStringLiteral(" | Code: ") + QString::number(parsed->code) + QStringLiteral(" | Message: ")
                  + parsed->message);
        RequestError error(parsed->message, parsed->code, o.status);
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("❌ 请求错误: ") + error.toString() + QStringLiteral(" | Status: ")
                  + statusText(o.status));
        throw error;
    }

    // Stays empty when the error body is not a JSON object or has no "message", so the test below
    // then fails and the full failure log is written.
    QString serverMessage;
    if (o.data && o.data->is_object()) {
        if (const auto it = o.data->find("message"); it != o.data->end())
            serverMessage = qv::json::toText(*it);
    }
    // This answer is expected for some chains, so it is logged at debug level and skips the error
    // report. The caller gets null either way.
    if (o.status == 400 && serverMessage.contains(QLatin1String("chain not support"))) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("strandnet 余额跳过：服务端不支持该链 ") + o.url.toString() + QStringLiteral(" body=")
                  + QString::fromUtf8(o.body));
        co_return std::nullopt;
    }
    // The counters come from o.options, the attempt that produced this outcome. The local options
    // keep their starting values, since fetch() received a copy. When all transient retries fail,
    // the retry count shown is 3.
    qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("🌐 网络请求错误:") + QStringLiteral("\n   请求方法: ") + options.method
              + QStringLiteral("\n   请求路径: ") + o.url.toString() + QStringLiteral("\n   错误类型: ")
              + kindName(o.kind) + QStringLiteral("\n   状态码: ") + statusText(o.status)
              + QStringLiteral("\n   错误信息: ") + describe(o.kind, o.status, o.detail)
              + QStringLiteral("\n   响应数据: ") + logBody(o.body) + QStringLiteral("\n   重试次数: ")
              + QString::number(o.options.retryCount) + QStringLiteral("\n   Auth重试次数: ")
              + QString::number(o.options.authRetryCount));
    co_return std::nullopt;
}

// Runs one attempt, and onError() calls it again for a repeat. The token is read anew each time,
// which is how a repeat picks up a renewed one.
QCoro::Task<Request::Outcome> Request::fetch(QString path, QueryParams query, std::optional<Json> body,
                                             RequestOptions options)
{
    const QUrl url = urlOf(path, query);
    // Checked before the token is read. The outcome is returned directly and does not pass through
    // onError(), so it is neither retried nor answered with a token renewal.
    if (ConfigService::isRetiredWalletVendorHost(url.toString())) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("⛔ 已退役第三方域名，拦截: ") + url.toString());
        co_return cancelledOutcome(url, options, QStringLiteral("retired vendor host: ") + hostOf(url));
    }
    const std::optional<QString> token = co_await getCurrentToken();
    // The service may have been destroyed while the token was awaited, and exchange() would use
    // its network manager and timings.
    if (configGone())
        co_return cancelledOutcome(url, options, QStringLiteral("the wallet configuration service is gone"));
    qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("🌐 请求: ") + options.method + QLatin1Char(' ') + url.toString());
    // The bearer token goes only to the origin this client was made for.
    // (Arguments are named locals: g++ 12 destroys some temporaries of a
    // co_await expression twice.)
    std::optional<QString> bearer;
    if (isOwnOrigin(url))
        bearer = token;
    Outcome o = co_await exchange(url, body, options, std::move(bearer));
    if (o.ok) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("✅ 响应: ") + statusText(o.status) + QLatin1Char(' ') + url.toString());
        co_return o;
    }
    // The original path, query and body are handed on, not the built request, so that a repeat can
    // assemble everything again with a fresh token.
    co_return co_await onError(std::move(path), std::move(query), std::move(body), std::move(options), std::move(o));
}

// Sends once and classifies the result; it does not retry. Everything it needs from m_config is
// fetched before the wait.
QCoro::Task<Request::Outcome> Request::exchange(QUrl url, std::optional<Json> body, RequestOptions options,
                                                std::optional<QString> token)
{
    QNetworkRequest req(url);
    // A redirect never carries the bearer token to another origin.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // Defaults go in first, so the Authorization and Content-Type headers set below replace
    // defaults of the same name.
    for (const auto &[name, value] : m_defaultHeaders)
        req.setRawHeader(name, value);
    if (token)
        req.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    // Stays empty without a body. A POST is then sent with an empty payload, while other methods
    // use the overload that takes no data.
    QByteArray payload;
    if (body) {
        req.setRawHeader("Content-Type", "application/json; charset=utf-8");
        payload = QByteArray::fromStdString(qv::json::dump(*body));
    }
    QNetworkAccessManager &network = m_config.network();
    // The manager owns the reply too: when it goes first (its window closed
    // while the request ran), the reply is already deleted and not touched.
    const qv::http::SharedReply reply(
        options.method == u"POST" ? network.post(req, payload)
        : body                    ? network.sendCustomRequest(req, options.method.toLatin1(), payload)
                                  : network.sendCustomRequest(req, options.method.toLatin1()));

    // A copy, so the callback below does not reach into the configuration service.
    const RequestTimings timings = m_config.requestTimings();
    QNetworkReply *r = reply.get();
    qv::http::ReplyDeadline connectDeadline(r);
    qv::http::ReplyDeadline receiveDeadline(r);
    // Declared after both deadlines and so destroyed before them. That cuts the connection while
    // the objects its lambda refers to still exist.
    QObject waiting; // the connection below goes with this wait
    // Hands over from one limit to the other: once the request is sent, the connect limit no
    // longer applies. With the default receive limit of zero the answer may take any time.
    QObject::connect(r, &QNetworkReply::requestSent, &waiting, [&connectDeadline, &receiveDeadline, timings] {
        connectDeadline.stop();
        if (timings.receiveTimeout.count() > 0)
            receiveDeadline.start(timings.receiveTimeout);
    });
    connectDeadline.start(timings.connectTimeout);
    // False means the reply was deleted during the wait; r is then dangling and must not be used.
    const bool present = co_await qv::http::settled(r);
    // A reply that fails before it is sent leaves the connect deadline running, so both are
    // stopped before the result is read.
    connectDeadline.stop();
    receiveDeadline.stop();

    Outcome o;
    if (configGone())
        co_return cancelledOutcome(url, options, QStringLiteral("the wallet configuration service is gone"));
    if (!present)
        co_return cancelledOutcome(url, options, QStringLiteral("the request went away with its network manager"));
    o.url = url;
    o.options = options;
    // A zero from statusOf() means no status and leaves o.status empty, which sends the
    // classification below to the network error.
    if (const int status = qv::http::statusOf(r))
        o.status = status;
    // Reading a closed device gives nothing but a Qt warning, and a reply that was aborted may be
    // closed.
    if (r->isOpen())
        o.body = r->readAll();
    // A body of whitespace counts as empty. Error answers are parsed as well, because request()
    // looks for the server's message in them.
    if (!o.body.trimmed().isEmpty())
        o.data = qv::json::parse(o.body);
    o.detail = r->errorString();

    // The deadlines come before the status: a receive deadline can fire after a 200 header has
    // arrived with only part of the body, and that must not pass as a success.
    if (connectDeadline.fired()) {
        o.kind = ErrorKind::connectionTimeout;
    } else if (receiveDeadline.fired()) {
        o.kind = ErrorKind::receiveTimeout;
    } else if (o.status && *o.status >= 200 && *o.status < 300) {
        // A 2xx answer with, say, an HTML page ends here. Its kind is unknown and its status below
        // 500, so it is not sent again.
        if (!o.body.trimmed().isEmpty() && !o.data) {
            o.kind = ErrorKind::unknown;
            o.detail = QStringLiteral("FormatException: the answer is not JSON");
        } else {
            o.ok = true;
        }
    } else if (o.status) {
        // Covers statuses outside 2xx, including redirects that were not followed.
        o.kind = ErrorKind::badResponse;
    } else {
        o.kind = requestKindOf(r->error());
    }
    co_return o;
}

// Decides what follows a failed attempt and returns the outcome that stands in the end. The
// counters in options limit the nesting, since each repeat goes through fetch() and can come back
// here.
QCoro::Task<Request::Outcome> Request::onError(QString path, QueryParams query, std::optional<Json> body,
                                               RequestOptions options, Outcome failure)
{
    // First stage: one token renewal and one repeat on 401.
    if (failure.status == 401) {
        if (options.authRetryCount < 1) {
            qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("🔄 检测到401错误，尝试刷新token..."));
            // renewToken() reports no result, so success is judged by comparing the stored token
            // before and after it.
            const std::optional<QString> before = co_await getCurrentToken();
            co_await renewToken();
            // Reading the token again would need the configuration service, so the 401 is returned
            // as it is.
            if (configGone())
                co_return failure;
            const std::optional<QString> after = co_await getCurrentToken();
            // If the token was "A" and still is "A", a repeat would only earn the same 401.
            if (!after || after->isEmpty() || after == before) {
                qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("⏭️ Token 刷新未得到新凭据，不再用旧 token 重试"));
            } else {
                RequestOptions repeat = options;
                repeat.authRetryCount += 1;
                // Makes the nested onError() give up at once, so a repeat that fails with 503 is
                // not sent again. retryCount is carried over unchanged.
                repeat.isAuthRetry = true;
                qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("🔄 使用新token重试请求..."));
                Outcome again = co_await fetch(path, query, body, repeat);
                // A failed repeat is dropped. failure still holds the first 401, so the 401 check
                // of the second stage returns that one to the caller.
                if (again.ok)
                    co_return again;
            }
        } else {
            qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("⏭️ Auth重试次数已达上限，跳过"));
        }
    }

    // Second stage: transient failures are sent again after 1, 2 and 3 units.
    const QString url = failure.url.toString();
    // untranslated: the start of the log lines below
    const QString skip = QStringLiteral("⏭️ 跳过重试: ") + url;
    if (options.isAuthRetry) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", skip + QStringLiteral(" (auth重试请求)"));
        co_return failure;
    }
    if (failure.status == 401) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", skip + QStringLiteral(" (401由认证拦截器处理)"));
        co_return failure;
    }
    // untranslated: part of the log line below
    const QString kindAndStatus = QStringLiteral(" | 错误类型: ") + kindName(failure.kind) + QStringLiteral(" | 状态码: ")
                                  + statusText(failure.status);
    if (!isRetryable(failure.kind, failure.status)) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", skip + kindAndStatus);
        co_return failure;
    }
    qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("🔄 将重试请求: ") + url + kindAndStatus);
    // retryCount is the number of retries already made when this attempt was sent. The first send
    // has 0, and the fourth, with 3, stops here.
    if (options.retryCount >= kMaxRetries) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", skip + QStringLiteral(" (已达最大重试次数)"));
        co_return failure;
    }
    // With the default unit of 1000 ms the pauses are 1000, 2000 and 3000 ms, six seconds in all
    // besides the sends themselves.
    const int n = options.retryCount + 1;
    qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("🔄 重试请求 (%1/%2): ").arg(n).arg(kMaxRetries) + url);
    AwaitLatch pause;
    QTimer::singleShot(m_config.requestTimings().retryUnit * n, pause.opener());
    co_await pause;
    // The window may have closed during the pause.
    if (configGone())
        co_return failure;
    RequestOptions repeat = options;
    repeat.retryCount = n;
    // If this attempt fails too, its own onError() starts the next one, so the value returned here
    // is already the result of all later retries.
    Outcome again = co_await fetch(std::move(path), std::move(query), std::move(body), repeat);
    // The nested calls return through the levels n = 3, 2 and 1. The condition holds at the
    // innermost alone, so the final failure is logged once.
    if (!again.ok && n >= kMaxRetries)
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("🔄 重试失败，已达到最大重试次数 %1: ").arg(kMaxRetries) + url);
    co_return again;
}

// Lets one renewal run at a time per instance; callers that arrive meanwhile wait for it and then
// read the token themselves. A plain bool is enough on one thread, because no suspension lies
// between testing and setting it.
QCoro::Task<void> Request::renewToken()
{
    if (m_refreshLock) {
        // Shared between the list and this coroutine, so the latch still exists for the waiter
        // after the list has been emptied.
        const auto waiter = std::make_shared<AwaitLatch>();
        m_waiters.append(waiter);
        co_await *waiter;
        co_return;
    }
    m_refreshLock = true;
    // A failed login must not leave this function early: the lock would stay set and the waiters
    // would stay suspended.
    try {
        const std::optional<QString> token = co_await refreshToken();
        if (!token)
            qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("❌ Token刷新失败: 返回token为null"));
    } catch (const std::exception &e) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("❌ 刷新token失败: ") + QString::fromUtf8(e.what()) + QStringLiteral("\n堆栈追踪: "));
    }
    // Released before the waiters are opened. A waiter that asked for another renewal while the
    // lock was still set would queue up with nobody left to wake it.
    m_refreshLock = false;
    // The member list is emptied first, so waiters added while the loop runs belong to the next
    // renewal and do not disturb the iteration.
    const QList<std::shared_ptr<AwaitLatch>> waiters = std::exchange(m_waiters, {});
    for (const auto &waiter : waiters)
        waiter->open();
}

} // namespace qv::wallet
