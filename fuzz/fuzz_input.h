#pragma once

// Helpers shared by the fuzz targets.

#include "fuzz_target.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace qv::fuzz {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The input as text (invalid UTF-8 becomes replacement characters, as a
// network peer's bytes would).
inline QString text(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

} // namespace qv::fuzz
