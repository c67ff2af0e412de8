#pragma once

// How the two sides of a call agree on the media line: the engine line
// ("lumivorav") or a LiveKit room ("livekit"). The negotiation message travels
// as IM raw message typeu 61 and is relayed to and from the call windows.

#include <QString>
#include <QStringList>

#include <optional>

namespace CallMediaMode {
inline const QString kLumivorAv = QStringLiteral("lumivorav");
inline const QString kLiveKit = QStringLiteral("livekit");
// True for exactly the two mode names.
bool isValid(const QString &mode);
// What every side offers, in this order.
QStringList ownCaps();
} // namespace CallMediaMode

// The negotiation message: "caps" (the caller's offer, and the callee's own
// list once it answered), "pick" (the callee's LiveKit answer) or "switch" (a
// line change during the call).
struct CallCapsMessage
{
    QString op;
    QStringList caps;
    QString prefer;
    QString mode;
    QString media = QStringLiteral("audio");

    static CallCapsMessage offer();                                  // op "caps", sent after the invite
    // op "caps" without a preference: the callee's list for the caller once it answered.
    static CallCapsMessage answerCaps(bool video);
    static CallCapsMessage pick(const QString &mode, bool video);    // op "pick"
    static CallCapsMessage switchTo(const QString &mode, bool video); // op "switch"

    // {"v":1,"op","caps","prefer","mode","media"} in this order.
    QString encode() const;
    // None for empty content, content that is not a JSON object or an unknown op;
    // modes that are not valid are dropped (caps) or emptied (prefer, mode).
    static std::optional<CallCapsMessage> tryParse(const QString &content);

    bool operator==(const CallCapsMessage &) const = default;
};

// The callee's line for an offer: the peer's preference when both sides offer it,
// else the first mode of the peer's list that this side offers, else the engine.
QString chooseAnswerMode(const QStringList &peerCaps, const QString &peerPrefer);

// "call_<smaller>_<larger>" of two different integer uids (any length, compared
// by value, blanks trimmed); empty when LiveKit cannot be used for the pair.
QString buildCallRoomName(const QString &uidA, const QString &uidB);

// -1, 0 or 1 as `a` is smaller than, equal to or larger than `b`; none when
// either is not an integer (of any length; a sign is allowed).
std::optional<int> compareNumericUids(const QString &a, const QString &b);

// Whether this side sends the engine request when the engine line is started for
// a switch: the numerically smaller uid requests; when either uid is not numeric,
// the caller requests.
bool lavRequesterIsMe(const QString &ownUid, const QString &peerUid, bool isCaller);
