/*
 * Converts a queued event to and from its box record, by field position.
 */
#include "app/wallet/services/hive/track_event_model.h"

namespace qv::wallet {

BoxRecord TrackEventModel::toRecord() const
{
    return BoxRecord(kTypeId, {event, params ? BoxValue::fromJson(*params) : BoxValue(), timestamp, isUploaded,
                               retryCount});
}

// Only the event name and timestamp are required. A missing upload flag reads as false and a
// missing retry count as 0.
std::optional<TrackEventModel> TrackEventModel::fromRecord(const BoxRecord &r)
{
    TrackEventModel m;
    const std::optional<QString> event = r.text(0);
    const std::optional<QDateTime> timestamp = r.dateTime(2);
    if (!event || !timestamp)
        return std::nullopt;
    m.event = *event;
    m.timestamp = *timestamp;
    // Params that are not stored as a map are left unset, and the record is still accepted.
    if (const BoxMap *params = r.map(1))
        m.params = BoxValue(*params).toJson();
    m.isUploaded = r.boolean(3).value_or(false);
    m.retryCount = r.integer(4).value_or(0);
    return m;
}

} // namespace qv::wallet
