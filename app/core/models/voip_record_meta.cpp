/*
 * Parses a call record from JSON and words its outcome for a preview. The record type picks the
 * text, and only an ended call looks at the duration.
 */
#include "app/core/models/voip_record_meta.h"

#include "app/core/json/json.h"
#include "app/core/models/model_strings.h"

VoipRecordMeta VoipRecordMeta::tryParse(const QString &content)
{
    VoipRecordMeta meta;
    const auto obj = content.isEmpty() ? std::nullopt : qv::json::parseObject(content);
    if (!obj)
        return meta;
    meta.voipType = int(qv::json::integer(*obj, {"voipType"}));
    meta.recordType = int(qv::json::integer(*obj, {"recordType"}));
    meta.duration = qv::json::integer(*obj, {"duration"});
    return meta;
}

namespace {

// Minutes and seconds, each at least two digits: 75 s reads "01:15".
QString clockText(qint64 seconds)
{
    // Minutes do not roll over into hours: 3725 s reads "62:05".
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString VoipRecordMeta::previewSuffix() const
{
    using namespace qv::models;
    switch (recordType) {
    case Cancelled:
        return text("voip.cancelled");
    case Rejected:
        return text("voip.rejected");
    case Missed:
        return text("voip.missed");
    case Ended:
        // Keeps zero and negative durations out of clockText().
        if (duration <= 0)
            return text("voip.ended");
        return format("voip.duration", {{QStringLiteral("time"), clockText(duration)}});
    // tryParse() stores the record type unchecked, so a number outside the enum ends here with an
    // empty string.
    default:
        return {};
    }
}
