// Revoking a message (type-91 notice), deleting it for everybody (type-92
// command) and deleting the local copy only.
#include "app/im/session/session_controller.h"

#include "app/core/l10n/app_strings.h"
#include "app/media/emoji_text.h"
#include "app/core/db/chat_database.h"
#include "app/im/im_codes.h"

#include <QPointer>
#include <QUuid>

namespace {
// Ages are compared in whole minutes: 119999 ms counts as 1 and may still be revoked, 120000 ms
// counts as 2 and is refused.
constexpr qint64 kRevokeWindowMs = 2 * 60 * 1000;
} // namespace

// Rights over other people's messages exist only in a group whose owner or admin is the signed-in
// user. A single chat, a signed-out session or a group that groupById() does not find gives false,
// so the callers fall back to their rules for the user's own messages.
bool SessionController::hasGroupRights(const ChatMessage &message) const
{
    if (message.chatType != ChatType::Group || !m_user)
        return false;
    const GroupEntity *group = groupById(message.toId);
    return group && ((group->ownerUid && *group->ownerUid == m_user->userUid) || group->myIsAdmin);
}

// Permission is settled first, then the notice is sent, and local data changes only once the send
// is accepted, so a refusal leaves the stored message as it was. The message is taken by value
// because the coroutine still needs it after its waits.
QCoro::Task<bool> SessionController::revokeMessage(ChatMessage message)
{
    if (!m_user)
        co_return false;
    // Becomes null when the controller is destroyed; it is tested after each wait, before any
    // member is touched again.
    QPointer<SessionController> guard(this);
    const bool rights = hasGroupRights(message);
    // Group owners and admins skip both checks: they may revoke anyone's message, at any age.
    if (!rights) {
        if (!message.isOutgoing) {
            refuse(AppStrings::s(QStringLiteral("session.revokeOwnOnly")));
            co_return false;
        }
        const qint64 ageMs = nowMs() - message.time.toMSecsSinceEpoch();
        if (ageMs / 60000 >= kRevokeWindowMs / 60000) {
            refuse(AppStrings::s(QStringLiteral("session.revokeTooOld")));
            co_return false;
        }
    }
    const bool group = message.chatType == ChatType::Group;
    Json body = Json::object();
    body["uid"] = qv::json::utf8(m_user->userUid);
    body["nickName"] = qv::json::utf8(m_user->nickname);
    // In a group the notice names the message by its parentFp when there is one, otherwise by its
    // own fingerprint. The local deletion below uses the message's own fingerprint in either case.
    const QString target = group && message.parentFp && !message.parentFp->isEmpty() ? *message.parentFp
                                                                                      : message.fingerprint;
    body["fpForMessage"] = qv::json::utf8(target);
    // The original sender is named only when an owner or admin revokes somebody else's message;
    // revoking one's own leaves these keys out.
    if (rights && !message.isOutgoing && message.fromUid != m_user->userUid) {
        body["beUid"] = qv::json::utf8(message.fromUid);
        if (message.nickName)
            body["beNickName"] = qv::json::utf8(*message.nickName);
    }
    if (message.msgType == MessageType::Text)
        body["originalContent"] = qv::json::utf8(message.content);
    const QString text = qv::json::dumpText(body);
    const int code = sendOutgoing(text, QUuid::createUuid().toString(QUuid::WithoutBraces), group,
                                  MessageType::RevokeNotice, message.toId);
    if (code != ImCode::Accepted) {
        refuse(
            AppStrings::f(QStringLiteral("session.revokeFailed"), {{QStringLiteral("code"), QString::number(code)}}));
        co_return false;
    }
    // Starting from a copy keeps the fingerprint, chat and time, so the notice takes the place of
    // the original. The local file and the quote are cleared because they belonged to the old
    // content.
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
    if (m_env.database) {
        // The deletion has to come before the insertion: both rows carry the same fingerprint, so
        // the other way round the deletion would hit the notice as well.
        co_await m_env.database->deleteMessageByFingerprint(message.fingerprint);
        if (!guard)
            co_return false;
        co_await m_env.database->insertMessage(notice);
        if (!guard)
            co_return false;
    }
    // Runs after the database changes because the preview is read back from the stored messages.
    co_await refreshConversationPreview(message.toId, group);
    if (!guard)
        co_return false;
    // Moved on before the listeners are told, so one that reads the revision in its handler
    // already sees the new number.
    ++m_revision;
    notifyListeners(Messages | Conversations);
    co_return true;
}

// Follows the same path as revokeMessage(), with two differences: the user's own messages have no
// age limit, and the local row is removed without a notice in its place.
QCoro::Task<bool> SessionController::deleteMessageForAll(ChatMessage message)
{
    if (!m_user)
        co_return false;
    QPointer<SessionController> guard(this);
    if (!hasGroupRights(message) && !message.isOutgoing) {
        refuse(AppStrings::s(QStringLiteral("session.deleteOwnOnly")));
        co_return false;
    }
    const bool group = message.chatType == ChatType::Group;
    Json body = Json::object();
    body["uid"] = qv::json::utf8(m_user->userUid);
    body["nickName"] = qv::json::utf8(m_user->nickname);
    body["fpForMessage"] = qv::json::utf8(group && message.parentFp && !message.parentFp->isEmpty()
                                              ? *message.parentFp
                                              : message.fingerprint);
    const int code = sendOutgoing(qv::json::dumpText(body), QUuid::createUuid().toString(QUuid::WithoutBraces), group,
                                  MessageType::RevokeCommand, message.toId);
    if (code != ImCode::Accepted) {
        refuse(
            AppStrings::f(QStringLiteral("session.deleteFailed"), {{QStringLiteral("code"), QString::number(code)}}));
        co_return false;
    }
    if (m_env.database) {
        co_await m_env.database->deleteMessageByFingerprint(message.fingerprint);
        if (!guard)
            co_return false;
    }
    co_await refreshConversationPreview(message.toId, group);
    if (!guard)
        co_return false;
    ++m_revision;
    notifyListeners(Messages | Conversations);
    co_return true;
}

// Needs no sign-in, rights or age check, since nothing is sent and only this device's copy goes.
QCoro::Task<void> SessionController::deleteMessageLocal(ChatMessage message)
{
    QPointer<SessionController> guard(this);
    if (m_env.database) {
        co_await m_env.database->deleteMessageByFingerprint(message.fingerprint);
        if (!guard)
            co_return;
    }
    co_await refreshConversationPreview(message.toId, message.chatType == ChatType::Group);
    if (!guard)
        co_return;
    ++m_revision;
    notifyListeners(Messages | Conversations);
}

// Sets the conversation's last line from what is still stored and saves it. Does nothing when the
// conversation is not in the list or there is no database. It tells no listeners; the callers do
// that once it returns.
QCoro::Task<void> SessionController::refreshConversationPreview(QString id, bool isGroup)
{
    const int alarmType = isGroup ? AlarmType::Group : AlarmType::Single;
    auto it = std::find_if(m_conversations.begin(), m_conversations.end(),
                           [&](const Conversation &c) { return c.alarmType == alarmType && c.dataId == id; });
    if (it == m_conversations.end() || !m_env.database)
        co_return;
    QPointer<SessionController> guard(this);
    const int chatType = isGroup ? ChatType::Group : ChatType::Single;
    auto loading = m_env.database->loadMessages(chatType, 1, id);
    const auto newest = co_await loading;
    if (!guard)
        co_return;
    // Looked up again because the list may have changed during the wait, which would leave the
    // earlier iterator dangling.
    it = std::find_if(m_conversations.begin(), m_conversations.end(),
                      [&](const Conversation &c) { return c.alarmType == alarmType && c.dataId == id; });
    if (it == m_conversations.end())
        co_return;
    const std::optional<QString> me = m_user ? std::optional<QString>(m_user->userUid) : std::nullopt;
    // With no message left, or nothing loaded, the preview becomes empty instead of keeping the
    // deleted text.
    it->lastContent = newest && !newest->isEmpty() ? EmojiText::replace(ChatMessage::previewFor(newest->last(), me))
                                                   : QString();
    // Copied out of the list so that the save does not depend on an element that may move or
    // vanish while it waits.
    const Conversation updated = *it;
    co_await m_env.database->upsertConversation(updated);
}
