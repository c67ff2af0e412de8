#pragma once

#include "app/wallet/services/hive/box_fields.h"
#include "app/wallet/services/hive/box_type_ids.h"
#include "app/wallet/services/hive/box_value.h"

#include <QDateTime>

namespace qv::wallet {

// One queued analytics event in the box "track_event" (record type 0).
struct TrackEventModel
{
    static constexpr quint8 kTypeId = boxtype::TrackEventModel;
    QString event;              // required: the event name
    std::optional<Json> params; // a JSON object (stored as a box map)
    QDateTime timestamp;        // required: creation time
    bool isUploaded = false;
    qint64 retryCount = 0;      // read as integer

    static constexpr auto fields = std::tuple{
        boxField(0, &TrackEventModel::event),
        boxField(1, &TrackEventModel::params),
        boxField(2, &TrackEventModel::timestamp),
        boxField(3, &TrackEventModel::isUploaded, WhenMissing::keepDefault),
        boxField(4, &TrackEventModel::retryCount, WhenMissing::keepDefault),
    };
    QV_BOX_FORM(TrackEventModel)
    bool operator==(const TrackEventModel &) const = default;
};

} // namespace qv::wallet
