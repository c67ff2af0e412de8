#pragma once

#include "app/wallet/services/hive/box_type_ids.h"
#include "app/wallet/services/hive/box_value.h"

#include <QDateTime>

namespace qv::wallet {

// One queued analytics event in the box "track_event" (record type 0).
struct TrackEventModel
{
    static constexpr quint8 kTypeId = boxtype::TrackEventModel;

    QString event;                // 0, required: the event name
    std::optional<Json> params;   // 1: a JSON object
    QDateTime timestamp;          // 2, required: creation time
    bool isUploaded = false;      // 3
    qint64 retryCount = 0;        // 4, read as integer

    BoxRecord toRecord() const;
    // None when a required field is missing.
    static std::optional<TrackEventModel> fromRecord(const BoxRecord &r);

    bool operator==(const TrackEventModel &) const = default;
};

} // namespace qv::wallet
