/*
 * Keeps call records as messages in the conversation with the peer. The public entry points differ
 * only in the flags they hand to persist(): whose call it was and whether the record is also sent.
 * persist() drops near duplicates, sends if asked, stores the message, updates the conversation
 * and signals last. Each wait may outlast the service, so a QPointer is checked before members are
 * used again.
 */
#include "app/im/session/call_record_service.h"
#include "app/core/models/local_time.h"
#include "app/im/session/message_service.h"
#include "app/im/session/roster_service.h"

#include "app/core/db/chat_database.h"
#include "app/core/models/chat_message.h"
#include "app/im/im_codes.h"
#include "app/im/session/conversation_service.h"
#include "app/im/session/service_commons.h"
#include "app/im/session/session_services.h"
#include "app/im/session/sign_in_state.h"
#include "platform/log.h"

#include <QPointer>
#include <QUuid>

CallRecordService::CallRecordService(ServiceCommons &commons, SignInState &signIn, RosterService &roster,
                                     ConversationService &conversations, MessageService &messages, QObject *parent)
    : QObject(parent),
      m_commons(commons),
      m_signIn(signIn),
      m_roster(roster),
      m_conversations(conversations),
      m_messages(messages)
{
}

QCoro::Task<void> CallRecordService::recordVoipLocally(VoipRecordMeta meta, QString peerUid)
{
    co_await persist(meta, false, peerUid, false);
}

QCoro::Task<void> CallRecordService::recordOwnVoipLocally(VoipRecordMeta meta, QString peerUid)
{
    co_await persist(meta, true, peerUid, false);
}

QCoro::Task<void> CallRecordService::sendVoipRecordMessage(QString peerUid, VoipRecordMeta meta)
{
    co_await persist(meta, true, peerUid, true);
}

QCoro::Task<bool> CallRecordService::hasRecentVoipRecord(ChatDatabase *database, QString peer, VoipRecordMeta meta,
                                                         QDateTime at)
{
    if (!database)
        co_return false;
    const auto recent = co_await database->loadMessages(ChatType::Single, 30, peer);
    // A failed load, like a missing database, counts as no duplicate, so the record is kept rather
    // than lost.
    if (!recent)
        co_return false;
    for (const ChatMessage &m : recent.value())
        if (isRecentVoipRecordDup(m.content, m.msgType, m.time, meta, at))
            co_return true;
    co_return false;
}

// Falls back to the uid when the peer is not among the friends.
QString CallRecordService::peerNick(const QString &peer) const
{
    for (const FriendEntity &f : m_roster.friends())
        if (f.userUid == peer)
            return f.displayName();
    return peer;
}

QCoro::Task<void> CallRecordService::persist(VoipRecordMeta meta, bool outgoing, QString peer, bool send)
{
    if (!m_signIn.user() || peer.isEmpty())
        co_return;
    QPointer<CallRecordService> guard(this);
    ChatDatabase *database = m_commons.environment().database;
    const QDateTime at = localTimeAt(m_commons.nowMs());
    const bool duplicate = co_await hasRecentVoipRecord(database, peer, meta, at);
    // The user is tested again because a sign-out can happen during the load, and the next line
    // dereferences it.
    if (!guard || duplicate || !m_signIn.user())
        co_return;
    const UserEntity me = *m_signIn.user();
    Json body = Json::object();
    body["voipType"] = meta.voipType;
    body["recordType"] = meta.recordType;
    body["duration"] = meta.duration;
    const QString content = qv::json::dumpText(body);
    // The sent message and the stored row share this fingerprint, so both carry the same identity.
    const QString fingerprint = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (send) {
        const int code = m_messages.sendOutgoing(content, fingerprint, false, MessageType::VoipRecord, peer);
        // A refused send is only logged; the record is still stored below.
        if (code != ImCode::Accepted)
            qv::log::line(qv::log::im(), u"IM ", QStringLiteral("sendVoipRecordMessage IM 失败 code=%1，本地仍保留记录").arg(code));
    }
    ChatMessage m;
    m.fingerprint = fingerprint;
    m.fromUid = outgoing ? me.userUid : peer;
    // This is the peer in both directions, so an incoming record has the peer as fromUid and toId,
    // and isOutgoing tells the direction.
    m.toId = peer;
    m.chatType = ChatType::Single;
    m.msgType = MessageType::VoipRecord;
    m.content = content;
    m.nickName = outgoing ? me.nickname : peerNick(peer);
    m.time = localTimeAt(m_commons.nowMs());
    m.isOutgoing = outgoing;
    // Without a database the insert is skipped, but the conversation is still updated and the
    // signal sent.
    if (database) {
        co_await database->insertMessage(m);
        if (!guard)
            co_return;
    }
    const QString preview = ChatMessage::previewFor(m, me.userUid);
    const QString noTitle;
    // The first argument is true for records not made as the user's own.
    co_await m_conversations.touchConversation(!outgoing, false, peer, preview, m.time, noTitle);
    if (!guard)
        co_return;
    m_conversations.noteMessagesChanged();
    Q_EMIT recordStored(peer);
}
