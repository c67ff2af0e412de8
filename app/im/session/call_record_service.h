#pragma once

// Call records of one window's session: the records the call controller asks
// to keep (and, on the caller's side, to send to the peer), and the check
// that drops a second record of the same kind with a peer within 90 seconds,
// which received records go through as well. Main thread only.

#include "app/core/models/voip_record_meta.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

class ChatDatabase;
class ConversationService;
class MessageService;
class RosterService;
class ServiceCommons;
class SignInState;

class CallRecordService : public QObject
{
    Q_OBJECT
public:
    CallRecordService(ServiceCommons &commons, SignInState &signIn, RosterService &roster,
                      ConversationService &conversations, MessageService &messages, QObject *parent = nullptr);
    Q_DISABLE_COPY(CallRecordService)

    // Stores a record of a call with `peerUid` that this side saw end
    // (missed, rejected, timed out); nothing is sent.
    QCoro::Task<void> recordVoipLocally(VoipRecordMeta meta, QString peerUid);
    // Stores the record of a call this side made as the user's own; nothing
    // is sent (the peer keeps its own record of the same ending).
    QCoro::Task<void> recordOwnVoipLocally(VoipRecordMeta meta, QString peerUid);
    // Sends the record of a call this side made to the peer, and stores it.
    QCoro::Task<void> sendVoipRecordMessage(QString peerUid, VoipRecordMeta meta);
    // A record like `meta` with `peer` is among the 30 newest messages of the
    // conversation and lies within 90 seconds of `at`.
    static QCoro::Task<bool> hasRecentVoipRecord(ChatDatabase *database, QString peer, VoipRecordMeta meta,
                                                 QDateTime at);

Q_SIGNALS:
    // A record was stored in the conversation with `peerUid`.
    void recordStored(const QString &peerUid);

private:
    QCoro::Task<void> persist(VoipRecordMeta meta, bool outgoing, QString peer, bool send);
    QString peerNick(const QString &peer) const;

    ServiceCommons &m_commons;
    SignInState &m_signIn;
    RosterService &m_roster;
    ConversationService &m_conversations;
    MessageService &m_messages;
};
