#pragma once

#include <QString>

#include <optional>
#include <utility>

// The result of an API call whose failures to reach the server matter to the
// caller: a value, or the error text of a call that could not be completed
// (network failure, unreadable reply). An unsuccessful reply is a value (false,
// none), not an error.
template <typename T>
class ApiResult
{
public:
    ApiResult() : m_error(QStringLiteral("no result")) {}
    ApiResult(T value) : m_value(std::move(value)) {}
    static ApiResult failure(QString error)
    {
        ApiResult r;
        r.m_error = std::move(error);
        return r;
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const QString &error() const { return m_error; }

    // Only when ok().
    const T &value() const { return *m_value; }
    const T &operator*() const { return *m_value; }
    const T *operator->() const { return &*m_value; }

private:
    std::optional<T> m_value;
    QString m_error;
};
