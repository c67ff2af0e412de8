#include "app/im/account/account_http.h"

#include <QCoroSignal>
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
    QNetworkReply *raw = method == "GET" ? nam->get(request) : nam->post(request, body);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(raw, [](QNetworkReply *r) { r->deleteLater(); });
    if (!reply->isFinished()) {
        auto done = qCoro(reply.get(), &QNetworkReply::finished); // named: g++ 12 and temporary awaiters
        co_await done;
    }
    Reply out;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    out.status = status.isValid() ? status.toInt() : 0;
    out.body = reply->readAll();
    if (out.status == 0)
        out.error = reply->error() == QNetworkReply::OperationCanceledError ? QStringLiteral("timed out")
                                                                            : reply->errorString();
    co_return out;
}
