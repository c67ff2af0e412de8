// Revoking a message (type-91 notice), deleting it for everybody (type-92
// command), deleting the local copy only, and the notices and commands
// received from others.
#include "app/im/session/revoke_service.h"

#include "app/im/session/message_service.h"
#include "app/im/session/roster_service.h"
#include "app/im/session/conversation_service.h"
#include "app/im/session/service_commons.h"
#include "app/im/session/session_environment.h"
#include "app/im/session/sign_in_state.h"

#include "app/core/l10n/app_strings.h"
#include "app/core/db/chat_database.h"
#include "app/core/models/revoked_meta.h"
#include "app/im/im_codes.h"
#include "platform/log.h"

#include <QPointer>
#include <QUuid>

namespace {
// The age is compared in whole minutes: revokeMessage divides both this value and the age by
// 60000. A message 119,999 ms old gives 1, below 2, and may be recalled; at 120,000 ms it gives 2
// and is refused. A window of 90 seconds would therefore act as one minute, so keep this a
// multiple of 60000.
constexpr qint64 kRevokeWindowMs = 2 * 60 * 1000;

// Who takes the message back and which one: in a group the message's parent
// when it has one, else the message itself.
Json takeBackBody(const UserEntity &user, const ChatMessage &message)
{
    // The fingerprint written here is what the receiving side reads back as fpForMessage in
    // takeBackReceived. A group message with parentFp "P" and fingerprint "F" is named as "P"; a
    // one-to-one message, or a group message with an absent or empty parent, is named as "F".
    const bool group = message.chatType == ChatType::Group;
    Json body = Json::object();
    body["uid"] = qv::json::utf8(user.userUid);
    body["nickName"] = qv::json::utf8(user.nickname);
    body["fpForMessage"] = qv::json::utf8(group && message.parentFp && !message.parentFp->isEmpty()
                                              ? *message.parentFp
                                              : message.fingerprint);
    return body;
}
} // namespace

RevokeService::RevokeService(ServiceCommons &commons, SignInState &signIn, RosterService &roster,
                             ConversationService &conversations, MessageService &messages, QObject *parent)
    : QObject(parent),
      m_commons(commons),
      m_signIn(signIn),
      m_roster(roster),
      m_conversations(conversations),
      m_messages(messages)
{
}

const SessionEnvironment &RevokeService::env() const
{
    return m_commons.environment();
}

// The error is filed under the message's conversation, and set before the notice goes out, so
// whoever is woken by it reads the new error.
void RevokeService::refuse(const ErrorText &error, const ChatMessage &message)
{
    m_signIn.setLastError(error, MessageService::conversationKeyOf(message));
    m_commons.notify();
}

// Outside a group, without a signed-in user, or for a group the roster does not hold, the answer
// is no. Rights then depend on the roster as last loaded, not on a question to the server.
bool RevokeService::hasGroupRights(const ChatMessage &message) const
{
    if (message.chatType != ChatType::Group || !m_signIn.user())
        return false;
    const GroupEntity *group = m_roster.groupById(message.toId);
    return group && ((group->ownerUid && *group->ownerUid == m_signIn.user()->userUid) || group->myIsAdmin);
}

QCoro::Task<bool> RevokeService::takenByServer(QString fingerprint, ChatMessage message, bool recall)
{
    // The service can be destroyed while the coroutine waits, so no member may be touched after a
    // co_await until this pointer has been checked. The parameters are taken by value for the same
    // reason: the caller's objects may be gone on resumption.
    QPointer<RevokeService> guard(this);
    // Until the server has taken it, the message stays as it is: the others
    // keep it when the server refuses (a member it no longer counts, say),
    // so the sender's copy stays too.
    const MessageService::ServerAnswer answer = co_await m_messages.serverAnswer(fingerprint);
    if (!guard)
        co_return false;
    if (answer.kind == MessageService::ServerAnswer::Taken) {
        // An earlier recall's or delete's failure is no longer what stands.
        for (const char *key : {"session.revokeFailed", "session.revokeRefused", "session.revokeNotTaken",
                                "session.deleteFailed", "session.deleteRefused", "session.deleteNotTaken"})
            if (m_signIn.lastErrorIs(QLatin1String(key))) {
                // The session holds a single last error, so the first key that matches is the only
                // one to clear and the loop ends there.
                m_signIn.setLastError(std::nullopt);
                m_commons.notify(ServiceCommons::SignIn);
                break;
            }
        co_return true;
    }
    const char *why = answer.kind == MessageService::ServerAnswer::Refused ? "refused"
                      : answer.kind == MessageService::ServerAnswer::Lost    ? "given up by the link"
                                                                               : "link gone before an answer";
    qv::log::line(qv::log::im(), QStringLiteral("IM "),
                  QStringLiteral("%1 of %2 not taken: %3 %4 %5")
                      .arg(recall ? QStringLiteral("recall") : QStringLiteral("delete for everybody"),
                           message.fingerprint, QString::fromLatin1(why))
                      .arg(answer.code)
                      .arg(answer.reason));
    const QString code = QString::number(answer.code);
    // Three texts per action, by how much is known. No verdict from the server gives "NotTaken"
    // without a code; a refusal with an empty reason gives "Failed" with the code; a refusal with
    // a reason gives "Refused" with both. A recall refused with code 7 and no reason thus shows
    // session.revokeFailed with code 7.
    if (answer.kind != MessageService::ServerAnswer::Refused)
        refuse({recall ? QStringLiteral("session.revokeNotTaken") : QStringLiteral("session.deleteNotTaken")}, message);
    else if (answer.reason.isEmpty())
        refuse({recall ? QStringLiteral("session.revokeFailed") : QStringLiteral("session.deleteFailed"),
                {{QStringLiteral("code"), code}}},
               message);
    else
        refuse({recall ? QStringLiteral("session.revokeRefused") : QStringLiteral("session.deleteRefused"),
                {{QStringLiteral("code"), code}, {QStringLiteral("reason"), answer.reason}}},
               message);
    co_return false;
}

QCoro::Task<bool> RevokeService::revokeMessage(ChatMessage message)
{
    if (!m_signIn.user())
        co_return false;
    QPointer<RevokeService> guard(this);
    // A message whose send failed reached nobody: a notice would tell the
    // others of a message they never got.
    if (m_messages.uploadFailedOf(message.fingerprint)) {
        refuse({QStringLiteral("chat.sendNotDelivered")}, message);
        co_return false;
    }
    // Group rights lift both limits below: an owner or administrator may recall other members'
    // messages, and messages of any age. Without them the message must be the user's own and
    // inside the window.
    const bool rights = hasGroupRights(message);
    if (!rights) {
        if (!message.isOutgoing) {
            refuse({QStringLiteral("session.revokeOwnOnly")}, message);
            co_return false;
        }
        const qint64 ageMs = m_commons.nowMs() - message.time.toMSecsSinceEpoch();
        if (ageMs / 60000 >= kRevokeWindowMs / 60000) {
            refuse({QStringLiteral("session.revokeTooOld")}, message);
            co_return false;
        }
    }
    const bool group = message.chatType == ChatType::Group;
    Json body = takeBackBody(*m_signIn.user(), message);
    // Set only when someone else's message is taken back, so that the notice can name its author
    // beside the one who recalled it. For the user's own message both fields stay out.
    if (rights && !message.isOutgoing && message.fromUid != m_signIn.user()->userUid) {
        body["beUid"] = qv::json::utf8(message.fromUid);
        if (message.nickName)
            body["beNickName"] = qv::json::utf8(*message.nickName);
    }
    if (message.msgType == MessageType::Text)
        body["originalContent"] = qv::json::utf8(message.content);
    // The text is serialised once, because the packet sent and the notice stored locally must
    // carry the same content.
    const QString text = qv::json::dumpText(body);
    const QString noticeFp = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Accepted means only that the link took the packet. The server's verdict is awaited in
    // takenByServer under noticeFp, the notice's own new fingerprint, not that of the recalled
    // message.
    const int code = m_messages.sendOutgoing(text, noticeFp, group, MessageType::RevokeNotice, message.toId);
    if (code != ImCode::Accepted) {
        refuse({QStringLiteral("session.revokeFailed"), {{QStringLiteral("code"), QString::number(code)}}}, message);
        co_return false;
    }
    const bool taken = co_await takenByServer(noticeFp, message, true);
    if (!taken || !guard)
        co_return false;
    // The copy keeps the original's fingerprint, time and sender, so the notice takes over the
    // message's place in the chat. What belonged only to the old content, its local file and its
    // quote, is cleared.
    ChatMessage notice = message;
    notice.msgType = MessageType::RevokeNotice;
    notice.content = text;
    notice.localPath.reset();
    notice.quoteFp.reset();
    notice.quoteSenderUid.reset();
    notice.quoteSenderNick.reset();
    notice.quoteContent.reset();
    notice.quoteStatus = 0;
    notice.quoteType = 0;
    if (env().database) {
        // The old row goes first, since the notice is inserted under the same fingerprint. This
        // runs only after the server took the recall; a refusal has already returned above with
        // the row untouched.
        co_await env().database->deleteMessageByFingerprint(message.fingerprint);
        if (!guard)
            co_return false;
        co_await env().database->insertMessage(notice);
        if (!guard)
            co_return false;
    }
    co_await m_conversations.refreshConversationPreview(message.toId, group);
    if (!guard)
        co_return false;
    m_conversations.noteMessagesChanged();
    co_return true;
}

QCoro::Task<bool> RevokeService::deleteMessageForAll(ChatMessage message)
{
    if (!m_signIn.user())
        co_return false;
    QPointer<RevokeService> guard(this);
    // The same ownership rule as in revokeMessage, but the message's age is not looked at here.
    if (!hasGroupRights(message) && !message.isOutgoing) {
        refuse({QStringLiteral("session.deleteOwnOnly")}, message);
        co_return false;
    }
    const bool group = message.chatType == ChatType::Group;
    const Json body = takeBackBody(*m_signIn.user(), message);
    const QString commandFp = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const int code = m_messages.sendOutgoing(qv::json::dumpText(body), commandFp, group, MessageType::RevokeCommand,
                                             message.toId);
    if (code != ImCode::Accepted) {
        refuse({QStringLiteral("session.deleteFailed"), {{QStringLiteral("code"), QString::number(code)}}}, message);
        co_return false;
    }
    // The false argument selects the session.delete error texts in takenByServer; a recall passes
    // true.
    const bool taken = co_await takenByServer(commandFp, message, false);
    if (!taken || !guard)
        co_return false;
    // Gone for everybody: the local copy goes as a local delete would take it.
    co_await deleteMessageLocal(message);
    co_return bool(guard);
}

// Also the last step of deleteMessageForAll. Nothing is sent from here. Without a database the
// deletion is skipped, but the preview is still refreshed and the change still announced.
QCoro::Task<void> RevokeService::deleteMessageLocal(ChatMessage message)
{
    QPointer<RevokeService> guard(this);
    if (env().database) {
        co_await env().database->deleteMessageByFingerprint(message.fingerprint);
        if (!guard)
            co_return;
    }
    co_await m_conversations.refreshConversationPreview(message.toId, message.chatType == ChatType::Group);
    if (!guard)
        co_return;
    m_conversations.noteMessagesChanged();
}

bool RevokeService::mayTakeBack(const ChatMessage &stored, const QString &revoker, const QString &peer,
                                int chatType) const
{
    // Checked before any right is considered, so a notice arriving in one conversation cannot
    // remove a message of another, even when its sender wrote that message.
    if (stored.chatType != chatType || stored.toId != peer)
        return false;
    if (stored.fromUid == revoker)
        return true;
    if (chatType != ChatType::Group)
        return false;
    // The client knows the owner of every group and whether the user is an
    // administrator; other members' administrator rights are not known here.
    const GroupEntity *group = m_roster.groupById(peer);
    if (!group)
        return false;
    // An owner who is not the user is recognised by ownerUid alone. The administrator flag
    // describes the user only, so it counts just when the revoker is the user, for instance a
    // recall they made on another device.
    return (group->ownerUid && *group->ownerUid == revoker)
        || (group->myIsAdmin && m_signIn.user() && revoker == m_signIn.user()->userUid);
}

QCoro::Task<RevokeService::ReceivedTakeBack> RevokeService::takeBackReceived(int msgType, QString content,
                                                                           QString sender, QString peer,
                                                                           int chatType)
{
    // The result is filled in step by step, and each early return hands back what is known so far.
    // A notice without a usable fingerprint returns isTakeBack true and namesMessage false; a
    // message of another type returns all defaults.
    ReceivedTakeBack result;
    if (msgType != MessageType::RevokeCommand && msgType != MessageType::RevokeNotice)
        co_return result;
    result.isTakeBack = true;
    result.isCommand = msgType == MessageType::RevokeCommand;
    const std::optional<QString> target = RevokedMeta::tryParse(content).fpForMessage;
    ChatDatabase *db = env().database;
    if (!target || target->isEmpty() || !db)
        co_return result;
    result.namesMessage = true;
    // Only the sender of the message, or the owner or an administrator of
    // its group, may take it back; and only in its own conversation.
    QPointer<RevokeService> guard(this);
    const QString named = *target;
    const auto stored = co_await db->messageByFingerprint(named);
    // Two layers are tested: the query may fail, or succeed and find no row. Both return
    // namesMessage true with refused false and no time, which the caller can tell apart from a
    // refusal.
    if (!guard || !stored || !stored.value())
        co_return result;
    if (!mayTakeBack(*stored.value(), sender, peer, chatType)) {
        result.refused = true;
        co_return result;
    }
    // A notice stands where the message stood, not at the end of the chat.
    result.removedMessageTime = stored.value()->time;
    const auto removed = co_await db->deleteMessageByFingerprint(named);
    if (guard && !removed)
        qv::log::line(qv::log::im(), QStringLiteral("【IM收包】"), QStringLiteral("IM body json 解析失败: ") + removed.error());
    co_return result;
}
