#pragma once

#include <QString>

namespace qv::wallet {

// Shortens `text` to its first `prefixLength` characters, "..." and its last
// maxLength - prefixLength - 3 characters (at least 1). Texts of at most
// `maxLength` characters, or not longer than prefix + suffix, stay unchanged.
QString middleEllipsis(const QString &text, int maxLength, int prefixLength);

} // namespace qv::wallet
