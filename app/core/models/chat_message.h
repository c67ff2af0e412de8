#pragma once

// One chat message as stored in the chat database and shown in the chat view.
// Fields follow the columns of the `messages` table, in order.

#include "app/core/json/json.h"
#include "app/core/models/image_album.h"
#include "app/core/models/local_time.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace MessageType {
enum : int {
    Text = 0,
    Image = 1,
    Voice = 2,
    GiftSend = 3,
    GiftGet = 4,
    File = 5,
    ShortVideo = 6,
    Contact = 7,
    Location = 8,
    VoipRecord = 9,
    RedPacket = 10,
    Meeting = 11,
    Dapp = 12,
    ImageAlbum = 13,
    System = 90,
    RevokeNotice = 91,
    RevokeCommand = 92,
};

// Whether a message of this type may be forwarded (or favourited and sent on):
// voice, call records, red packets and notices stay where they are.
inline bool forwardable(int type)
{
    switch (type) {
    case Voice:
    case VoipRecord:
    case RedPacket:
    case System:
    case RevokeNotice:
    case RevokeCommand:
        return false;
    default:
        return true;
    }
}
} // namespace MessageType

namespace ChatType {
enum : int { Single = 0, Group = 2 };
} // namespace ChatType

struct ChatMessage
{
    QString fingerprint;
    QString fromUid;
    QString toId; // the peer's uid (one-to-one, either direction) or the group id
    int chatType = ChatType::Single;
    int msgType = MessageType::Text;
    QString content;
    std::optional<QString> nickName;
    std::optional<QString> parentFp;
    QDateTime time; // local time
    bool isOutgoing = false;
    std::optional<QString> localPath;
    std::optional<QString> quoteFp;
    std::optional<QString> quoteSenderUid;
    std::optional<QString> quoteSenderNick;
    int quoteStatus = 0; // 1: the quoted message was revoked
    std::optional<QString> quoteContent;
    int quoteType = 0;

    bool operator==(const ChatMessage &) const = default;

    // None when fingerprint, from_uid, to_id, chat_type or msg_type is missing.
    static std::optional<ChatMessage> fromMap(const Json &row);
    // All seventeen columns in table order; absent values as null.
    Json toMap() const;

    // The one-line preview of a message; `selfUid` matters for revoke notices.
    static QString previewFor(const ChatMessage &message, const std::optional<QString> &selfUid);

    bool hasQuote() const;
    int resolvedQuoteType() const;
    std::optional<ImageAlbum> quotedAlbum() const;
    QString quotePreviewLabel() const;
};

// Whether an incoming call record repeats a stored one: same kind and
// voice/video flag, at most 90 seconds apart.
struct VoipRecordMeta;
bool isRecentVoipRecordDup(const QString &storedContent, int storedMsgType, const QDateTime &storedTime,
                           const VoipRecordMeta &incoming, const QDateTime &incomingTime);
