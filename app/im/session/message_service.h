#pragma once

// The messages the user sends from one window's session: text, voice,
// forwarded messages, pictures, files and albums with their uploads (progress,
// failed marks kept in the chat database, retry), and the server's
// acknowledgements of what was sent (RevokeService takes messages back).
// Main thread only.
//
//   message_send.cpp      text, voice and forwarded messages, the send result texts
//   message_uploads.cpp   image, file and album messages, their uploads, retry

#include "app/core/models/chat_message.h"
#include "app/core/models/conversation.h"
#include "app/im/rest/rest_client.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ConversationService;
class RosterService;
class ServiceCommons;
class SignInState;
struct ErrorText;
struct SessionEnvironment;

class MessageService : public QObject
{
    Q_OBJECT
public:
    MessageService(ServiceCommons &commons, SignInState &signIn, RosterService &roster,
                   ConversationService &conversations, QObject *parent = nullptr);
    ~MessageService() override;
    Q_DISABLE_COPY(MessageService)

    // Sending to the open conversation. Results are none (or false) with the
    // session's lastError() set when refused or failed.
    using CreatedCallback = std::function<void(const ChatMessage &message)>;
    QCoro::Task<std::optional<ChatMessage>> sendText(QString text, QStringList mentioned = {});
    QCoro::Task<std::optional<ChatMessage>> sendVoice(QString fileName, QString localPath);
    QCoro::Task<std::optional<ChatMessage>> sendImageOrFile(QByteArray bytes, QString fileName, QString localPath,
                                                            bool isImage, CreatedCallback onCreated = {});
    QCoro::Task<std::optional<ChatMessage>> sendImageAlbum(QStringList paths, CreatedCallback onCreated = {});
    QCoro::Task<bool> retryOutgoingSend(ChatMessage message);
    QCoro::Task<std::optional<ChatMessage>> forwardMessage(ChatMessage message, Conversation target);
    static QString imSendFailText(int code);
    static ErrorText imSendFailError(int code);
    // The key of the conversation a message belongs to ("4:<uid>", "9:<group id>").
    static QString conversationKeyOf(const ChatMessage &message);

    // Upload state of outgoing messages, by fingerprint.
    const QHash<QString, int> &uploadProgress() const { return m_uploadProgress; }
    const QSet<QString> &uploadFailed() const { return m_uploadFailed; }
    std::optional<int> uploadProgressOf(const QString &fingerprint) const;
    bool uploadFailedOf(const QString &fingerprint) const;

    // Sends one IM packet of the user; the link's result code. An accepted
    // packet the server never acknowledges marks its message failed, unless
    // its answer is awaited (serverAnswer()). The chat database marks the
    // packet unacknowledged before it goes, until the server's
    // acknowledgement comes: should the run or the session end first, the
    // message counts as failed, not sent. A packet the link does not take
    // keeps no mark.
    int sendOutgoing(const QString &content, const QString &fingerprint, bool isGroup, int msgType,
                     const QString &toId, const std::optional<QStringList> &at = std::nullopt);
    // What the server made of a packet the link took.
    struct ServerAnswer
    {
        enum Kind {
            Taken,    // acknowledged
            Refused,  // an error response named it
            Lost,     // the link gave it up after its resends
            LinkGone, // the link closed or was released, or the user signed out, before an answer
        };
        Kind kind = Taken;
        int code = 0;   // a refusal's code (ImRefusal)
        QString reason; // a refusal's own words, may be empty
    };
    // Waits for the server's answer to the packet `fingerprint`, for which
    // sendOutgoing() has just returned 0 (call it before anything else runs).
    // Such a packet marks nothing failed, nor unacknowledged: the caller says
    // what failed. A packet whose link went is taken out of the link's resend
    // queue, so the server does not get it after the caller was told it
    // failed. LinkGone for a packet that is not waiting for its answer.
    QCoro::Task<ServerAnswer> serverAnswer(QString fingerprint);
    // The IM client's acknowledgements come here from now on (main window).
    void wire();
    // The failed marks of the signed-in user's database (after a switch).
    // A message still marked unacknowledged that this run is not sending
    // (its packet awaiting the acknowledgement, its upload under way) went
    // out in a run or a session that ended first: it is marked failed now.
    QCoro::Task<void> reloadFailedSends();
    // Sign-out: nothing awaits an acknowledgement, nothing is marked failed
    // (the link's logout gave up what the server had not taken: it is marked
    // failed in the user's own chats).
    void clear();

    // Upload pacing (tests shorten them).
    int createdPauseMs = 32;
    int uploadOverlayMinMs = 360;
    // Where sent pictures are kept (empty: the application's own folder).
    QString outgoingImageFolder;

Q_SIGNALS:
    // Upload progress or failed marks changed.
    void uploadsChanged();
    // The server's answer to a packet awaited with serverAnswer() is there.
    void serverAnswered(const QString &fingerprint);

private:
    void onPacketAcknowledged(const QString &fingerprint);
    void onPacketsLost(const QStringList &fingerprints);
    void onPacketRefused(const QString &fingerprint, int code, const QString &reason);
    // Ends the wait for an awaited packet's answer.
    void answer(const QString &fingerprint, ServerAnswer answer);
    // Awaited packets whose link closed, or that the link dropped unanswered
    // (released), end as LinkGone.
    void answerPacketsOfGoneLink();
    bool canSendHere() const;
    // sendOutgoing(); a packet the link does not take keeps its unacknowledged
    // mark when `storedFirst` (a picture, file or album, whose caller marks
    // it failed).
    int sendMarked(const QString &content, const QString &fingerprint, bool isGroup, int msgType,
                   const QString &toId, const std::optional<QStringList> &at, bool storedFirst);
    ChatMessage newOutgoing(int msgType, QString content, std::optional<QString> localPath) const;
    QCoro::Task<std::optional<ChatMessage>> storeAndUpload(ChatMessage message, QByteArray data,
                                                           CreatedCallback onCreated);
    QCoro::Task<bool> uploadAndSendImage(QByteArray jpeg, ChatMessage message);
    QCoro::Task<bool> uploadAndSendFile(QByteArray data, ChatMessage message);
    QCoro::Task<bool> uploadAndSendAlbum(ChatMessage message);
    void setUploadProgress(const QString &fingerprint, int progress);
    // Clears an earlier failure, shows 0 % and returns the upload's progress
    // callback, which shows the bytes sent as a percentage.
    RestClient::Progress startUploadProgress(const QString &fingerprint);
    void clearUploadState(const QString &fingerprint);
    // The message is marked failed; `error` becomes the session's, about the
    // message's conversation.
    void markUploadFailed(const QString &fingerprint, const ErrorText &error, const QString &conversationKey);
    // Keeps a message's failed mark in the chat database, or drops it.
    // Marking it failed drops its unacknowledged mark.
    void storeSendFailed(const QString &fingerprint, bool failed);
    // Keeps a message's unacknowledged mark in the chat database, or drops it.
    void storeSendUnacknowledged(const QString &fingerprint, bool unacknowledged);
    QCoro::Task<void> holdUploadOverlay(qint64 startMs);
    // After the upload: progress 100, the message sent, the overlay held its
    // minimum time, the upload state cleared. False when the link refused it.
    QCoro::Task<bool> sendUploaded(ChatMessage message, QString content, int msgType, qint64 startMs);
    // A refusal: `error` becomes the session's, about the conversation given
    // (by default the open one).
    void refuse(const ErrorText &error, std::optional<QString> conversationKey = std::nullopt);
    std::optional<QString> activeConversationKey() const;
    const SessionEnvironment &env() const;

    ServiceCommons &m_commons;
    SignInState &m_signIn;
    RosterService &m_roster;
    ConversationService &m_conversations;
    QHash<QString, int> m_uploadProgress;
    QSet<QString> m_uploadFailed;
    // Sent messages the server has not acknowledged yet, by fingerprint, with
    // where they went; a message the link gives up on, or the server refuses,
    // is marked failed. Their unacknowledged marks in the chat database say
    // the same to a later run.
    struct SentTo
    {
        QString toId;
        bool group = false;
        bool answerAwaited = false; // serverAnswer() waits for it
    };
    QHash<QString, SentTo> m_awaitingAck;
    // Answers to awaited packets not yet taken by their serverAnswer().
    QHash<QString, ServerAnswer> m_answers;
};
