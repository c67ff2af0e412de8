// ChatMessage::previewFor: the one-line text of a message in the conversation
// list, notifications and quotes.

#include "app/core/models/chat_message.h"

#include "app/core/models/contact_meta.h"
#include "app/core/models/file_meta.h"
#include "app/core/models/location_meta.h"
#include "app/core/models/model_strings.h"
#include "app/core/models/red_packet_meta.h"
#include "app/core/models/revoked_meta.h"
#include "app/core/models/voip_record_meta.h"

namespace {

using qv::models::text;

QString albumPreview(const std::optional<ImageAlbum> &album)
{
    // Content that is not a valid album counts as 0 pictures, so a message of album type still
    // gets its normal preview text.
    const qsizetype n = album ? album->items.size() : 0;
    return qv::models::format("chat.preview.imageAlbum", {{QStringLiteral("n"), QString::number(n)}});
}

QString filePreview(const QString &content)
{
    const FileMeta meta = FileMeta::tryParse(content);
    const QString label = text("chat.preview.file");
    // The name follows the label after a space. Since FileMeta takes non-JSON content as the name,
    // a file message holding just "a.pdf" shows the label and "a.pdf"; empty content shows the
    // label alone.
    return meta.fileName.isEmpty() ? label : label + QLatin1Char(' ') + meta.fileName;
}

// Text messages (and unknown types) may carry an album, a revoke notice or a
// file record as JSON.
QString structuredTextPreview(const QString &content, const std::optional<QString> &selfUid)
{
    // The album test comes first and needs a real parse with a named item; anything else falls
    // through to the cheaper text checks below.
    if (auto album = ImageAlbum::tryParse(content))
        return albumPreview(album);
    qsizetype start = 0;
    // The bounds test has to stand before at(), since blank content runs the index up to the end.
    // In that case isObject is false and the content is returned as it is.
    while (start < content.size() && content.at(start).isSpace())
        ++start;
    const bool isObject = start < content.size() && content.at(start) == QLatin1Char('{');
    // A substring search is enough to recognise a notice here; the brace test keeps ordinary text
    // that merely mentions the key from being taken for one.
    if (isObject && content.contains(QLatin1String("fpForMessage")))
        return RevokedMeta::displayText(content, selfUid);
    // Both keys are required, so an object with only a file name is shown as plain text.
    if (isObject && content.contains(QLatin1String("fileName")) && content.contains(QLatin1String("fileMd5"))) {
        const QString name = FileMeta::tryParse(content).fileName.toLower();
        // The name was lowered above, so "CLIP.MP4" is announced as a video too. Other file
        // records get the file label with their name in its original case.
        if (name.endsWith(QLatin1String(".mp4")) || name.endsWith(QLatin1String(".mov")))
            return text("chat.preview.shortVideo");
        return filePreview(content);
    }
    return content;
}

} // namespace

// Picks the preview by message type. Types with fixed wording ignore the content, others parse it
// for a name, kind or count, and the parsers return default records for bad content, so a label is
// still produced. selfUid is only passed on to the revoke text.
QString ChatMessage::previewFor(const ChatMessage &message, const std::optional<QString> &selfUid)
{
    const QString &content = message.content;
    switch (message.msgType) {
    case MessageType::Image:
        return text("chat.preview.image");
    case MessageType::Voice:
        return text("chat.preview.voice");
    case MessageType::GiftSend:
        return text("chat.preview.giftSend");
    case MessageType::GiftGet:
        return text("chat.preview.giftGet");
    case MessageType::File:
        return filePreview(content);
    case MessageType::ShortVideo:
        return text("chat.preview.shortVideo");
    case MessageType::Contact:
        // Unreadable content parses as type 0 and so is previewed as a personal contact.
        return ContactMeta::tryParse(content).isGroupCard() ? text("chat.preview.groupCard")
                                                            : text("chat.preview.contact");
    case MessageType::Location: {
        const LocationMeta meta = LocationMeta::tryParse(content);
        const QString label = text("chat.preview.location");
        // An absent title and an empty one both leave the bare label, without a trailing space.
        const QString title = meta.locationTitle.value_or(QString());
        return title.isEmpty() ? label : label + QLatin1Char(' ') + title;
    }
    case MessageType::VoipRecord: {
        const VoipRecordMeta meta = VoipRecordMeta::tryParse(content);
        // Call type 0 is voice; every other value is shown as a video call.
        return (meta.voipType == 0 ? text("chat.preview.voiceCall") : text("chat.preview.videoCall"))
            + meta.previewSuffix();
    }
    case MessageType::RedPacket:
        return RedPacketMeta::tryParse(content).isTransfer() ? text("chat.preview.transfer")
                                                             : text("chat.preview.redPacket");
    case MessageType::Meeting:
        return text("chat.preview.meeting");
    case MessageType::Dapp:
        return text("chat.preview.dapp");
    case MessageType::ImageAlbum:
        return albumPreview(ImageAlbum::tryParse(content));
    case MessageType::System:
        return qv::models::systemDisplay(content);
    case MessageType::RevokeNotice:
        return RevokedMeta::displayText(content, selfUid);
    case MessageType::RevokeCommand:
        // A revoke command has no text of its own, so callers get an empty string.
        return {};
    default:
        // Unknown types end up here with plain text, so a type without a case shows its raw
        // content unless that is an album, notice or file record.
        return structuredTextPreview(content, selfUid);
    }
}
