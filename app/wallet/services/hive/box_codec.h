#pragma once

#include "app/wallet/services/hive/box_value.h"

#include <QByteArray>

#include <optional>

// The box engine's value encoding. Each value starts with a tag byte:
//   0 null, 1 integer (8 bytes), 2 decimal (IEEE double, 8 bytes), 3 boolean
//   (1 byte), 4 text (u32 length + UTF-8), 5 date-time (milliseconds since the
//   epoch, 8 bytes, then 1 byte: 1 for UTC), 6 list (u32 count + values),
//   7 map (u32 count + text key and value pairs), 32 + type id: a record.
// A record is one byte holding its number of fields, then for each field one
// byte holding its index followed by its value. Numbers are little-endian.
namespace qv::wallet::boxcodec {

constexpr quint8 kRecordTagBase = 32;

QByteArray encode(const BoxValue &value);

// None when the bytes are not exactly one well-formed value.
std::optional<BoxValue> decode(const QByteArray &bytes);

} // namespace qv::wallet::boxcodec
