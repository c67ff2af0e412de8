/*
 * Converts chat messages to and from JSON rows, works out how a quoted message is shown, and
 * detects repeated call records. Reading and writing use the same column names, so a change to one
 * side must be matched in the other. The quote functions share one rule for the quoted type, and a
 * quote status of 1 overrides the content: no album is returned and a fixed label replaces the
 * preview.
 */
#include "app/core/models/chat_message.h"

#include "app/core/models/epoch_clamp.h"
#include "app/core/models/model_strings.h"
#include "app/core/models/voip_record_meta.h"

#include <cstdlib>

namespace {

std::optional<QString> optColumn(const Json &row, std::string_view key)
{
    return qv::json::optText(row, {key});
}

// An absent value is written as an explicit null, keeping the key in the row; an empty string
// stays an empty string.
Json optional(const std::optional<QString> &s)
{
    return s ? Json(qv::json::utf8(*s)) : Json(nullptr);
}

} // namespace

// Clamped: a stored time at the ends of 64 bits reads as year 1 or 9999.
QDateTime dateTimeFromMs(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(clampEpochMs(ms), Qt::LocalTime);
}

// Looks up the local UTC offset in force at that instant, then builds the same instant with that
// offset fixed. Where the offset is +8 hours, stamp 0 reads 08:00 on 1 January 1970.
QDateTime localTimeAt(qint64 stamp)
{
    const qint64 ms = clampEpochMs(stamp);
    const int offset = QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offset);
}

std::optional<ChatMessage> ChatMessage::fromMap(const Json &row)
{
    using namespace qv::json;
    const auto fingerprint = optText(row, {"fingerprint"});
    const auto fromUid = optText(row, {"from_uid"});
    const auto toId = optText(row, {"to_id"});
    const auto chatType = optInteger(row, {"chat_type"});
    const auto msgType = optInteger(row, {"msg_type"});
    // Checks presence, not value: chat_type 0 (single chat) and msg_type 0 (text) are valid.
    if (!fingerprint || !fromUid || !toId || !chatType || !msgType)
        return std::nullopt;

    ChatMessage m;
    m.fingerprint = *fingerprint;
    m.fromUid = *fromUid;
    m.toId = *toId;
    m.chatType = int(*chatType);
    m.msgType = int(*msgType);
    m.content = text(row, {"content"});
    m.nickName = optColumn(row, "nick_name");
    m.parentFp = optColumn(row, "parent_fp");
    m.time = dateTimeFromMs(integer(row, {"time_ms"}));
    // Only 1 means outgoing; a missing or different number reads as incoming.
    m.isOutgoing = integer(row, {"is_outgoing"}) == 1;
    m.localPath = optColumn(row, "local_path");
    m.quoteFp = optColumn(row, "quote_fp");
    m.quoteSenderUid = optColumn(row, "quote_sender_uid");
    m.quoteSenderNick = optColumn(row, "quote_sender_nick");
    m.quoteStatus = int(integer(row, {"quote_status"}));
    m.quoteContent = optColumn(row, "quote_content");
    m.quoteType = int(integer(row, {"quote_type"}));
    return m;
}

Json ChatMessage::toMap() const
{
    using qv::json::utf8;
    Json o = Json::object();
    o["fingerprint"] = utf8(fingerprint);
    o["from_uid"] = utf8(fromUid);
    o["to_id"] = utf8(toId);
    o["chat_type"] = chatType;
    o["msg_type"] = msgType;
    o["content"] = utf8(content);
    o["nick_name"] = optional(nickName);
    o["parent_fp"] = optional(parentFp);
    // An invalid time is stored as 0, so it reads back as the 1970 epoch, not as invalid.
    o["time_ms"] = time.isValid() ? time.toMSecsSinceEpoch() : qint64(0);
    o["is_outgoing"] = isOutgoing ? 1 : 0;
    o["local_path"] = optional(localPath);
    o["quote_fp"] = optional(quoteFp);
    o["quote_sender_uid"] = optional(quoteSenderUid);
    o["quote_sender_nick"] = optional(quoteSenderNick);
    o["quote_status"] = quoteStatus;
    o["quote_content"] = optional(quoteContent);
    o["quote_type"] = quoteType;
    return o;
}

bool ChatMessage::hasQuote() const
{
    return quoteContent && !quoteContent->isEmpty();
}

// Type 0 means text but is also the default for a missing column, so the content decides: album
// content gives 13, anything else 0. A non-zero type is trusted without looking at the content.
int ChatMessage::resolvedQuoteType() const
{
    if (quoteStatus == 1)
        return quoteType;
    if (quoteType != 0)
        return quoteType;
    if (ImageAlbum::tryParse(quoteContent.value_or(QString())))
        return MessageType::ImageAlbum;
    return MessageType::Text;
}

std::optional<ImageAlbum> ChatMessage::quotedAlbum() const
{
    if (quoteStatus == 1 || resolvedQuoteType() != MessageType::ImageAlbum)
        return std::nullopt;
    return ImageAlbum::tryParse(quoteContent.value_or(QString()));
}

QString ChatMessage::quotePreviewLabel() const
{
    if (quoteStatus == 1)
        return qv::models::text("chat.quoteRevoked");
    // Wraps the quote in a temporary message so that previewFor() labels it like any other. Chat
    // and time come from the quoting message, and no own uid is passed.
    ChatMessage quoted;
    quoted.fingerprint = quoteFp.value_or(QString());
    quoted.fromUid = quoteSenderUid.value_or(QString());
    quoted.toId = toId;
    quoted.chatType = chatType;
    quoted.msgType = resolvedQuoteType();
    quoted.content = quoteContent.value_or(QString());
    quoted.time = time;
    quoted.isOutgoing = false;
    return previewFor(quoted, std::nullopt);
}

bool isRecentVoipRecordDup(const QString &storedContent, int storedMsgType, const QDateTime &storedTime,
                           const VoipRecordMeta &incoming, const QDateTime &incomingTime)
{
    if (storedMsgType != MessageType::VoipRecord)
        return false;
    // The limit is inclusive and works in either order: 90000 ms apart can still be a repeat,
    // 90001 ms cannot. Checking type and time first avoids parsing the stored content needlessly.
    if (std::llabs(storedTime.toMSecsSinceEpoch() - incomingTime.toMSecsSinceEpoch()) > 90 * 1000)
        return false;
    const VoipRecordMeta stored = VoipRecordMeta::tryParse(storedContent);
    return stored.recordType == incoming.recordType && stored.voipType == incoming.voipType;
}
