/*
 * Works out which menu entries a message gets and who may take it back, and maps entry keys and
 * answer codes to string keys. entryKeys leads: it stops at opensMenu, picks entries by message
 * type, then asks canRevoke and the group share check, both of which are given ownsGroupOf's
 * verdict or call it. The time comes in as an argument, and no result is kept between calls.
 */
#include "app/chat/chat_page/message_menu_rules.h"

#include "app/core/models/group_share_item.h"

#include <QHash>

namespace MessageMenuRules {

// The pointer leads into `groups`, so it is good only while that list lives unchanged; don't pass
// a temporary list and keep the result.
const GroupEntity *groupOf(const ChatMessage &message, const QList<GroupEntity> &groups)
{
    if (message.chatType != ChatType::Group)
        return nullptr;
    for (const GroupEntity &group : groups)
        if (group.gId == message.toId)
            return &group;
    return nullptr;
}

bool ownsGroupOf(const ChatMessage &message, const QList<GroupEntity> &groups, const QString &myUid)
{
    const GroupEntity *group = groupOf(message, groups);
    // Without the empty check, an empty uid would match a group whose ownerUid is empty too.
    return group && !myUid.isEmpty() && group->ownerUid == myUid;
}

bool canRevoke(const ChatMessage &message, const QList<GroupEntity> &groups, const QString &myUid, qint64 nowMs,
               bool sendFailed)
{
    // Tested before ownership, so a failed send rules out recall even for the group's owner.
    if (sendFailed)
        return false;
    // Comes before the sender and time tests, so it also holds for incoming messages and for those
    // without a valid time.
    if (ownsGroupOf(message, groups, myUid))
        return true;
    if (!message.isOutgoing || !message.time.isValid())
        return false;
    // Whole minutes, truncated: 1 min 59 s still counts as 1.
    const qint64 minutes = (nowMs - message.time.toMSecsSinceEpoch()) / 60'000;
    // An age of 119,999 ms gives 1 and passes; 120,000 ms gives 2 and fails. A message time ahead
    // of `nowMs` gives 0 or less and passes.
    return minutes < 2;
}

bool canDeleteForAll(const ChatMessage &message, const QList<GroupEntity> &groups, const QString &myUid)
{
    if (message.isOutgoing)
        return true;
    return ownsGroupOf(message, groups, myUid);
}

bool opensMenu(const ChatMessage &message)
{
    switch (message.msgType) {
    case MessageType::System:
    case MessageType::RevokeNotice:
    case MessageType::RevokeCommand:
        return false;
    default:
        return true;
    }
}

QStringList entryKeys(const ChatMessage &message, const QList<GroupEntity> &groups, const QString &myUid,
                      qint64 nowMs, bool sendFailed)
{
    if (!opensMenu(message))
        return {};
    const int type = message.msgType;
    QStringList keys;
    if (type == MessageType::Text)
        keys << QStringLiteral("copy");
    if (type == MessageType::Image)
        keys << QStringLiteral("scanQr");
    if (type == MessageType::Image || type == MessageType::File || type == MessageType::ShortVideo)
        keys << QStringLiteral("saveAs");
    // A list of exclusions: a message type not named here gets the entry.
    if (type != MessageType::Voice && type != MessageType::VoipRecord && type != MessageType::RedPacket)
        keys << QStringLiteral("forward");
    keys << QStringLiteral("favorite");
    const bool isGroup = message.chatType == ChatType::Group;
    if (canAddMessageToGroupShare(message.fingerprint, isGroup, ownsGroupOf(message, groups, myUid), type,
                                  message.parentFp))
        keys << QStringLiteral("groupShare");
    if (canRevoke(message, groups, myUid, nowMs, sendFailed))
        keys << QStringLiteral("revoke");
    // Offered whatever canDeleteForAll says; that function is not asked here.
    keys << QStringLiteral("delete");
    return keys;
}

QString labelKey(const QString &entryKey)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("copy"), QStringLiteral("common.copy")},
        {QStringLiteral("scanQr"), QStringLiteral("qr.scan")},
        {QStringLiteral("saveAs"), QStringLiteral("chat.saveAs")},
        {QStringLiteral("forward"), QStringLiteral("chat.forward")},
        {QStringLiteral("favorite"), QStringLiteral("chat.addFavorite")},
        {QStringLiteral("groupShare"), QStringLiteral("chat.addToGroupShare")},
        {QStringLiteral("revoke"), QStringLiteral("chat.revoke")},
        {QStringLiteral("delete"), QStringLiteral("common.delete")},
    };
    // An unknown key yields an empty string.
    return labels.value(entryKey);
}

QString groupShareResultKey(const std::optional<QString> &code)
{
    if (!code)
        return QStringLiteral("common.networkError");
    if (*code == QLatin1String("1"))
        return QStringLiteral("chat.addedToGroupShare");
    if (*code == QLatin1String("2"))
        return QStringLiteral("chat.ownerOnly");
    if (*code == QLatin1String("3"))
        return QStringLiteral("chat.msgNotSynced");
    return QStringLiteral("chat.addToGroupShareFailed");
}

} // namespace MessageMenuRules
