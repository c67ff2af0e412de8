#include "app/core/net/http_reply.h"

#include <QCoroSignal>
#include <QNetworkRequest>

namespace qv::http {

QCoro::Task<> finished(QNetworkReply *reply)
{
    if (reply->isFinished())
        co_return;
    auto done = qCoro(reply, &QNetworkReply::finished); // named: g++ 12 and temporary awaiters
    co_await done;
}

int statusOf(const QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

QCoro::Task<Exchange> exchange(QNetworkReply *reply)
{
    co_await finished(reply);
    Exchange out;
    out.status = statusOf(reply);
    out.body = reply->readAll();
    if (out.status == 0)
        out.error = reply->error() == QNetworkReply::OperationCanceledError ? QStringLiteral("timed out")
                                                                            : reply->errorString();
    co_return out;
}

QByteArray formEncode(const QString &text)
{
    QByteArray out = text.toUtf8();
    out.replace("\r\n", "%0D%0A");
    out.replace('\r', "%0D");
    out.replace('\n', "%0A");
    out.replace('"', "%22");
    return out;
}

} // namespace qv::http
