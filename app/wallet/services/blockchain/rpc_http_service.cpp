/*
 * Sends a JSON-RPC body over HTTP POST and turns the outcome into a reply or a failure. The
 * service serialises the request, picks the time limit and hands both to the free function
 * together with its shared HTTP client. That function checks the URL and the limit before any
 * traffic, then waits for the reply under a deadline.
 */
#include "app/wallet/services/blockchain/rpc_http_service.h"

#include "app/core/net/http_reply.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace qv::wallet {

QCoro::Task<Result<RpcReply>> postJsonRpc(std::shared_ptr<QNetworkAccessManager> network, QString url,
                                          QByteArray body, Millis timeout)
{
    const QUrl target(url);
    if (!target.isValid() || (target.scheme() != u"http" && target.scheme() != u"https"))
        co_return fail(QStringLiteral("Invalid RPC URL: ") + url);
    // A caller with a shrinking time budget may arrive with nothing left; no request is sent then.
    if (timeout.count() <= 0)
        co_return fail(QStringLiteral("TimeoutException: no time left for ") + url);
    QNetworkRequest request(target);
    request.setRawHeader("Content-Type", "application/json");
    const qv::http::SharedReply reply(network->post(request, body));
    QNetworkReply *r = reply.get();
    qv::http::ReplyDeadline deadline(r, Qt::PreciseTimer);
    deadline.start(timeout);
    const bool present = co_await qv::http::settled(r);
    deadline.stop();
    if (!present)
        co_return fail(QStringLiteral("RPC request to %1 was cancelled").arg(url));
    // Tested before the status, so an answer cut off by the deadline is a timeout even if its
    // status had already arrived.
    if (deadline.fired()) {
        co_return fail(QStringLiteral("TimeoutException after %1 ms: no answer from %2")
                           .arg(timeout.count())
                           .arg(url));
    }
    const int status = qv::http::statusOf(r);
    // Status 0 means no HTTP answer was received, unlike a 4xx or 5xx, which is passed on as a
    // reply.
    if (status == 0)
        co_return fail(QStringLiteral("Connection failed: ") + r->errorString());
    RpcReply out;
    out.status = status;
    out.raw = r->readAll();
    // A body that is not JSON leaves this empty; raw still holds the bytes.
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
