// Message contents and the records built from server JSON: every payload
// reader takes the same text, the JSON ones also its parsed object; a revoke
// notice also as the line it shows and with the names the reader knows.

#include "fuzz_input.h"

#include "app/core/json/json.h"
#include "app/core/models/chat_message.h"
#include "app/core/models/contact_meta.h"
#include "app/core/models/conversation.h"
#include "app/core/models/dapp_info.h"
#include "app/core/models/file_meta.h"
#include "app/core/models/friend_entity.h"
#include "app/core/models/group_entity.h"
#include "app/core/models/group_share_item.h"
#include "app/core/models/image_album.h"
#include "app/core/models/location_meta.h"
#include "app/core/models/meeting_card_meta.h"
#include "app/core/models/red_packet_meta.h"
#include "app/core/models/revoked_meta.h"
#include "app/core/models/user_entity.h"
#include "app/core/models/voice_meta.h"
#include "app/core/models/voip_record_meta.h"

// Works in two stages: readers that take raw text run on every input, and those that take an
// object run only if the text parses to one. Results are dropped, except that the ids and nickname
// read from a revoke notice feed its display calls, and a built message or share is asked for what
// it derives.
QV_FUZZ_TARGET(message_payloads)
{
    const QString text = qv::fuzz::text(data, size);
    (void)VoiceMeta::tryParse(text);
    (void)FileMeta::tryParse(text);
    (void)LocationMeta::tryParse(text);
    (void)ContactMeta::tryParse(text);
    (void)ImageAlbum::tryParse(text);
    (void)RedPacketMeta::tryParse(text);
    const RevokedMeta revoked = RevokedMeta::tryParse(text);
    // Without a reader, then as each id the notice itself names, since an unrelated id would
    // hardly ever match. A missing id just repeats the first case.
    for (const std::optional<QString> &self : {std::optional<QString>(), revoked.uid, revoked.beUid})
        (void)RevokedMeta::displayText(text, self);
    QHash<QString, QString> names;
    if (revoked.uid)
        names.insert(*revoked.uid, QStringLiteral("{target} \"Ann\""));
    // If both ids are equal, this insert replaces the name set above. The nickname comes from the
    // input, and a missing one gives an empty name.
    if (revoked.beUid)
        names.insert(*revoked.beUid, revoked.nickName.value_or(QString()));
    (void)RevokedMeta::withNames(text, names);
    (void)VoipRecordMeta::tryParse(text);
    (void)MeetingCardMeta::tryParse(text);

    const auto object = qv::json::parseObject(text);
    if (!object)
        return 0;
    (void)DappInfo::fromJson(*object).toJson();
    (void)UserEntity::fromJson(*object);
    (void)FriendEntity::fromJson(*object);
    (void)GroupEntity::fromJson(*object);
    (void)Conversation::fromMap(*object);
    // The quote getters need a built message, so an object that gives none skips them.
    if (const auto message = ChatMessage::fromMap(*object)) {
        (void)message->quotePreviewLabel();
        (void)message->quotedAlbum();
    }
    const GroupShareItem share = GroupShareItem::fromJson(*object);
    (void)share.dappInfo();
    (void)share.toChatMessage(QStringLiteral("g"));
    return 0;
}
