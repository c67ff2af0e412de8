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
    case Ended: {
        if (duration <= 0)
            return text("voip.ended");
        const QString time = QStringLiteral("%1:%2")
                                 .arg(duration / 60, 2, 10, QLatin1Char('0'))
                                 .arg(duration % 60, 2, 10, QLatin1Char('0'));
        return format("voip.duration", {{QStringLiteral("time"), time}});
    }
    default:
        return {};
    }
}
