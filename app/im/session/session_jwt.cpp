/*
 * Reads the expiry out of a JWT's payload without checking the signature, and decides from it
 * whether the token is due for renewal.
 */
#include "app/im/session/session_jwt.h"

#include "app/core/json/json.h"

#include <QByteArray>
#include <QStringList>

namespace qv::session {

std::optional<qint64> jwtExpiryMs(const QString &jwt)
{
    const QStringList parts = jwt.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    // The payload comes without base64 padding: 6 characters get "==" and 7 get "=", both making
    // 8.
    QByteArray payload = parts[1].toLatin1();
    if (payload.size() % 4 == 2)
        payload += "==";
    else if (payload.size() % 4 == 3)
        payload += "=";
    const auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::Base64UrlEncoding
                                                                     | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const std::optional<Json> object = json::parse(*decoded);
    if (!object || !object->is_object())
        return std::nullopt;
    const auto it = object->find("exp");
    if (it == object->end())
        return std::nullopt;
    if (it->is_number_integer())
        return it->get<qint64>() * 1000;
    // The fraction is cut before scaling: 1700000000.9 gives 1700000000000.
    if (it->is_number_float())
        return qint64(it->get<double>()) * 1000;
    return std::nullopt;
}

bool jwtNeedsRefresh(const QString &jwt, qint64 nowMs, qint64 skewMs)
{
    const std::optional<qint64> expiry = jwtExpiryMs(jwt);
    // With an expiry of 1000000 and a skew of 60000, 940000 still passes and 940001 needs a
    // refresh.
    return !expiry || nowMs > *expiry - skewMs;
}

} // namespace qv::session
