/*
 * Decides which characters a wallet password may hold and which state a password and its
 * confirmation are in. For one pair of texts, at most one of canConfirm, showsTooShort and
 * showsMismatch is true.
 */
#include "app/wallet/pages/widgets/dialog/password_rules.h"

namespace qv::wallet::PasswordRules {

bool isAllowed(QChar c)
{
    const char16_t u = c.unicode();
    // Plain ASCII ranges, so accented letters such as é are refused.
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
        return true;
    static const QString symbols = QStringLiteral("!@#$%^&*()_+-=[]{}|;:,.<>?~");
    return symbols.contains(c);
}

QString filter(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (isAllowed(c))
            out.append(c);
    return out;
}

bool canConfirm(const QString &password, const QString &confirmation)
{
    return !password.isEmpty() && !confirmation.isEmpty() && password.size() >= kMinLength
           && password == confirmation;
}

bool showsTooShort(const QString &password)
{
    return !password.isEmpty() && password.size() < kMinLength;
}

bool showsMismatch(const QString &password, const QString &confirmation)
{
    // Length comes first: "abc12" against "xyz" is too short, not a mismatch.
    return !password.isEmpty() && !confirmation.isEmpty() && password.size() >= kMinLength
           && password != confirmation;
}

} // namespace qv::wallet::PasswordRules
