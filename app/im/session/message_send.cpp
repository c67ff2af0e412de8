// Text, voice and forwarded messages to a conversation. A message is stored
// only after the transport accepted it; a send the transport could not write
// (any code but 0) stores nothing and leaves its reason in lastError().
#include "app/im/session/message_service.h"

#include "app/core/async/signal_wait.h"
#include "app/core/models/local_time.h"
#include "app/im/session/roster_service.h"
#include "app/im/session/conversation_service.h"
#include "app/im/session/service_commons.h"
#include "app/im/session/session_services.h"
#include "app/im/session/sign_in_state.h"
#include "app/im/session/session_environment.h"

#include "app/core/db/chat_database.h"
#include "app/core/db/chat_mute_store.h"
#include "app/core/l10n/app_strings.h"
#include "app/im/im_client.h"
#include "app/im/im_codes.h"
#include "app/im/rest/voice_api.h"
#include "platform/log.h"

#include <QFile>
#include <QPointer>
#include <QUuid>

namespace {

// Sends text, voice and forwarded messages and follows each packet until the server settles it.
// sendMarked() is the gate for all of them: it writes the unacknowledged mark, hands the packet to
// the IM client and enters an accepted one in m_awaitingAck. The client's signals later take that
// entry out again and either drop the mark or turn it into a failed one. A packet awaited through
// serverAnswer() instead has its outcome put into m_answers, and the waiting coroutine picks it up
// there. The service may be destroyed during a co_await, so the coroutines test a QPointer before
// they touch a member again.
const QString kSessionSendTag = QStringLiteral("IM ");
// Compared with QString::size(), which counts UTF-16 units: an emoji outside the basic plane
// counts as two. 2000 units pass, 2001 are refused.
constexpr int kMaxTextLength = 2000;

} // namespace

// The four services are held by reference and must outlive this one. The IM client is not
// connected here, that is left to wire().
MessageService::MessageService(ServiceCommons &commons, SignInState &signIn, RosterService &roster,
                               ConversationService &conversations, QObject *parent)
    : QObject(parent),
      m_commons(commons),
      m_signIn(signIn),
      m_roster(roster),
      m_conversations(conversations)
{
    // `what` is a bit mask, and one notification can carry both Uploads and Link, so the two tests
    // are independent of each other.
    connect(&commons, &ServiceCommons::changing, this, [this](unsigned what) {
        if (what & ServiceCommons::Uploads)
            Q_EMIT uploadsChanged();
        if (what & ServiceCommons::Link)
            answerPacketsOfGoneLink();
    });
}

MessageService::~MessageService() = default;

const SessionEnvironment &MessageService::env() const
{
    return m_commons.environment();
}

// Does nothing while the environment has no client, so it has to be called once there is one.
// Calling it again for the same client is harmless: Qt::UniqueConnection refuses a second
// identical connection.
void MessageService::wire()
{
    ImClient *im = env().im;
    if (!im)
        return;
    connect(im, &ImClient::packetAcknowledged, this, &MessageService::onPacketAcknowledged, Qt::UniqueConnection);
    connect(im, &ImClient::packetsLost, this, &MessageService::onPacketsLost, Qt::UniqueConnection);
    connect(im, &ImClient::packetRefused, this, &MessageService::onPacketRefused, Qt::UniqueConnection);
}

// Awaited packets are answered before the table is emptied, or their coroutines would wait for an
// answer that cannot come any more. m_answers is left alone because those coroutines still have to
// take their answer from it. The unacknowledged marks in the database stay too, for
// reloadFailedSends() to settle later.
void MessageService::clear()
{
    // keys() is a copy, which the loop needs because answer() removes entries from the hash.
    for (const QString &fp : m_awaitingAck.keys())
        if (m_awaitingAck.value(fp).answerAwaited)
            answer(fp, {ServerAnswer::LinkGone});
    m_awaitingAck.clear();
    m_uploadFailed.clear();
}

QString MessageService::imSendFailText(int code)
{
    return imSendFailError(code).text();
}

// Two codes have a text of their own; any other one is shown as a number. Callers test for
// ImCode::Accepted first, since this function would word that as a failure too. The key of the
// Offline text also serves sendMarked() to recognise an error that is out of date.
ErrorText MessageService::imSendFailError(int code)
{
    if (code == ImCode::Offline)
        return {QStringLiteral("session.imOffline")};
    if (code == ImCode::LeftGroup)
        return {QStringLiteral("chat.groupLeft")};
    return {QStringLiteral("session.sendFailed"), {{QStringLiteral("code"), QString::number(code)}}};
}

// Built from toId, which in a message made by newOutgoing() is the friend or group it goes to.
QString MessageService::conversationKeyOf(const ChatMessage &message)
{
    return ChatMuteStore::keyOf(Conversation::alarmTypeForChatType(message.chatType), message.toId);
}

// None means that no upload is recorded, while 0 is an upload that has just begun. Callers must
// therefore test the optional itself and not its number.
std::optional<int> MessageService::uploadProgressOf(const QString &fingerprint) const
{
    const auto it = m_uploadProgress.constFind(fingerprint);
    return it == m_uploadProgress.cend() ? std::nullopt : std::optional<int>(*it);
}

bool MessageService::uploadFailedOf(const QString &fingerprint) const
{
    return m_uploadFailed.contains(fingerprint);
}

// The error is set before the notification, so listeners that read it find the new one. Pass a key
// when the open conversation may have changed since the send began.
void MessageService::refuse(const ErrorText &error, std::optional<QString> conversationKey)
{
    m_signIn.setLastError(error, conversationKey ? conversationKey : activeConversationKey());
    m_commons.notify();
}

std::optional<QString> MessageService::activeConversationKey() const
{
    if (!m_conversations.activeConversationId() || !m_conversations.activeChatType())
        return std::nullopt;
    return ChatMuteStore::keyOf(Conversation::alarmTypeForChatType(*m_conversations.activeChatType()),
                                *m_conversations.activeConversationId());
}

// The precondition of newOutgoing(), which dereferences the user, the conversation id and the chat
// type without a test of its own.
bool MessageService::canSendHere() const
{
    return m_signIn.user() && m_conversations.activeConversationId() && m_conversations.activeChatType();
}

ChatMessage MessageService::newOutgoing(int msgType, QString content, std::optional<QString> localPath) const
{
    ChatMessage m;
    // This fingerprint ties everything together: the database row, the packet, its
    // acknowledgement, the upload progress and the failed mark are all looked up by it.
    m.fingerprint = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m.fromUid = m_signIn.user()->userUid;
    m.toId = *m_conversations.activeConversationId();
    // Any chat type other than Group is sent as a single chat.
    m.chatType = *m_conversations.activeChatType() == ChatType::Group ? ChatType::Group : ChatType::Single;
    m.msgType = msgType;
    m.content = std::move(content);
    m.nickName = m_signIn.user()->nickname;
    // A group message names itself as its parent; in a single chat the field keeps its default.
    if (m.chatType == ChatType::Group)
        m.parentFp = m.fingerprint;
    m.time = localTimeAt(m_commons.nowMs());
    m.isOutgoing = true;
    m.localPath = std::move(localPath);
    return m;
}

// For callers that store the message after the link took it. With storedFirst false, a refused
// packet leaves no mark behind for a message that has no row.
int MessageService::sendOutgoing(const QString &content, const QString &fingerprint, bool isGroup, int msgType,
                                    const QString &toId, const std::optional<QStringList> &at)
{
    return sendMarked(content, fingerprint, isGroup, msgType, toId, at, false);
}

int MessageService::sendMarked(const QString &content, const QString &fingerprint, bool isGroup, int msgType,
                               const QString &toId, const std::optional<QStringList> &at, bool storedFirst)
{
    // Both early returns come before the mark is written, so they leave the database as it was.
    if (!env().im || !m_signIn.user())
        return ImCode::Offline;
    if (isGroup && m_roster.hasLeftGroup(toId))
        return ImCode::LeftGroup; // the server would drop it
    // Marked before the packet goes: whenever the program ends from here on
    // until the acknowledgement, the message is failed for the next run.
    storeSendUnacknowledged(fingerprint, true);
    // Mentions travel with group packets only; for a friend `at` is dropped.
    const int code = isGroup
                         ? env().im->sendGroupMessage(content, m_signIn.user()->userUid, toId, m_signIn.user()->nickname, at, fingerprint,
                                                      msgType)
                         : env().im->sendFriendMessage(content, m_signIn.user()->userUid, toId, fingerprint, msgType);
    // When the row already exists, the mark stays until the caller's markUploadFailed() replaces
    // it. Should the program end in between, the message still counts as failed.
    if (code != ImCode::Accepted && !storedFirst)
        storeSendUnacknowledged(fingerprint, false); // nothing is stored
    if (code == ImCode::Accepted) {
        // The acknowledgement handlers ignore fingerprints without an entry here, so a packet that
        // is not entered could neither be confirmed nor marked failed.
        m_awaitingAck.insert(fingerprint, SentTo{toId, isGroup});
        // A message went out: "not connected" is no longer true.
        if (m_signIn.lastErrorIs(imSendFailError(ImCode::Offline).key)) {
            m_signIn.setLastError(std::nullopt);
            m_commons.notify(ServiceCommons::SignIn);
        }
    }
    return code;
}

// Turns the client's signals into one awaited result. The flag set here makes the handlers call
// answer() instead of marking a message failed.
QCoro::Task<MessageService::ServerAnswer> MessageService::serverAnswer(QString fingerprint)
{
    // The entry may be gone because the answer has already come; then it waits in m_answers and is
    // returned at once. With neither an entry nor an answer there is nothing to wait for.
    if (const auto it = m_awaitingAck.find(fingerprint); it != m_awaitingAck.end()) {
        it->answerAwaited = true;
        storeSendUnacknowledged(fingerprint, false); // no stored message of its own
    } else if (!m_answers.contains(fingerprint))
        co_return ServerAnswer{ServerAnswer::LinkGone};
    QPointer<MessageService> guard(this);
    // The signal is shared by all waiters, so each one looks for its own fingerprint after waking.
    // If A and B are awaited and B is answered, A's coroutine finds nothing and waits again.
    while (!m_answers.contains(fingerprint)) {
        auto answered = qv::signalOrGone(this, &MessageService::serverAnswered); // named: g++ 12 and temporary awaiters
        co_await answered;
        if (!guard)
            co_return ServerAnswer{ServerAnswer::LinkGone};
    }
    // take() also removes the answer, so it is delivered once and the hash does not grow.
    co_return m_answers.take(fingerprint);
}

// The answer has to be stored before the signal goes out, because a woken coroutine looks for it
// in m_answers. Removing an entry that the caller has already erased does nothing.
void MessageService::answer(const QString &fingerprint, ServerAnswer answer)
{
    m_awaitingAck.remove(fingerprint);
    m_answers.insert(fingerprint, std::move(answer));
    Q_EMIT serverAnswered(fingerprint);
}

void MessageService::answerPacketsOfGoneLink()
{
    ImClient *im = env().im;
    const bool linkUp = im && im->canSend();
    QStringList gone;
    // Collected first and answered afterwards, since answer() changes the hash being walked. With
    // the link down every awaited packet qualifies; with it up, those the client no longer tracks.
    // Packets nobody awaits are left alone, as they may still be resent after a reconnect.
    for (auto it = m_awaitingAck.cbegin(); it != m_awaitingAck.cend(); ++it)
        if (it->answerAwaited && (!linkUp || !im->awaitsAcknowledgement(it.key())))
            gone.append(it.key());
    for (const QString &fp : gone) {
        // Not sent again after a re-login: the caller tells the user it failed.
        if (im)
            im->forgetSent(fp);
        answer(fp, {ServerAnswer::LinkGone});
    }
}

// A fingerprint without an entry has already been settled or cleared, and is ignored. An awaited
// packet has no mark to drop here, because serverAnswer() removed it when the wait began.
void MessageService::onPacketAcknowledged(const QString &fingerprint)
{
    const auto it = m_awaitingAck.constFind(fingerprint);
    if (it == m_awaitingAck.cend())
        return;
    if (it->answerAwaited) {
        answer(fingerprint, {ServerAnswer::Taken});
        return;
    }
    m_awaitingAck.erase(it);
    storeSendUnacknowledged(fingerprint, false);
}

void MessageService::onPacketsLost(const QStringList &fingerprints)
{
    // The server never took these: a message shown as sent would be lost
    // without a word, so it is marked failed instead.
    for (const QString &fp : fingerprints) {
        const auto it = m_awaitingAck.constFind(fp);
        if (it == m_awaitingAck.cend())
            continue;
        // A copy, because both answer() and erase() invalidate the iterator, while the destination
        // is still needed for the conversation key.
        const SentTo to = *it;
        if (to.answerAwaited) {
            answer(fp, {ServerAnswer::Lost});
            continue;
        }
        m_awaitingAck.erase(it);
        markUploadFailed(fp, {QStringLiteral("chat.sendNotDelivered")},
                         ChatMuteStore::keyOf(to.group ? AlarmType::Group : AlarmType::Single, to.toId));
    }
}

void MessageService::onPacketRefused(const QString &fingerprint, int code, const QString &reason)
{
    const auto it = m_awaitingAck.constFind(fingerprint);
    if (it == m_awaitingAck.cend())
        return;
    const SentTo to = *it;
    // Erased before markGroupLeft(): should that set off a Link notification,
    // answerPacketsOfGoneLink() can no longer end this packet as LinkGone ahead of the real
    // refusal.
    m_awaitingAck.erase(it);
    const QString conversation = ChatMuteStore::keyOf(to.group ? AlarmType::Group : AlarmType::Single, to.toId);
    // The code counts for groups only; in a single chat it falls through to the general refusal
    // text.
    const bool notAMember = code == ImRefusal::NotAMember && to.group;
    // The server no longer counts the user in the group: its chat turns
    // read-only now, not at the next roster load.
    if (notAMember)
        m_roster.markGroupLeft(to.toId);
    // An awaited packet gets the code and the words as they came, and nothing is marked failed.
    // The group has been marked as left by then in either case.
    if (to.answerAwaited) {
        answer(fingerprint, {ServerAnswer::Refused, code, reason});
        return;
    }
    if (notAMember) {
        markUploadFailed(fingerprint, imSendFailError(ImCode::LeftGroup), conversation);
        return;
    }
    // The server may give no words of its own; then the bare code is shown as the reason.
    const QString why = reason.isEmpty() ? QString::number(code) : reason;
    markUploadFailed(fingerprint, {QStringLiteral("chat.sendRefused"), {{QStringLiteral("reason"), why}}},
                     conversation);
}

QCoro::Task<std::optional<ChatMessage>> MessageService::sendText(QString text, QStringList mentioned)
{
    if (!canSendHere())
        co_return std::nullopt;
    // Trimmed for this test only: the text goes out with its spaces and line breaks. A blank one
    // ends quietly, without setting an error.
    if (text.trimmed().isEmpty())
        co_return std::nullopt;
    if (text.size() > kMaxTextLength) {
        refuse({QStringLiteral("session.textTooLong")});
        co_return std::nullopt;
    }
    QPointer<MessageService> guard(this);
    ChatMessage message = newOutgoing(MessageType::Text, text, std::nullopt);
    const bool group = message.chatType == ChatType::Group;
    // Row and packet share the message's fingerprint, so a later refusal finds the row to mark.
    const int code = sendOutgoing(text, message.fingerprint, group, MessageType::Text, message.toId,
                                  group ? std::optional<QStringList>(mentioned) : std::nullopt);
    if (code != ImCode::Accepted) {
        refuse(imSendFailError(code));
        co_return std::nullopt;
    }
    // The packet is already out, so neither a missing database nor a failed insert turns the send
    // into a failure; the latter is logged.
    if (env().database) {
        const auto stored = co_await env().database->insertMessage(message);
        if (!guard)
            co_return std::nullopt;
        if (!stored)
            qv::log::line(qv::log::im(), kSessionSendTag, QStringLiteral("sent message not stored: ") + stored.error());
    }
    QString title = message.toId;
    // Id and type must both match, as a friend and a group could carry the same id. If none does,
    // the id serves as the title.
    for (const Conversation &c : m_conversations.list())
        if (c.dataId == message.toId && c.alarmType == Conversation::alarmTypeForChatType(message.chatType))
            title = c.title;
    const QString preview = ChatMessage::previewFor(message, m_signIn.user()->userUid);
    co_await m_conversations.touchConversation(false, group, message.toId, preview, message.time, title);
    if (!guard)
        co_return std::nullopt;
    // Comes after the row and the conversation entry are written, so that whoever reloads now sees
    // both.
    m_conversations.noteMessagesChanged();
    co_return message;
}

// The recording is uploaded first and its file name is then sent as the content. Nothing is stored
// until the link took the packet, so a failed upload leaves an error but no message in the chat.
QCoro::Task<std::optional<ChatMessage>> MessageService::sendVoice(QString fileName, QString localPath)
{
    if (!canSendHere())
        co_return std::nullopt;
    QPointer<MessageService> guard(this);
    // The conversation is the one open when the user sent, not whichever is
    // open when the upload ends.
    ChatMessage message = newOutgoing(MessageType::Voice, fileName, localPath);
    QByteArray bytes;
    if (QFile file(localPath); file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // Copied before the upload suspends, because the user may sign out or change meanwhile.
    const QString token = m_signIn.user()->token;
    const QString uid = m_signIn.user()->userUid;
    const bool uploaded = co_await VoiceApi::uploadVoice(bytes, fileName, token, uid);
    // After a sign-out or a change of user the send is dropped without an error, which would
    // otherwise show up in somebody else's session.
    if (!guard || !m_signIn.user() || m_signIn.user()->userUid != uid)
        co_return std::nullopt;
    if (!uploaded) {
        refuse({QStringLiteral("session.voiceUploadFailed")}, conversationKeyOf(message));
        co_return std::nullopt;
    }
    // The time set by newOutgoing() is from before the upload; the message should carry the moment
    // it is really sent.
    message.time = localTimeAt(m_commons.nowMs());
    const bool group = message.chatType == ChatType::Group;
    const int code = sendOutgoing(fileName, message.fingerprint, group, MessageType::Voice, message.toId);
    if (code != ImCode::Accepted) {
        refuse(imSendFailError(code), conversationKeyOf(message));
        co_return std::nullopt;
    }
    if (env().database) {
        co_await env().database->insertMessage(message);
        if (!guard)
            co_return std::nullopt;
    }
    const QString preview = ChatMessage::previewFor(message, uid);
    const QString noTitle;
    co_await m_conversations.touchConversation(false, group, message.toId, preview, message.time, noTitle);
    if (!guard)
        co_return std::nullopt;
    m_conversations.noteMessagesChanged();
    co_return message;
}

// Sends the content of an existing message again under a new identity, without uploading anything.
// The target need not be the open conversation, so keys and notifications are taken from `target`.
QCoro::Task<std::optional<ChatMessage>> MessageService::forwardMessage(ChatMessage message, Conversation target)
{
    if (!MessageType::forwardable(message.msgType)) {
        refuse({QStringLiteral("session.forwardUnsupported")});
        co_return std::nullopt;
    }
    // The limit is for text; the content of other types is a file name or a description.
    if (message.msgType == MessageType::Text && message.content.size() > kMaxTextLength) {
        refuse({QStringLiteral("session.textTooLong")});
        co_return std::nullopt;
    }
    // A copy names the source's server file, which a media message that has
    // not gone out (failed or still uploading) may not have.
    const bool media = message.msgType == MessageType::Image || message.msgType == MessageType::File
                       || message.msgType == MessageType::ShortVideo || message.msgType == MessageType::ImageAlbum;
    if (media && (uploadFailedOf(message.fingerprint) || uploadProgressOf(message.fingerprint))) {
        refuse({QStringLiteral("session.forwardNotSent")});
        co_return std::nullopt;
    }
    if (!m_signIn.user())
        co_return std::nullopt;
    QPointer<MessageService> guard(this);
    const bool group = target.alarmType == AlarmType::Group;
    // A fingerprint of its own keeps the copy's acknowledgement and failed mark apart from those
    // of the source.
    const QString fingerprint = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const int code = sendOutgoing(message.content, fingerprint, group, message.msgType, target.dataId);
    if (code != ImCode::Accepted) {
        // Offline is worded as a failed forward here, so its key differs from the one sendMarked()
        // clears after the next accepted packet.
        refuse(code == ImCode::LeftGroup ? imSendFailError(code)
                                         : ErrorText{QStringLiteral("session.forwardFailed"),
                                                     {{QStringLiteral("code"), QString::number(code)}}},
               ChatMuteStore::keyOf(target.alarmType, target.dataId));
        co_return std::nullopt;
    }
    // Filled by hand because newOutgoing() addresses the open conversation.
    ChatMessage copy;
    copy.fingerprint = fingerprint;
    copy.fromUid = m_signIn.user()->userUid;
    copy.toId = target.dataId;
    copy.chatType = group ? ChatType::Group : ChatType::Single;
    copy.msgType = message.msgType;
    copy.content = message.content;
    copy.nickName = m_signIn.user()->nickname;
    if (group)
        copy.parentFp = fingerprint;
    copy.time = localTimeAt(m_commons.nowMs());
    copy.isOutgoing = true;
    // Refers to the same local file as the source; no second one is written.
    copy.localPath = message.localPath;
    if (env().database) {
        co_await env().database->insertMessage(copy);
        if (!guard)
            co_return std::nullopt;
    }
    const QString preview = ChatMessage::previewFor(copy, m_signIn.user()->userUid);
    co_await m_conversations.touchConversation(false, group, target.dataId, preview, copy.time, target.title);
    if (!guard)
        co_return std::nullopt;
    // If the target is not open, the messages on screen have not changed, and a plain notification
    // for messages and conversations is enough.
    if (m_conversations.activeConversationId() && *m_conversations.activeConversationId() == target.dataId)
        m_conversations.noteMessagesChanged();
    else
        m_commons.notify(ServiceCommons::Messages | ServiceCommons::Conversations);
    co_return copy;
}
