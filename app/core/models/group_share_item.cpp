/*
 * Turns a group's shared materials from server JSON into items, and items into chat messages or
 * DApp records. fromJson keeps the raw message content and also derives the file fields from it,
 * according to the message type. The free functions decide whether a message can be shared and
 * under which fingerprint. Both they and locateFp put the parent fingerprint before the message's
 * own.
 */
#include "app/core/models/group_share_item.h"

namespace {

// Decimal parse of a value's text form; 0 when absent or not an integer text.
qint64 decimal(const Json &object, std::string_view key)
{
    bool ok = false;
    // Going through the text form lets a number and a quoted number read alike: 42 and "42" both
    // give 42.
    const qint64 n = qv::json::text(object, {key}, QStringLiteral("0")).toLongLong(&ok);
    return ok ? n : 0;
}

} // namespace

GroupShareItem GroupShareItem::fromJson(const Json &object)
{
    using qv::json::text;
    GroupShareItem item;
    item.materialId = decimal(object, "material_id");
    item.srcUid = text(object, {"src_uid"});
    item.msgType = text(object, {"msg_type"});
    item.msgContent = text(object, {"msg_content"});
    item.msgTime2 = decimal(object, "msg_time2");
    item.fingerprint = text(object, {"fingerprint"});
    item.parentFp = text(object, {"parent_fp"});
    item.nickname = text(object, {"nickname"});

    // A picture's content is the file name itself. Types other than "12" may hold a JSON file
    // record, while "12" is a DApp card that dappInfo() reads on demand, so its file fields stay
    // empty.
    if (item.msgType == QLatin1String("1")) {
        item.fileName = item.msgContent;
    } else if (item.msgType != QLatin1String("12")) {
        if (const auto content = qv::json::parseObject(item.msgContent)) {
            item.fileName = text(*content, {"fileName"});
            item.fileMd5 = text(*content, {"fileMd5"});
            item.fileLength = decimal(*content, "fileLength");
        }
    }
    return item;
}

QString GroupShareItem::locateFp() const
{
    // Trimming makes a blank parent count as none: parent "  " with fingerprint " f1 " gives "f1".
    const QString parent = parentFp.trimmed();
    return parent.isEmpty() ? fingerprint.trimmed() : parent;
}

std::optional<DappInfo> GroupShareItem::dappInfo() const
{
    if (!isDapp() || msgContent.isEmpty())
        return std::nullopt;
    const auto content = qv::json::parseObject(msgContent);
    // The kind marker must match exactly, because DappInfo::fromJson never fails and would turn
    // any other object into a record of defaults.
    if (!content || qv::json::text(*content, {"kind"}) != QLatin1String("quorvex_dapp_card_v1"))
        return std::nullopt;
    return DappInfo::fromJson(*content);
}

ChatMessage GroupShareItem::toChatMessage(const QString &groupId) const
{
    ChatMessage m;
    // The message's own fingerprint is kept untrimmed; only when it is empty does the trimmed
    // parent take its place.
    m.fingerprint = fingerprint.isEmpty() ? locateFp() : fingerprint;
    m.fromUid = srcUid;
    m.toId = groupId;
    m.chatType = ChatType::Group;
    bool ok = false;
    const int type = msgType.toInt(&ok);
    // A type text that is not a number becomes 0.
    m.msgType = ok ? type : 0;
    m.content = msgContent;
    m.time = dateTimeFromMs(msgTime2);
    m.isOutgoing = false;
    m.nickName = nickname;
    if (!parentFp.isEmpty())
        m.parentFp = parentFp;
    return m;
}

std::optional<QString> groupShareFingerprint(const QString &fingerprint, const std::optional<QString> &parentFp)
{
    const QString parent = parentFp.value_or(QString()).trimmed();
    if (!parent.isEmpty())
        return parent;
    const QString own = fingerprint.trimmed();
    if (!own.isEmpty())
        return own;
    return std::nullopt;
}

bool canAddMessageToGroupShare(const QString &fingerprint, bool isGroup, bool isOwner, int msgType,
                               const std::optional<QString> &parentFp)
{
    if (!isGroup || !isOwner)
        return false;
    if (msgType != MessageType::Image && msgType != MessageType::File && msgType != MessageType::ShortVideo
        && msgType != MessageType::Dapp)
        return false;
    // The fingerprint comes last: a permitted type from the owner is still refused when both
    // fingerprints are blank.
    return groupShareFingerprint(fingerprint, parentFp).has_value();
}
