/*
 * Builds the exception for unusable wallet answers and reads the error body it is filled from.
 */
#include "app/wallet/services/network/request_error.h"

namespace qv::wallet {

// m_what is declared last and so initialised last; toString() needs message and code set before
// it.
RequestError::RequestError(QString message_, qint64 code_, std::optional<int> statusCode_)
    : message(std::move(message_)), code(code_), statusCode(statusCode_), m_what(toString().toStdString())
{
}

QString RequestError::toString() const
{
    return QStringLiteral("RequestError: [%1] %2").arg(code).arg(message);
}

std::optional<ResultErrorJson> ResultErrorJson::fromJson(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto code = json.find("code");
    // A code given as text, such as "7", is rejected like an absent one.
    if (code == json.end() || !code->is_number_integer())
        return std::nullopt;
    ResultErrorJson r;
    r.code = code->get<qint64>();
    const Json *message = qv::json::find(json, {"message", "msg"});
    r.message = message ? qv::json::toText(*message) : QString();
    return r;
}

} // namespace qv::wallet
