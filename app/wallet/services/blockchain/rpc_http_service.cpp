#include "app/wallet/services/blockchain/rpc_http_service.h"

#include "app/wallet/services/network/await_latch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace qv::wallet {

QCoro::Task<Result<RpcReply>> postJsonRpc(std::shared_ptr<QNetworkAccessManager> network, QString url,
                                          QByteArray body, Millis timeout)
{
    const QUrl target(url);
    if (!target.isValid() || (target.scheme() != u"http" && target.scheme() != u"https"))
        co_return fail(QStringLiteral("Invalid RPC URL: ") + url);
    if (timeout.count() <= 0)
        co_return fail(QStringLiteral("TimeoutException: no time left for ") + url);
    QNetworkRequest request(target);
    request.setRawHeader("Content-Type", "application/json");
    QPointer<QNetworkReply> reply = network->post(request, body);
    bool timedOut = false;
    AwaitLatch finished;
    QObject::connect(reply.data(), &QNetworkReply::finished, reply.data(), finished.opener());
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, reply.data(), [&timedOut, reply] {
        timedOut = true;
        if (reply)
            reply->abort();
    });
    timer.start(timeout);
    if (!reply->isFinished())
        co_await finished;
    timer.stop();
    if (!reply)
        co_return fail(QStringLiteral("RPC request to %1 was cancelled").arg(url));
    reply->deleteLater();
    if (timedOut) {
        co_return fail(QStringLiteral("TimeoutException after %1 ms: no answer from %2")
                           .arg(timeout.count())
                           .arg(url));
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        co_return fail(QStringLiteral("Connection failed: ") + reply->errorString());
    RpcReply out;
    out.status = status.toInt();
    out.raw = reply->readAll();
    out.body = qv::json::parse(out.raw);
    co_return out;
}

RPCHttpService::RPCHttpService(QString url)
    : m_url(std::move(url)), m_network(std::make_shared<QNetworkAccessManager>())
{
}

RPCHttpService::~RPCHttpService() = default;

QCoro::Task<Result<RpcReply>> RPCHttpService::doRequest(Json request, std::optional<Millis> timeout)
{
    const QByteArray body = QByteArray::fromStdString(qv::json::dump(request));
    const Millis limit = timeout.value_or(kDefaultTimeout);
    co_return co_await postJsonRpc(m_network, m_url, body, limit);
}

} // namespace qv::wallet
