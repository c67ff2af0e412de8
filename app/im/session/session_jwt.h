#pragma once

// The expiry of a JWT ("exp" of its payload, seconds since the epoch), as the
// session reads its provider and IM tokens.

#include <QString>

#include <optional>

namespace qv::session {

// Expiry in ms since the epoch; none when the token is not a JWT with an
// integer (or truncated floating) "exp".
std::optional<qint64> jwtExpiryMs(const QString &jwt);

// True when the expiry cannot be read or `nowMs` is after expiry - skew.
bool jwtNeedsRefresh(const QString &jwt, qint64 nowMs, qint64 skewMs = 60'000);

} // namespace qv::session
