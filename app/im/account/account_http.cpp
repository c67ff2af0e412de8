/*
 * Sends one request with the caller's headers and turns the finished exchange into a Reply. The
 * parameters are taken by value and live in the coroutine frame, so the network manager outlasts
 * the wait.
 */
#include "app/im/account/account_http.h"

#include "app/core/net/http_reply.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

QCoro::Task<AccountHttp::Reply> AccountHttp::send(std::shared_ptr<QNetworkAccessManager> nam, QByteArray method,
                                                  QString url, Headers headers, QByteArray body, int timeoutMs)
{
    QNetworkRequest request{QUrl(url)};
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    if (timeoutMs > 0)
        request.setTransferTimeout(timeoutMs);
    qv::http::ReplyPtr reply(method == "GET" ? nam->get(request) : nam->post(request, body));
    const qv::http::Exchange ex = co_await qv::http::exchange(reply.get());
    co_return Reply{ex.status, ex.body, ex.error};
}
