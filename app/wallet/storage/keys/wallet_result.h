#pragma once

// How every wallet operation that can fail reports it: a Result holding the
// value (Result<void>: nothing) or the text of what went wrong. Errors are
// values; nothing in the wallet throws, and no call reports through an output
// parameter or a separate error getter. std::optional stays for lookups and
// parsers where "none" is an ordinary answer, not a failure.

#include <QString>

#include <utility>
#include <variant>

namespace qv::wallet {

struct WalletError
{
    QString message;
};

template <typename T>
class [[nodiscard]] Result
{
public:
    // A result that was never set (coroutine plumbing needs one) counts as failed.
    Result() : m_state(std::in_place_index<1>, WalletError{QStringLiteral("no result")}) {}
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(WalletError error) : m_state(std::in_place_index<1>, std::move(error)) {}

    [[nodiscard]] bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    [[nodiscard]] const T &value() const & { return std::get<0>(m_state); }
    [[nodiscard]] T &value() & { return std::get<0>(m_state); }
    [[nodiscard]] T &&value() && { return std::get<0>(std::move(m_state)); }
    const T &operator*() const & { return value(); }
    const T *operator->() const { return &value(); }

    // Empty when ok().
    [[nodiscard]] QString error() const { return ok() ? QString() : std::get<1>(m_state).message; }

private:
    std::variant<T, WalletError> m_state;
};

template <>
class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(WalletError error) : m_error(std::move(error.message)), m_failed(true) {}

    [[nodiscard]] bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    // Empty when ok().
    [[nodiscard]] QString error() const { return m_error; }

private:
    QString m_error;
    bool m_failed = false;
};

using Status = Result<void>;

[[nodiscard]] inline WalletError fail(QString message)
{
    return WalletError{std::move(message)};
}

} // namespace qv::wallet
