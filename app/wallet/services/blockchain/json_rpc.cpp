/*
 * Turns a method and its parameters into a JSON-RPC request, passes it to the RPC service and
 * reduces the reply to its result or an error text. A call takes the next id, builds the request,
 * waits for the service and reads the reply. Transport failures keep the service's text, while a
 * node's refusal gets a fixed prefix that the transaction submission relies on.
 */
#include "app/wallet/services/blockchain/json_rpc.h"

namespace qv::wallet {

Json JsonRpc::buildRequest(const QString &method, const Json &params, qint64 id)
{
    Json request = Json::object();
    request["jsonrpc"] = "2.0";
    request["method"] = method.toStdString();
    Json list = Json::array();
    // Parameters left absent are dropped, never sent as null.
    if (params.is_array()) {
        // Dropping a null moves later parameters forward: ["0xab", null, "latest"] is sent as
        // ["0xab", "latest"].
        for (const Json &p : params) {
            if (!p.is_null())
                list.push_back(p);
        }
    }
    request["params"] = std::move(list);
    request["id"] = id;
    return request;
}

QString JsonRpc::errorText(const Json &error)
{
    QString message;
    std::optional<qint64> code;
    if (error.is_object()) {
        if (const auto it = error.find("message"); it != error.end())
            message = qv::json::toText(*it);
        if (const auto it = error.find("code"); it != error.end())
            code = qv::json::toOptInt(*it);
    } else {
        message = qv::json::toText(error, QString::fromStdString(error.dump()));
    }
    QString text = QStringLiteral("RPCError: got code ");
    // An error without a code reads "got code null". Code -32000 with the message "nonce too low"
    // gives: RPCError: got code -32000 with msg "nonce too low".
    text += code ? QString::number(*code) : QStringLiteral("null");
    text += QStringLiteral(" with msg \"") + message + QStringLiteral("\".");
    return text;
}

Result<Json> JsonRpc::readReply(const RpcReply &reply)
{
    if (!reply.body || !reply.body->is_object()) {
        return fail(QStringLiteral("RPC %1: the answer is not a JSON-RPC reply").arg(reply.status));
    }
    const Json &body = *reply.body;
    // Some nodes send "error": null beside a result, so only a non-null member counts as a
    // failure.
    if (const auto it = body.find("error"); it != body.end() && !it->is_null())
        return fail(errorText(*it));
    // A null result is returned as a success; callers read it as "not found".
    if (const auto it = body.find("result"); it != body.end())
        return *it;
    return fail(QStringLiteral("RPC %1: the reply has neither result nor error").arg(reply.status));
}

QCoro::Task<Result<Json>> JsonRpc::call(QString method, Json params, std::optional<Millis> timeout)
{
    const qint64 id = m_counter++;
    Json request = buildRequest(method, params, id);
    Result<RpcReply> reply = co_await m_service->doRequest(std::move(request), timeout);
    if (!reply)
        co_return fail(reply.error());
    co_return readReply(reply.value());
}

// "0x1a" gives 26 and a bare "0x" gives 0, while "26" without the prefix and negative numbers give
// none.
std::optional<BigInt> JsonRpc::quantity(const Json &value)
{
    if (value.is_number_unsigned())
        return BigInt(value.get<std::uint64_t>());
    if (value.is_number_integer()) {
        const qint64 n = value.get<qint64>();
        if (n < 0)
            return std::nullopt;
        return BigInt(n);
    }
    if (!value.is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(value.get<std::string>());
    if (!text.startsWith(QLatin1String("0x")) && !text.startsWith(QLatin1String("0X")))
        return std::nullopt;
    if (text.size() == 2)
        return BigInt(0);
    auto n = parseBigInt(text);
    if (n && *n < 0)
        return std::nullopt;
    return n;
}

} // namespace qv::wallet
