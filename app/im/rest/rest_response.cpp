/*
 * Turns the three outcomes of a call into one RestResponse: a decoded reply, an HTTP refusal or a
 * transport failure. Only the last sets error, the text failed() tests.
 */
#include "app/im/rest/rest_response.h"

#include <limits>

std::optional<QString> RestResponse::returnValueAsString() const
{
    if (returnValue.is_null())
        return std::nullopt;
    if (returnValue.is_string())
        return qv::json::qstr(returnValue.get<std::string>());
    return qv::json::dumpText(returnValue);
}

RestResponse RestResponse::fromReply(const Json &reply)
{
    RestResponse r;
    // Only a JSON boolean counts; 1 or the text "true" does not.
    auto isTrue = [&reply](const char *key) {
        const auto it = reply.find(key);
        return it != reply.end() && it->is_boolean() && it->get<bool>();
    };
    r.success = isTrue("success") || isTrue("sucess");
    if (const auto it = reply.find("returnValue"); it != reply.end())
        r.returnValue = *it;
    if (const auto it = reply.find("code"); it != reply.end() && it->is_number_integer()) {
        const qint64 v = it->get<qint64>();
        // A value beyond int, such as 2147483648, leaves code unset instead of being cut to a
        // wrong number.
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            r.code = int(v);
    }
    return r;
}

RestResponse RestResponse::httpError(int status, const QByteArray &body)
{
    RestResponse r;
    r.returnValue = qv::json::utf8(QStringLiteral("HTTP %1: %2").arg(status).arg(QString::fromUtf8(body)));
    return r;
}

RestResponse RestResponse::transportError(QString error)
{
    RestResponse r;
    // An empty text would make failed() answer false, hence the fallback.
    r.error = error.isEmpty() ? QStringLiteral("request failed") : std::move(error);
    return r;
}
