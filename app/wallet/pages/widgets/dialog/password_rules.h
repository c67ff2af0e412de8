#pragma once

// The rules of the wallet password fields.

#include <QString>

namespace qv::wallet::PasswordRules {

inline constexpr int kMinLength = 6;

// Whether `c` may be typed into a password field: A-Z, a-z, 0-9 and
// ! @ # $ % ^ & * ( ) _ + - = [ ] { } | ; : , . < > ? ~
[[nodiscard]] bool isAllowed(QChar c);
// `text` without the characters that may not be typed.
[[nodiscard]] QString filter(const QString &text);
// Confirm is enabled: both non-empty, the password at least 6 long, both equal.
[[nodiscard]] bool canConfirm(const QString &password, const QString &confirmation);
// The too-short line shows: the password typed but shorter than 6.
[[nodiscard]] bool showsTooShort(const QString &password);
// The mismatch line shows: both non-empty, the password at least 6 long, they differ.
[[nodiscard]] bool showsMismatch(const QString &password, const QString &confirmation);

} // namespace qv::wallet::PasswordRules
