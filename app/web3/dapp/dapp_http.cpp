/*
 * Runs one exchange on the caller's QNetworkAccessManager and folds its end into a Reply. The time
 * limit aborts the reply, which ends the same wait as a normal finish, so both lead to one place
 * where the result is built. The status then decides what else is filled: the body for a real
 * status, the error and maybeDelivered for 0.
 */
#include "app/web3/dapp/dapp_http.h"

#include "app/core/net/http_reply.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <memory>

QCoro::Task<DappHttp::Reply> DappHttp::send(QNetworkAccessManager *nam, QByteArray method, QString url,
                                            Headers headers, QByteArray body, int timeoutMs)
{
    Reply out;
    if (!nam) {
        out.error = QStringLiteral("no client");
        co_return out;
    }
    QNetworkRequest request{QUrl(url)};
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // Redirects are followed, except from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *raw = method == "GET" ? nam->get(request) : nam->post(request, body);
    qv::http::ReplyPtr reply(raw);
    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    QPointer<QNetworkReply> guard(raw);
    QObject::connect(&limit, &QTimer::timeout, raw, [&timedOut, guard] {
        timedOut = true;
        if (guard)
            guard->abort();
    });
    if (timeoutMs > 0)
        limit.start(timeoutMs);
    co_await qv::http::finished(raw);
    limit.stop();
    // An abort may come after the status line has arrived, so a time-out forces 0 and the partial
    // answer is dropped.
    out.status = timedOut ? 0 : qv::http::statusOf(raw);
    if (out.status != 0)
        out.body = reply->readAll();
    else
        out.error = timedOut ? QStringLiteral("timed out") : reply->errorString();
    if (out.status == 0) {
        // Only a connection that never opened surely carried nothing.
        const QNetworkReply::NetworkError e = reply->error();
        // A refused connection gives false; one closed by the server gives true.
        out.maybeDelivered = timedOut
                             || (e != QNetworkReply::ConnectionRefusedError && e != QNetworkReply::HostNotFoundError
                                 && e != QNetworkReply::SslHandshakeFailedError && e != QNetworkReply::ProtocolUnknownError
                                 && e != QNetworkReply::ProxyConnectionRefusedError && e != QNetworkReply::ProxyNotFoundError);
    }
    co_return out;
}
