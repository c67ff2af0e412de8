/*
 * Holds either the value of a database call or the text of its error, with success meaning that
 * m_value is set.
 */
#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

// The outcome of a database operation: a value, or the error text that
// explains why there is none.
template <typename T = std::monostate>
class DbResult
{
public:
    DbResult() requires std::is_default_constructible_v<T> : m_value(T{}) {}
    DbResult(T value) : m_value(std::move(value)) {}

    static DbResult failure(QString error)
    {
        // The result starts as a success and is then emptied, so failure() compiles only for a
        // default-constructible T.
        DbResult r;
        r.m_value.reset();
        r.m_error = error.isEmpty() ? QStringLiteral("database error") : std::move(error);
        return r;
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const QString &error() const { return m_error; }

    // Check ok() first: dereferencing an empty optional is undefined behaviour.
    const T &value() const { return *m_value; }
    T &value() { return *m_value; }
    const T &operator*() const { return *m_value; }
    const T *operator->() const { return &*m_value; }

private:
    std::optional<T> m_value;
    QString m_error;
};

using DbStatus = DbResult<>;
