#pragma once

#include "app/core/l10n/app_strings.h"

#include <QString>

#include <optional>
#include <utility>

// Why a moments call failed. `Service` is the moments service's own refusal
// (and the login guard, decode and upload failures): its message is shown to
// the user unchanged. `Other` is everything else (network, a reply of the
// wrong shape, an unreadable file): feeds show the network notice for it,
// dialogs its text.
struct MomentsError
{
    enum class Kind { Service, Other };
    Kind kind = Kind::Other;
    QString message;

    static MomentsError service(QString message) { return {Kind::Service, std::move(message)}; }
    static MomentsError other(QString message) { return {Kind::Other, std::move(message)}; }

    bool isService() const { return kind == Kind::Service; }
    // The text of a feed operation's failure.
    QString feedText() const { return isService() ? message : networkText(); }
    static QString networkText() { return AppStrings::s(QStringLiteral("moments.networkError")); }
};

// The value of a moments call, or its error. Never both.
template <typename T>
class MomentsResult
{
public:
    MomentsResult() : m_error(MomentsError::other(QStringLiteral("no result"))) {}
    MomentsResult(T value) : m_value(std::move(value)) {}
    MomentsResult(MomentsError error) : m_error(std::move(error)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T &value() const { return *m_value; }
    T &value() { return *m_value; }
    const T &operator*() const { return *m_value; }
    const T *operator->() const { return &*m_value; }
    // Only when !ok().
    const MomentsError &error() const { return *m_error; }

private:
    std::optional<T> m_value;
    std::optional<MomentsError> m_error;
};

// The value of a call that answers nothing.
struct MomentsDone
{
};
