/*
 * Turns packets from the IM client and stored offline records into database messages, conversation
 * updates and notifications. Live packets enter through the callbacks set by wire(), are sorted by
 * type number, and chat messages go on to be checked, stored, counted and announced in that order.
 * Offline records share the take-back handling and the insert-if-new step but raise no
 * notification. A burst holds one transaction around many live packets, and its commit result is
 * returned to the client. Work runs in coroutines, so the code checks after an await that the
 * service still exists before using it again.
 */
#include "app/im/session/receive_service.h"

#include "app/core/models/local_time.h"
#include "app/im/session/companion_device_service.h"
#include "app/im/session/revoke_service.h"
#include "app/im/session/service_commons.h"
#include "app/im/session/session_services.h"
#include "app/im/session/sign_in_state.h"

#include "app/im/session/call_record_service.h"
#include "app/im/session/conversation_service.h"
#include "app/im/session/session_environment.h"
#include "app/im/im_client.h"
#include "app/im/session/roster_service.h"

#include "app/core/models/epoch_clamp.h"

#include "app/media/emoji_text.h"
#include "app/core/db/chat_database.h"
#include "app/core/models/revoked_meta.h"
#include "app/im/api/roster_api.h"
#include "app/im/lists/conversation_order.h"
#include "app/im/lists/conversation_title.h"
#include "app/im/lists/roster_display.h"
#include "app/im/rest/rest_response.h"
#include "app/im/session/wire_string.h"
#include "app/core/sqlite/sqlite.h"
#include "platform/log.h"

#include <QPointer>
#include <QUuid>

#include <algorithm>

namespace {

const QString kSessionReceiveTag = QStringLiteral("【IM收包】");

// Stands in for a missing fingerprint. It is random, so a second delivery of the same message
// without a fingerprint gets a different one.
QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A value's text: none gives "", a text unchanged, an object or list its JSON
// text, anything else its text form.
QString imMessageContent(const Json *value)
{
    if (!value || value->is_null())
        return {};
    if (value->is_string())
        return qv::json::qstr(value->get<std::string>());
    if (value->is_object() || value->is_array())
        return qv::json::dumpText(*value);
    return qv::json::toText(*value);
}

// Goes through the value's text form, so surrounding spaces do not matter: " 45 " gives 45. A
// missing key, text that is not a whole number and a number outside the range of int all give 0,
// so callers cannot tell these from a real 0.
int decimalOf(const Json &object, std::string_view key)
{
    const Json *value = qv::json::find(object, {key});
    if (!value)
        return 0;
    bool ok = false;
    const int n = qv::json::toText(*value).trimmed().toInt(&ok);
    return ok ? n : 0;
}

// Anything but a list gives an empty result. Nested objects and lists become JSON text, so each
// item yields exactly one entry and the order is kept.
QStringList textList(const Json *value)
{
    QStringList out;
    if (!value || !value->is_array())
        return out;
    for (const Json &item : *value)
        out.append(item.is_object() || item.is_array() ? qv::json::dumpText(item) : qv::json::toText(item));
    return out;
}

// The offline record's "at": a list, or a text holding a JSON list, or a
// comma-separated text.
QStringList offlineAtList(const Json *value)
{
    if (!value)
        return {};
    if (value->is_array())
        return textList(value);
    if (value->is_string()) {
        const QString text = qv::json::qstr(value->get<std::string>());
        if (text.isEmpty())
            return {};
        // Parsing comes first because a JSON list also contains commas. ["a","b"] decodes to two
        // entries; a,b fails to parse and is split below. A bare 0 does parse, but not to a list,
        // so it too reaches the split and gives the single entry 0.
        if (const auto decoded = qv::json::parse(text); decoded && decoded->is_array())
            return textList(&*decoded);
        return text.split(QLatin1Char(','));
    }
    return {};
}

// Live bodies and offline records use the same quote keys, so both paths fill the message here. A
// missing status or type becomes 0.
void sessionReceiveReadQuote(ChatMessage &m, const Json &body)
{
    m.quoteFp = wireString(body, "quote_fp");
    m.quoteSenderUid = wireString(body, "quote_sender_uid");
    m.quoteSenderNick = wireString(body, "quote_sender_nick");
    m.quoteContent = wireString(body, "quote_content");
    m.quoteStatus = decimalOf(body, "quote_status");
    m.quoteType = decimalOf(body, "quote_type");
}

// The type in front keeps a person and a group with the same id apart: type 1 and id 400 give
// "1:400".
QString muteKey(int alarmType, const QString &id)
{
    return QString::number(alarmType) + QLatin1Char(':') + id;
}

// These type numbers go to the call handler and never reach the chat code. All of them fit in an
// int, which the caller relies on when it narrows the type.
bool isCallSignal(qint64 typeu)
{
    switch (typeu) {
    case 14: case 17: case 18: case 19: case 20: case 31: case 32: case 33: case 34: case 35: case 60: case 61:
        return true;
    default:
        return false;
    }
}

// The conversation list shows the chat's last line. A recall notice stands
// where the recalled message stood, so a message sent after that one stays
// the last line; the notice is it only when nothing came after.
QCoro::Task<QString> lastLinePreview(ChatDatabase *db, ChatMessage notice, QString me)
{
    QCoro::Task<DbResult<QList<ChatMessage>>> loading = db->loadMessages(notice.chatType, 1, notice.toId);
    const DbResult<QList<ChatMessage>> newest = co_await loading;
    // A failed or empty read still needs a preview, so the notice itself supplies it.
    if (!newest || newest->isEmpty())
        co_return ChatMessage::previewFor(notice, me);
    co_return ChatMessage::previewFor(newest->last(), me);
}

} // namespace

// Its lifetime is that of the burst's transaction: beginBurst() creates it, endBurst() commits and
// destroys it.
struct ReceiveService::Burst
{
    explicit Burst(ChatDatabase &db)
        : batch(db)
    {
    }
    ChatDatabase::Batch batch;
};

// Installs no callbacks; packets arrive only once wire() has been called.
ReceiveService::ReceiveService(ServiceCommons &commons, SignInState &signIn, RosterService &roster,
                               ConversationService &conversations, RevokeService &revokes,
                               CompanionDeviceService &companion, QObject *parent)
    : QObject(parent),
      m_commons(commons),
      m_signIn(signIn),
      m_roster(roster),
      m_conversations(conversations),
      m_revokes(revokes),
      m_companion(companion)
{
}

// unwire() reads the environment, so the commons and the client it points to must still be alive
// at this point.
ReceiveService::~ReceiveService()
{
    unwire();
}

// The client, database, call service and notification functions in here may be unset, so users of
// them test first.
const SessionEnvironment &ReceiveService::env() const
{
    return m_commons.environment();
}

void ReceiveService::wire()
{
    ImClient *im = env().im;
    if (!im)
        return;
    // The callbacks live in the client and may outlast this object. Capturing a QPointer instead
    // of this lets them see that it is gone.
    QPointer<ReceiveService> guard(this);
    // The returned task is not awaited. The coroutine starts at once and may go on after this
    // callback returns, which is why onImMessage takes its arguments by value: references to the
    // client's strings could dangle.
    im->onMessage = [guard](const QString &fp, const QString &from, const QString &content, qint64 typeu) {
        if (guard)
            guard->onImMessage(fp, from, content, typeu);
    };
    im->onMessageBurstBegin = [guard]() {
        if (guard)
            guard->beginBurst();
    };
    // With the service gone there is nothing left to commit, so the burst counts as successful.
    im->onMessageBurstEnd = [guard]() { return !guard || guard->endBurst(); };
}

void ReceiveService::unwire()
{
    // A set onMessage stands for all three callbacks, since they are set and cleared together. A
    // second call does nothing.
    if (ImClient *im = env().im; im && im->onMessage) {
        im->onMessage = nullptr;
        im->onMessageBurstBegin = nullptr;
        im->onMessageBurstEnd = nullptr;
    }
}

void ReceiveService::beginBurst()
{
    // A begin while a burst is already open keeps the open one. Without an open database no burst
    // is made, and endBurst() then reports success.
    if (!m_burst && env().database && env().database->isOpen())
        m_burst = std::make_unique<Burst>(*env().database);
}

bool ReceiveService::endBurst()
{
    if (!m_burst)
        return true;
    // The result is kept before the reset destroys the batch. The reset happens on failure too, so
    // that the next beginBurst() can open a new transaction.
    const bool committed = m_burst->batch.commit();
    m_burst.reset();
    if (!committed)
        qv::log::line(qv::log::im(), kSessionReceiveTag, QStringLiteral("received messages not committed; left unacknowledged"));
    return committed;
}

QCoro::Task<void> ReceiveService::onImMessage(QString fingerPrint, QString from, QString content, qint64 typeu)
{
    // Also a precondition for the code below: handleChatMessage() reads the user without testing
    // it again.
    if (!m_signIn.user())
        co_return;
    qv::log::line(qv::log::im(), kSessionReceiveTag, QStringLiteral("typeu=%1 from=%2 fp=%3").arg(typeu).arg(from, fingerPrint));
    const QString me = m_signIn.user()->userUid;
    // Multi-device sync and the credential relay speak for the user's own
    // account: only the server or the user's own uid may send them.
    if (typeu == 52 || typeu == 55) {
        if (from != QStringLiteral("0") && from != me) {
            qv::log::line(qv::log::im(), kSessionReceiveTag, QStringLiteral("typeu=%1 fp=%2 refused: not from the server or own uid")
                                    .arg(typeu)
                                    .arg(fingerPrint));
            co_return;
        }
        if (typeu == 55) {
            co_await m_companion.onCredentialRelay(content);
            co_return;
        }
        // A message the phone mirrored is handled as if it came itself.
        if (std::optional<CompanionDeviceService::MirroredMessage> mirrored = m_companion.onMultiDeviceSync(content))
            co_await onImMessage(mirrored->fingerPrint, mirrored->from, mirrored->content, mirrored->typeu);
        // A mirrored message has by now passed through this function with its own sender and type,
        // and so met the same checks as a direct one. A sync packet that yields none ends here as
        // well.
        co_return;
    }
    if (isCallSignal(typeu)) {
        // Without a call service the signal is still consumed, so it is not logged as an ignored
        // type.
        if (env().calls)
            env().calls->handleSignal(content, from, int(typeu));
        co_return;
    }
    if (typeu == 3 || typeu == 45) {
        co_await handleChatMessage(fingerPrint, from, content, typeu == 45);
        co_return;
    }
    if (typeu == RosterApi::kTypeuAddFriend || typeu == RosterApi::kTypeuAgreeFriend
        || typeu == RosterApi::kTypeuRejectFriend) {
        QCoro::Task<void> handled = m_roster.onFriendCommand(typeu);
        co_await handled;
        co_return;
    }
    qv::log::line(qv::log::im(), kSessionReceiveTag, QStringLiteral("ignore typeu=%1 fp=%2").arg(typeu).arg(fingerPrint));
}

// The order matters: the sender check comes before anything is changed, take-backs before the
// message is built because they can set its time, and notifications after the commit. The strings
// are taken by value because they must live across the awaits.
QCoro::Task<void> ReceiveService::handleChatMessage(QString fingerPrint, QString from, QString content,
                                                       bool isGroup)
{
    QPointer<ReceiveService> guard(this);
    ChatDatabase *db = env().database;
    const std::optional<Json> decoded = qv::json::parseObject(content);
    if (!decoded || !db) {
        qv::log::line(qv::log::im(), kSessionReceiveTag, QStringLiteral("IM body json 解析失败: body is not a JSON object (fp=%1)").arg(fingerPrint));
        co_return;
    }
    const Json &body = *decoded;
    const QString me = m_signIn.user()->userUid;
    // A body without "f" takes the packet's sender, which then passes the check below.
    const QString sender = qv::json::optText(body, {"f"}).value_or(from);
    // The sender named in the body must be the packet's sender, or the
    // user's own uid relayed by the server (a copy from another device).
    if (sender != from && !(from == QStringLiteral("0") && sender == me)) {
        qv::log::line(qv::log::im(), kSessionReceiveTag, QStringLiteral("typeu=%1 fp=%2 dropped: sender does not match the packet")
                                .arg(isGroup ? 45 : 3)
                                .arg(fingerPrint));
        co_return;
    }
    const QString to = qv::json::text(body, {"t"});
    const int msgType = decimalOf(body, "ty");
    const QString text = imMessageContent(qv::json::find(body, {"m"}));
    const std::optional<QString> nickName = qv::json::optText(body, {"nickName"});
    // The chat is filed under the other side. For user A, a message from B and A's own message to
    // B both belong to peer B; a group message belongs to the group id.
    const QString peer = isGroup ? to : (sender == me ? to : sender);
    const bool isOutgoing = sender == me;
    const int chatType = isGroup ? ChatType::Group : ChatType::Single;

    if (msgType == MessageType::VoipRecord) {
        const VoipRecordMeta meta = VoipRecordMeta::tryParse(text);
        // This looks for the call by peer, call data and current time, not by fingerprint, so a
        // record repeated under another fingerprint can be dropped too.
        const bool duplicate = co_await CallRecordService::hasRecentVoipRecord(db, peer, meta, localTimeAt(m_commons.nowMs()));
        if (!guard || duplicate)
            co_return;
    }
    std::optional<QDateTime> noticeTime;
    const RevokeService::ReceivedTakeBack takeBack =
        co_await m_revokes.takeBackReceived(msgType, text, sender, peer, chatType);
    if (!guard)
        co_return;
    // Two kinds are told apart here. A command changes what is stored but adds no line of its own,
    // so it ends in this block. A notice goes on and is stored as a message below.
    if (takeBack.isTakeBack) {
        if (takeBack.isCommand && !takeBack.namesMessage)
            co_return;
        if (takeBack.refused) {
            qv::log::line(qv::log::im(), kSessionReceiveTag, QStringLiteral("typeu=%1 fp=%2 revoke refused: sender has no right")
                                    .arg(isGroup ? 45 : 3)
                                    .arg(fingerPrint));
            co_return;
        }
        noticeTime = takeBack.removedMessageTime;
        if (takeBack.isCommand) {
            // Only the chat on screen needs to read its messages again.
            if (m_conversations.activeConversationId() == peer)
                m_conversations.bumpRevision();
            m_commons.notify(ServiceCommons::Messages | ServiceCommons::Conversations);
            co_return;
        }
    }

    ChatMessage message;
    message.fingerprint = fingerPrint.isEmpty() ? newUuid() : fingerPrint;
    message.fromUid = sender;
    message.toId = peer;
    message.chatType = chatType;
    message.msgType = msgType;
    message.content = text;
    message.nickName = nickName;
    // A one-to-one chat body names no sender (only group bodies carry
    // "nickName"), so a friend's message takes the nickname from the roster,
    // as the server's offline records do; the chat page draws the sender's
    // name and avatar from it.
    if (!isGroup && !isOutgoing && nickName.value_or(QString()).isEmpty()) {
        const auto friendIt = std::find_if(m_roster.friends().cbegin(), m_roster.friends().cend(),
                                           [&](const FriendEntity &f) { return f.userUid == sender; });
        if (friendIt != m_roster.friends().cend() && !friendIt->nickname.isEmpty())
            message.nickName = friendIt->nickname;
    }
    message.parentFp = qv::json::optText(body, {"parentFp"});
    const QDateTime arrivedAt = localTimeAt(m_commons.nowMs());
    // A notice takes the place of the removed message: if that one was from 10:00 and the notice
    // arrives at 10:05, the notice is stored with 10:00. The conversation is still touched with
    // 10:05.
    message.time = noticeTime && noticeTime->isValid() ? *noticeTime : arrivedAt;
    message.isOutgoing = isOutgoing;
    sessionReceiveReadQuote(message, body);

    // The message and its conversation are written together (a savepoint
    // inside the burst's transaction), before the transport acknowledges the
    // packet.
    std::optional<ChatDatabase::Batch> batch;
    // Held in an optional so that it can be ended before the notifications, not at the end of the
    // function.
    batch.emplace(*db);
    // A message delivered twice is stored, counted and announced once.
    const auto inserted = co_await db->insertMessageIfNew(message);
    if (!guard)
        co_return;
    // An error and a known message are different results. The error stops here; a known message
    // goes on with duplicate set, so the conversation is still refreshed but nothing is counted or
    // announced.
    if (!inserted) {
        qv::log::line(qv::log::im(), kSessionReceiveTag, QStringLiteral("IM body json 解析失败: ") + inserted.error());
        co_return;
    }
    const bool duplicate = !inserted.value();

    if (isGroup && !isOutgoing) {
        const QStringList at = textList(qv::json::find(body, {"at"}));
        // The mark is set by the user's own uid or by the entry "0".
        if (at.contains(me) || at.contains(QStringLiteral("0")))
            m_conversations.markAtMe(muteKey(AlarmType::Group, peer));
    }

    // The title falls back to what is at hand: the group id for an unknown group; for a person the
    // roster name, then the body's nickname, then the uid.
    QString title;
    bool unknownGroup = false;
    bool unknownFriend = false;
    if (isGroup) {
        const GroupEntity *group = m_roster.groupById(peer);
        title = group ? group->gName : peer;
        unknownGroup = !group;
    } else {
        const auto friendIt = std::find_if(m_roster.friends().cbegin(), m_roster.friends().cend(),
                                           [&](const FriendEntity &f) { return f.userUid == peer; });
        title = friendIt != m_roster.friends().cend() ? friendIt->displayName() : nickName.value_or(peer);
        // The user's own message to somebody outside the roster does not start a lookup.
        unknownFriend = friendIt == m_roster.friends().cend() && !isOutgoing;
    }
    const bool isActive = m_conversations.activeConversationId() == peer;
    QString preview = ChatMessage::previewFor(message, me);
    if (noticeTime) {
        preview = co_await lastLinePreview(db, message, me);
        if (!guard)
            co_return;
    }
    // The first argument is true only for a new incoming message in a chat that is not open. A
    // repeat, or a copy of the user's own message, passes false.
    co_await m_conversations.touchConversation(!isOutgoing && !isActive && !duplicate, isGroup, peer, preview, arrivedAt, title);
    if (!guard)
        co_return;
    // Committed before the revision and the notifications, so that whoever reads the database in
    // response finds the message there.
    if (!batch->commit())
        qv::log::line(qv::log::im(), kSessionReceiveTag, QStringLiteral("message fp=%1 not committed").arg(message.fingerprint));
    batch.reset();
    if (isActive)
        m_conversations.bumpRevision();
    // Passes the nickname from the body, not message.nickName, which may have been filled from the
    // roster and would tell the roster side nothing new.
    if (!isGroup && !isOutgoing)
        m_conversations.applyIncomingFriendNick(peer, nickName);
    m_commons.notify(ServiceCommons::Messages | ServiceCommons::Conversations | ServiceCommons::Roster);
    // A new system message in a group goes to the notice handler even if the group is unknown; the
    // lookup is the alternative, not an addition.
    if (isGroup && msgType == MessageType::System && !duplicate)
        m_roster.onGroupNotice(peer);
    else if (unknownGroup)
        m_roster.learnUnknown(true, peer);
    if (unknownFriend)
        m_roster.learnUnknown(false, peer);
    // An open chat does not stop the notification here; isActive is handed on with it instead.
    if (!isOutgoing && !duplicate
        && !m_conversations.isConversationMuted(isGroup ? AlarmType::Group : AlarmType::Single, peer))
        co_await notifyIncoming(message, isGroup, peer, title, isActive);
}

// Runs after the conversation was touched, so the unread total used as the badge is read after
// that update.
QCoro::Task<void> ReceiveService::notifyIncoming(ChatMessage message, bool isGroup, QString peer, QString title,
                                                    bool isActive)
{
    if (!env().showNotification || !m_signIn.user())
        co_return;
    QPointer<ReceiveService> guard(this);
    const QString preview = ChatMessage::previewFor(message, m_signIn.user()->userUid);
    QString icon;
    if (env().notificationIcon) {
        // A group notification shows the sender's avatar, a one-to-one notification the peer's.
        const std::optional<QString> avatarUid = isGroup ? message.fromUid : peer;
        const QString avatar = RosterDisplay::avatarFileName(m_roster.friends(), m_signIn.user(), avatarUid).value_or(QString());
        QVariantMap headers;
        if (!m_signIn.user()->token.isEmpty())
            headers.insert(QStringLiteral("Authorization"), m_signIn.user()->token);
        const QString sender = message.fromUid;
        // Getting the icon may suspend, and the service can be destroyed meanwhile; the unread
        // total below needs it alive.
        icon = co_await env().notificationIcon(avatar, headers, isGroup, peer, sender);
        if (!guard)
            co_return;
    }
    const QString nick = message.nickName.value_or(QString());
    SessionEnvironment::MessageNotification n;
    n.activeConversation = isActive;
    n.badge = m_conversations.unreadTotal();
    // In a group the sender is put in front, as in "Bo: hello". Without a nickname the preview
    // stands alone.
    n.body = isGroup && !nick.isEmpty() ? nick + QStringLiteral(": ") + preview : preview;
    n.iconPath = icon;
    n.title = title;
    co_await env().showNotification(n);
}

QCoro::Task<void> ReceiveService::loadOffline(QString uid)
{
    QPointer<ReceiveService> guard(this);
    Json args = Json::object();
    args["user_uid"] = qv::json::utf8(uid);
    args["from_user_uid"] = nullptr;
    args["include_fp"] = "1";
    const RestResponse reply = co_await m_commons.restClient().post(1008, 4, 8, args);
    if (!guard)
        co_return;
    const std::optional<QString> value = reply.returnValueAsString();
    // The text "null" counts as no records, like an empty value. A failed request also ends
    // quietly here.
    if (!reply.success || !value || value->isEmpty() || *value == QStringLiteral("null"))
        co_return;
    // The return value is itself JSON text, so it needs a parse of its own.
    const std::optional<Json> list = qv::json::parse(*value);
    if (!list || !list->is_array()) {
        // Nothing usable: the roster refresh waiting on this still completes.
        qv::log::line(qv::log::im(), kSessionReceiveTag, QStringLiteral("offline reply is not a list; ignored"));
        co_return;
    }
    co_await ingestOfflineBatch(*list);
}

// Stores the records in list order. The list is taken by value because the loop refers to its
// items across awaits. It does not notify; that is left to the caller.
QCoro::Task<void> ReceiveService::ingestOfflineBatch(Json records)
{
    if (!records.is_array() || !env().database)
        co_return;
    // One transaction for the batch: one commit instead of two per record.
    std::optional<ChatDatabase::Batch> batch;
    batch.emplace(*env().database);
    QPointer<ReceiveService> guard(this);
    m_conversations.beginConversationBatch();
    bool openChatChanged = false;
    for (const Json &record : records) {
        // An entry that is not an object is skipped without giving up the rest.
        if (!record.is_object())
            continue;
        const QString changed = co_await storeOfflineRecord(record);
        if (!guard)
            co_return;
        // Once true it stays true. The empty test is needed because a record that changed nothing
        // returns "", which would otherwise equal an empty active id.
        openChatChanged = openChatChanged
                          || (!changed.isEmpty() && m_conversations.activeConversationId() == changed);
    }
    // Ended while the transaction is still open, so any database writes made here fall under the
    // same commit.
    m_conversations.endConversationBatch();
    if (!batch->commit())
        qv::log::line(qv::log::im(), kSessionReceiveTag, QStringLiteral("offline batch not committed"));
    // The chat on screen reads its messages again at the caller's notification.
    if (openChatChanged)
        m_conversations.bumpRevision();
}

// Stores a single record with no batch around it. The changed peer is discarded, so refreshing the
// open chat is up to the caller.
QCoro::Task<void> ReceiveService::ingestOffline(Json record)
{
    if (!record.is_object())
        co_return;
    co_await storeOfflineRecord(std::move(record));
}

// Returns the peer whose messages changed, or "" if nothing did: no user or database, a failed
// insert, a duplicate, or a command that names no message.
QCoro::Task<QString> ReceiveService::storeOfflineRecord(Json record)
{
    if (!m_signIn.user() || !env().database)
        co_return {};
    QPointer<ReceiveService> guard(this);
    ChatDatabase *db = env().database;
    const QString me = m_signIn.user()->userUid;
    // Only 2 means a group. A missing or unreadable chat_type reads as 0 and is treated as
    // one-to-one.
    const bool isGroup = decimalOf(record, "chat_type") == 2;
    const int msgType = decimalOf(record, "msg_type");
    const QString content = qv::json::text(record, {"msg_content"});
    QString fp = qv::json::text(record, {"msg_content2", "fingerprint"});
    if (fp.isEmpty())
        fp = newUuid();
    const QString sender = qv::json::text(record, {"user_uid"});
    const QString peer = isGroup ? qv::json::text(record, {"group_id"})
                                 : (sender == me ? qv::json::text(record, {"friend_user_uid"}) : sender);
    const std::optional<QString> nickName = qv::json::optText(record, {"nickName", "nickname"});
    const bool isOutgoing = sender == me;

    if (isGroup && !isOutgoing) {
        const QStringList at = offlineAtList(qv::json::find(record, {"at"}));
        if (at.contains(me) || at.contains(QStringLiteral("0")))
            m_conversations.markAtMe(muteKey(AlarmType::Group, peer));
    }
    const RevokeService::ReceivedTakeBack takeBack = co_await m_revokes.takeBackReceived(
        msgType, content, sender, peer, isGroup ? ChatType::Group : ChatType::Single);
    if (!guard)
        co_return {};
    // A command stores no line, but the chat it names a message in still has to be read again.
    if (takeBack.isCommand)
        co_return takeBack.namesMessage ? peer : QString();
    const std::optional<QDateTime> noticeTime = takeBack.removedMessageTime;

    ChatMessage message;
    message.fingerprint = fp;
    message.fromUid = sender;
    message.toId = peer;
    message.chatType = isGroup ? ChatType::Group : ChatType::Single;
    message.msgType = msgType;
    message.content = content;
    message.nickName = nickName;
    message.parentFp = qv::json::optText(record, {"parent_fp"});
    bool timeOk = false;
    const qint64 ms = qv::json::text(record, {"history_time2"}).trimmed().toLongLong(&timeOk);
    // The record's own time is used when it reads as a whole number of milliseconds; a missing or
    // unreadable one gives the current time.
    const QDateTime sentAt = localTimeAt(timeOk ? ms : m_commons.nowMs());
    message.time = noticeTime && noticeTime->isValid() ? *noticeTime : sentAt;
    message.isOutgoing = isOutgoing;
    sessionReceiveReadQuote(message, record);

    const auto inserted = co_await db->insertMessageIfNew(message);
    if (!guard)
        co_return {};
    if (!inserted) {
        qv::log::line(qv::log::im(), kSessionReceiveTag, QStringLiteral("offline record not stored: ") + inserted.error());
        co_return {};
    }
    const bool duplicate = !inserted.value();
    // Unlike for live messages, the title comes from the record and the roster is not asked.
    const QString title = isGroup ? qv::json::optText(record, {"group_name"}).value_or(peer) : nickName.value_or(peer);
    QString preview = ChatMessage::previewFor(message, me);
    if (noticeTime) {
        preview = co_await lastLinePreview(db, message, me);
        if (!guard)
            co_return {};
    }
    co_await m_conversations.touchConversation(!isOutgoing && !duplicate, isGroup, peer, preview, sentAt, title);
    // A duplicate reports no change, so it does not make the open chat read its messages again.
    co_return duplicate ? QString() : peer;
}
