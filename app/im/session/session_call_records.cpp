// Call records the call controller asks to store (and, for the caller's side,
// to send): a second record of the same kind within 90 seconds is dropped.
#include "app/im/session/session_controller.h"

#include "app/core/db/chat_database.h"
#include "app/im/im_codes.h"
#include "platform/log.h"

#include <QPointer>
#include <QUuid>

// Stores the record as one that came from the peer; nothing is sent.
QCoro::Task<void> SessionController::recordVoipLocally(VoipRecordMeta meta, QString peerUid)
{
    co_await persistVoipRecord(meta, false, peerUid, false);
}

QCoro::Task<void> SessionController::sendVoipRecordMessage(QString peerUid, VoipRecordMeta meta)
{
    co_await persistVoipRecord(meta, true, peerUid, true);
}

QString SessionController::voipPeerNick(const QString &peer) const
{
    for (const FriendEntity &f : m_friends)
        if (f.userUid == peer)
            return f.displayName();
    return peer;
}

// Both public methods end here: `outgoing` decides who counts as the sender, `send` whether the
// record also goes to the peer. Without a user or a peer nothing happens.
QCoro::Task<void> SessionController::persistVoipRecord(VoipRecordMeta meta, bool outgoing, QString peer, bool send)
{
    if (!m_user || peer.isEmpty())
        co_return;
    QPointer<SessionController> guard(this);
    const bool duplicate = co_await hasRecentVoipRecord(peer, meta);
    // The guard is tested before m_user, since no member may be read once the controller is gone;
    // the user may also have signed out during the wait.
    if (!guard || duplicate || !m_user)
        co_return;
    Json body = Json::object();
    body["voipType"] = meta.voipType;
    body["recordType"] = meta.recordType;
    body["duration"] = meta.duration;
    const QString content = qv::json::dumpText(body);
    // The sent message and the stored one share this fingerprint, so both stand for the same
    // record.
    const QString fingerprint = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (send) {
        const int code = sendOutgoing(content, fingerprint, false, MessageType::VoipRecord, peer);
        // A refused send is only logged; the record is still stored below.
        if (code != ImCode::Accepted)
            qv::log::line(u"IM ", QStringLiteral("sendVoipRecordMessage IM 失败 code=%1，本地仍保留记录").arg(code));
    }
    ChatMessage m;
    m.fingerprint = fingerprint;
    m.fromUid = outgoing ? m_user->userUid : peer;
    // The peer in both directions: a record from "u2" has "u2" as fromUid and as toId, and
    // outgoing ones differ only in fromUid.
    m.toId = peer;
    m.chatType = ChatType::Single;
    m.msgType = MessageType::VoipRecord;
    m.content = content;
    m.nickName = outgoing ? m_user->nickname : voipPeerNick(peer);
    m.time = localTimeAt(now());
    m.isOutgoing = outgoing;
    if (m_env.database) {
        co_await m_env.database->insertMessage(m);
        if (!guard)
            co_return;
    }
    const QString preview = ChatMessage::previewFor(m, m_user->userUid);
    const QString noTitle;
    co_await touchConversation(!outgoing, false, peer, preview, m.time, noTitle);
    if (!guard)
        co_return;
    ++m_revision;
    notifyListeners();
}
