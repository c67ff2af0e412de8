/*
 * Spreads JSON-RPC requests over a network's node URLs and moves to the next one when a try fails.
 * The URL list is built once from the network's own entry, the server's list and the user's custom
 * nodes, then passed through an optional resolver. A request walks this list from the node that
 * last answered, within one time budget, and each try goes over WebSocket or HTTP depending on the
 * URL. The index of the last good node is the state that carries over between requests.
 */
#include "app/wallet/services/blockchain/multi_rpc_provider.h"

#include "app/wallet/services/blockchain/rpc_http_service.h"
#include "app/wallet/services/blockchain/rpc_websocket_service.h"
#include "app/wallet/services/hive/custom_rpc_manager.h"
#include "app/wallet/services/network/config_service.h"
#include "app/wallet/storage/db/wallet_rows.h"
#include "platform/log.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QPointer>

namespace qv::wallet {

RpcUrlResolver rpcUrlResolver(const ConfigService &config)
{
    // The resolver can outlive the config service. Once that is gone the guard is null and URLs
    // pass through unchanged.
    QPointer<const ConfigService> guard(&config);
    return [guard](const QString &url) { return guard ? guard->resolveRpcUrl(url) : url; };
}

bool isWebSocketUrl(const QString &url)
{
    return url.startsWith(QLatin1String("ws://")) || url.startsWith(QLatin1String("wss://"));
}

// The order sets the priority of the first walk. Duplicates keep their first place, so A, B, A, C
// becomes A, B, C; the comparison is exact, so a trailing slash makes a different URL.
QStringList MultiRPCProvider::rpcList(const NetworkData &network, const QList<CustomRPCModel> &custom)
{
    QStringList all;
    all.append(network.rpcUrl);
    const QString serverText = network.serverRpcs.value_or(QStringLiteral("[]"));
    // Text that does not parse as a JSON array is skipped, leaving the network's own URL and the
    // custom ones.
    if (const std::optional<Json> parsed = qv::json::parse(serverText); parsed && parsed->is_array()) {
        for (const Json &item : *parsed) {
            const Json *uri = qv::json::find(item, {"uri"});
            all.append(uri ? qv::json::toText(*uri) : QString());
        }
    }
    for (const CustomRPCModel &c : custom)
        all.append(c.rpcUrl);
    QStringList unique;
    for (const QString &url : all) {
        if (!unique.contains(url))
            unique.append(url);
    }
    return unique;
}

std::shared_ptr<MultiRPCProvider> MultiRPCProvider::fromNetwork(const NetworkData &network,
                                                                const CustomRPCManager *custom, RpcUrlResolver resolve)
{
    const QList<CustomRPCModel> customList = custom ? custom->getList(network.chainid, network.chainType)
                                                    : QList<CustomRPCModel>();
    return create(rpcList(network, customList), std::move(resolve));
}

std::shared_ptr<MultiRPCProvider> MultiRPCProvider::create(const QStringList &urls, RpcUrlResolver resolve)
{
    QStringList resolved;
    for (const QString &url : urls)
        resolved.append(resolve ? resolve(url) : url);
    return std::shared_ptr<MultiRPCProvider>(new MultiRPCProvider(std::move(resolved), std::move(resolve)));
}

MultiRPCProvider::MultiRPCProvider(QStringList urls, RpcUrlResolver resolve)
    : m_urls(std::move(urls)), m_resolve(std::move(resolve)), m_network(std::make_shared<QNetworkAccessManager>())
{
}

MultiRPCProvider::~MultiRPCProvider() = default;

namespace {

// 5000 ms reads "5s" and 1500 ms reads "1.5s".
QString secondsText(Millis budget)
{
    if (budget.count() % 1000 == 0)
        return QString::number(budget.count() / 1000) + QLatin1Char('s');
    return QString::number(double(budget.count()) / 1000.0) + QLatin1Char('s');
}

} // namespace

// A node's JSON-RPC error counts as an answer and ends the walk; only transport failures, HTTP
// status 400 or above and bodies that are not objects lead to the next URL. One request can thus
// reach several nodes, which is why a sent transaction may come back as already known.
QCoro::Task<Result<RpcReply>> MultiRPCProvider::doRequest(Json request, std::optional<Millis> timeout)
{
    if (m_urls.isEmpty())
        co_return fail(QStringLiteral("No RPC URLs available"));
    // Copies: the walk does not depend on members changing under it.
    const QStringList urls = m_urls;
    const Millis budget = m_totalBudget;
    const Millis perTry = timeout.value_or(m_tryTimeout);
    const int start = m_startIndex;
    const qsizetype count = urls.size();
    QElapsedTimer stopwatch;
    stopwatch.start();
    QStringList attempted;
    const QString overBudget = QStringLiteral("Total timeout exceeded (%1). Attempted %2 URLs.");
    for (qsizetype i = 0; i < count; ++i) {
        // With three URLs and a start of 2 the order is 2, 0, 1, so each URL is tried at most
        // once.
        const int index = int((start + i) % count);
        const QString url = urls.at(index);
        attempted.append(url);
        const Millis elapsed(stopwatch.elapsed());
        if (elapsed >= budget)
            co_return fail(overBudget.arg(secondsText(budget)).arg(attempted.size()));
        const Millis left = budget - elapsed;
        // The last tries get what is left of the budget: with 10000 ms in total, 8000 used and
        // 5000 per try, the limit is 2000 ms.
        const Millis tryLimit = std::min(left, perTry);
        if (tryLimit.count() <= 0)
            co_return fail(overBudget.arg(secondsText(budget)).arg(attempted.size()));
        Result<RpcReply> reply = co_await doRequestToUrl(url, request, tryLimit);
        QString error;
        if (!reply) {
            error = reply.error();
        } else if (reply->status >= 400) {
            error = QStringLiteral("RPC %1 %2 request failed.").arg(reply->status).arg(url);
        } else if (!reply->body || !reply->body->is_object()) {
            error = QStringLiteral("FormatException: the answer of %1 is not a JSON-RPC reply").arg(url);
        } else {
            // The next request starts at this node and not at one that has just failed. A walk
            // without an answer leaves the index as it was.
            m_startIndex = index;
            co_return reply;
        }
        qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("RPC ") + url + QStringLiteral(" request failed. ") + error);
    }
    co_return fail(QStringLiteral("All RPC requests failed. Attempted URLs: [") + attempted.join(QStringLiteral(", "))
                   + QLatin1Char(']'));
}

QCoro::Task<Result<RpcReply>> MultiRPCProvider::doRequestToUrl(QString url, Json request, Millis timeout)
{
    const QString target = resolve(url);
    if (isWebSocketUrl(target)) {
        // A connection of its own for this try, closed when the try ends.
        const std::unique_ptr<RPCWebSocketService> socket = RPCWebSocketService::connect(target);
        Result<RpcReply> reply = co_await socket->doRequest(std::move(request), timeout);
        // Reached after a failed try as well, since failures come back as values in the reply.
        socket->close();
        co_return reply;
    }
    // HTTP tries share one network access manager, unlike the WebSocket tries above.
    const QByteArray body = QByteArray::fromStdString(qv::json::dump(request));
    co_return co_await postJsonRpc(m_network, target, body, timeout);
}

} // namespace qv::wallet
