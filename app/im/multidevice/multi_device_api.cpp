/*
 * Posts JSON requests, each chosen by a processor number, and hands back the parsed reply. Both
 * requests go through call(), which turns a failed request into an empty result.
 */
#include "app/im/multidevice/multi_device_api.h"

#include "app/im/rest/rest_client.h"

// The arguments are taken by value because the coroutine may suspend, and references to the
// caller's temporaries could dangle by then.
QCoro::Task<std::optional<Json>> MultiDeviceApi::call(int processorId, Json body, std::optional<QString> token)
{
    // The body is sent as a JSON string holding the dumped object, not as a nested object.
    const RestResponse r = co_await m_rest.post(processorId, -1, -1, Json(qv::json::dump(body)), token);
    if (!r.success || r.failed())
        co_return std::nullopt;
    co_return qv::json::parseObject(r.returnValueAsString().value_or(QString()));
}

QCoro::Task<std::optional<Json>> MultiDeviceApi::createQr(QString name, QString pk)
{
    Json body = Json::object();
    body["pk"] = qv::json::utf8(pk);
    body["name"] = qv::json::utf8(name);
    const std::optional<QString> noUserToken = QString(""); // named: see RestClient on g++ 12 temporaries
    co_return co_await call(1022, std::move(body), noUserToken);
}

QCoro::Task<std::optional<QString>> MultiDeviceApi::requestCredential(QString provider)
{
    Json body = Json::object();
    body["act"] = "req";
    body["provider"] = qv::json::utf8(provider);
    const std::optional<Json> reply = co_await call(1027, std::move(body));
    if (!reply)
        co_return std::nullopt;
    co_return qv::json::optText(*reply, {"code"});
}
