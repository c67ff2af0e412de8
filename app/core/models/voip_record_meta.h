#pragma once

#include <QString>

// A call record: voice (voipType 0) or video call, how it ended, how long it ran.
struct VoipRecordMeta
{
    enum RecordType { Cancelled = 0, Rejected = 1, Missed = 2, Ended = 3 };

    int voipType = 1;
    int recordType = Ended;
    qint64 duration = 0; // seconds

    // Empty or unreadable content gives a video call that ended, no duration.
    static VoipRecordMeta tryParse(const QString &content);

    // "Cancelled", "Declined", "Missed", "Duration mm:ss", "Call ended" or "",
    // the same on both sides of the call.
    QString previewSuffix() const;
};
