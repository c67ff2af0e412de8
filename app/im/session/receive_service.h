#pragma once

// What one window's session receives: IM messages dispatched by their typeu
// (chat messages, revokes, the companion device's sync and credential relay,
// call signals, friend commands), the offline messages after an IM login,
// and the desktop notifications of new messages. Main thread only.
//
// A chat message is stored before the handler first waits on anything that
// really suspends (the database answers at once), so by the time the
// transport's receive call returns the row is written: in the transaction of
// the link's read burst, which is committed before the transport acknowledges
// the burst's packets (or on its own when no burst runs). Log lines carry the
// type, sender and fingerprint, never content.

#include "app/core/json/json.h"
#include "app/core/models/chat_message.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>

class CompanionDeviceService;
class ConversationService;
class RevokeService;
class RosterService;
class ServiceCommons;
class SignInState;
struct SessionEnvironment;

class ReceiveService : public QObject
{
    Q_OBJECT
public:
    ReceiveService(ServiceCommons &commons, SignInState &signIn, RosterService &roster,
                   ConversationService &conversations, RevokeService &revokes, CompanionDeviceService &companion,
                   QObject *parent = nullptr);
    ~ReceiveService() override;
    Q_DISABLE_COPY(ReceiveService)

    // Takes the IM client's message and read-burst callbacks (main window).
    void wire();
    // Leaves them; the callbacks hold only a weak reference, and clearing
    // them keeps the IM client from calling into a later session by accident.
    void unwire();

    // One message from the IM link. A chat message is stored before the
    // first wait, so it is committed when the call returns.
    QCoro::Task<void> onImMessage(QString fingerPrint, QString from, QString content, qint64 typeu);
    // The offline messages of `uid` read from the server and stored.
    QCoro::Task<void> loadOffline(QString uid);
    // Stores one offline or roamed record; ingestOfflineBatch stores a list
    // of them in one transaction, after which the open conversation's
    // messages are read again when the batch changed them (a re-login while
    // a chat is open brings what was sent meanwhile into it).
    QCoro::Task<void> ingestOffline(Json record);
    QCoro::Task<void> ingestOfflineBatch(Json records);

private:
    // The messages of one read from the IM link are stored in one
    // transaction, committed before the link acknowledges them.
    struct Burst;
    void beginBurst();
    bool endBurst();
    QCoro::Task<void> handleChatMessage(QString fingerPrint, QString from, QString content, bool isGroup);
    // The conversation (data id) whose stored messages the record changed,
    // "" when it changed none.
    QCoro::Task<QString> storeOfflineRecord(Json record);
    QCoro::Task<void> notifyIncoming(ChatMessage message, bool isGroup, QString peer, QString title, bool isActive);
    const SessionEnvironment &env() const;

    ServiceCommons &m_commons;
    SignInState &m_signIn;
    RosterService &m_roster;
    ConversationService &m_conversations;
    RevokeService &m_revokes;
    CompanionDeviceService &m_companion;
    std::unique_ptr<Burst> m_burst;
};
