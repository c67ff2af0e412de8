/*
 * Decodes the middle part of a token to find its expiry and compares that with a given time.
 * Whatever cannot be read gives no expiry, which needsRefresh() answers with true.
 */
#include "app/im/account/jwt_util.h"

#include "app/core/json/json.h"

#include <QStringList>

#include <cmath>

std::optional<QDateTime> JwtUtil::expiry(const QString &jwt)
{
    const QStringList parts = jwt.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    QByteArray payload = parts.at(1).toLatin1();
    // JWT parts come without base64 padding, so it is put back: 10 characters get "==", 11 get
    // "=".
    if (payload.size() % 4 == 2)
        payload += "==";
    else if (payload.size() % 4 == 3)
        payload += "=";
    const auto decoded =
        QByteArray::fromBase64Encoding(payload, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const std::optional<Json> object = qv::json::parse(*decoded);
    if (!object || !object->is_object())
        return std::nullopt;
    const auto exp = object->find("exp");
    if (exp == object->end() || !exp->is_number())
        return std::nullopt;
    double seconds = exp->get<double>();
    if (exp->is_number_integer())
        seconds = double(exp->get<qint64>());
    // The bound keeps the later multiplication by 1000 within 64 bits.
    if (!std::isfinite(seconds) || std::abs(seconds) > 1e13)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(std::trunc(seconds)) * 1000);
}

bool JwtUtil::needsRefresh(const QString &jwt, std::chrono::seconds skew, const QDateTime &now)
{
    const std::optional<QDateTime> exp = expiry(jwt);
    if (!exp)
        return true;
    // With a skew of 60, an expiry at 12:00:00 gives true after 11:59:00, but not at that exact
    // moment.
    return now > exp->addSecs(-skew.count());
}
