#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

// Reads the expiry of a JWT (its payload's "exp", seconds since the epoch).
// The signature is not checked: the client only decides when to refresh.
namespace JwtUtil {

std::optional<QDateTime> expiry(const QString &jwt);
// True when the expiry cannot be read or `now` is past expiry minus `skew`.
bool needsRefresh(const QString &jwt, std::chrono::seconds skew = std::chrono::seconds(60),
                  const QDateTime &now = QDateTime::currentDateTime());

} // namespace JwtUtil
