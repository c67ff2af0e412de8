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

    // "Cancelled", "Declined by the other side" / "You declined", "Missed",
    // "Duration mm:ss", "Call ended" or "". `outgoing`: the record is of a
    // call this side made (a declined one was declined by the other side).
    QString previewSuffix(bool outgoing) const;

    // The record as one phrase of the current language, kind and outcome
    // together: "You declined the voice call", "Video call not answered",
    // "Video call · 01:15"; an outcome it does not know reads as the kind
    // alone. `outgoing` as for previewSuffix().
    QString recordText(bool outgoing) const;
};
