#pragma once

#include "app/core/json/json.h"

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace qv::wallet {

// A wallet REST answer that arrived but cannot be used: a success status other
// than 200, or no body. Thrown to the caller of Request::request (transport and
// HTTP failures give a null result instead).
class RequestError : public std::exception
{
public:
    RequestError(QString message, qint64 code, std::optional<int> statusCode);

    QString message;
    qint64 code = 0;
    std::optional<int> statusCode;

    // "RequestError: [<code>] <message>"
    QString toString() const;
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    std::string m_what;
};

// The error body of a wallet REST answer: an integer "code" and "message"
// (else "msg", else empty). None when "code" is missing or not an integer.
struct ResultErrorJson
{
    qint64 code = 0;
    QString message;

    static std::optional<ResultErrorJson> fromJson(const Json &json);
};

} // namespace qv::wallet
