#pragma once

// The messenger's local store: one SQLite file per signed-in user with the
// tables `conversations` and `messages`. The guest user gets an in-memory
// database, so nothing of a guest reaches the disk.
//
// Main thread. Every operation runs on the calling thread and returns a task
// that has already finished; callers co_await it as if it ran elsewhere.

#include "app/core/db/chat_db_file.h"
#include "app/core/db/db_result.h"
#include "app/core/models/chat_message.h"
#include "app/core/models/chat_search_hit.h"
#include "app/core/models/conversation.h"
#include "app/core/sqlite/sqlite.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

// A message with its place in the order the messages were stored (its
// rowid: rows are only ever appended, and the file is never VACUUMed).
struct StoredMessage
{
    qint64 storedOrder = 0;
    ChatMessage message;
};

class ChatDatabase
{
public:
    static constexpr int SchemaVersion = ChatDbFile::SchemaVersion;
    static constexpr int SearchLimit = 200;
    static constexpr int AroundLimit = 60;

    // The error of every operation that needs an open database.
    static const QString &notInitializedError();

    // The process's chat database, in the application-support folder.
    static ChatDatabase &instance();

    // A database whose per-user files live in `directory` (tests, tools);
    // an empty directory means the application-support folder.
    explicit ChatDatabase(QString directory = {});
    ~ChatDatabase();
    ChatDatabase(const ChatDatabase &) = delete;
    ChatDatabase &operator=(const ChatDatabase &) = delete;

    // Where the files live and which one is open: see ChatDbFile.
    static QString sanitizeUid(const QString &uid) { return ChatDbFile::sanitizeUid(uid); }
    static QString fileNameFor(const QString &uid) { return ChatDbFile::fileNameFor(uid); }
    std::optional<QString> filePathFor(const QString &uid) const { return m_file.filePathFor(uid); }
    QString directory() const { return m_file.directory(); }

    bool isOpen() const { return m_file.isOpen(); }
    // The sanitised uid of the last switch; none before the first one.
    const std::optional<QString> &currentUid() const { return m_file.currentUid(); }

    // Groups the writes made while it lives into one transaction (e.g. a
    // batch of offline messages); rolled back unless committed. A batch made
    // while another is open is a savepoint inside it: its commit keeps its
    // writes for the outer batch, and its rollback undoes only them.
    class Batch
    {
    public:
        explicit Batch(ChatDatabase &db);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;
        bool commit();

    private:
        ChatDatabase &m_owner;
        std::unique_ptr<qv::sqlite::Transaction> m_tx;
        bool m_savepoint = false; // an inner batch's savepoint, still open
        bool m_counted = false;
    };

    QCoro::Task<DbStatus> init();
    QCoro::Task<DbStatus> switchUser(QString uid);

    QCoro::Task<DbStatus> upsertConversation(Conversation conversation);
    QCoro::Task<DbStatus> insertMessage(ChatMessage message);
    // Like insertMessage; true when the row is new, false when a message with
    // that fingerprint was already stored (and is left as it was).
    QCoro::Task<DbResult<bool>> insertMessageIfNew(ChatMessage message);
    QCoro::Task<DbStatus> deleteMessageByFingerprint(QString fingerprint);
    // The failed mark of an outgoing message, kept across runs (a table of
    // our own; deleting the message or all chats drops it too).
    // Marking a message failed ends its unacknowledged mark in the same
    // transaction.
    QCoro::Task<DbStatus> setSendFailed(QString fingerprint, bool failed);
    QCoro::Task<DbResult<QSet<QString>>> failedSends();
    // The mark of an outgoing message the server has not acknowledged yet,
    // kept across runs like the failed mark.
    QCoro::Task<DbStatus> setSendUnacknowledged(QString fingerprint, bool unacknowledged);
    QCoro::Task<DbResult<QSet<QString>>> unacknowledgedSends();
    // Every message still marked unacknowledged, except those in `inFlight`,
    // becomes marked failed: the run or the session that sent it ended
    // before the server took it.
    QCoro::Task<DbStatus> failUnacknowledgedSends(QSet<QString> inFlight);
    QCoro::Task<DbResult<QList<Conversation>>> loadConversations();
    QCoro::Task<DbResult<QList<ChatMessage>>> loadMessages(int chatType, int limit, QString peerId);
    QCoro::Task<DbResult<QList<ChatMessage>>> loadMessagesAround(int chatType, QString peerId, qint64 anchorMs);
    QCoro::Task<DbResult<std::optional<ChatMessage>>> messageByFingerprint(QString fingerprint);
    QCoro::Task<DbResult<std::optional<ChatMessage>>> messageByFingerprintOrParent(QString fingerprint);
    QCoro::Task<DbStatus> deleteMessagesOfPeer(int chatType, QString peerId);
    QCoro::Task<DbStatus> deleteConversation(int alarmType, QString dataId);
    QCoro::Task<DbStatus> clearUnread(int alarmType, QString dataId);
    QCoro::Task<DbStatus> clearAllLocalChat();
    // Text messages and system notices whose content holds `keyword`
    // literally, newest first, at most SearchLimit; scoped to one
    // conversation when both chat type and peer are given.
    QCoro::Task<DbResult<QList<ChatSearchHit>>> searchMessages(QString keyword, std::optional<int> chatType = {},
                                                               std::optional<QString> peerId = {});

    // The message search index of the open file.
    ChatSearchIndex &searchIndex() { return m_file.searchIndex(); }
    // The open file's connection (tests and benchmarks look at the work of
    // its statements).
    qv::sqlite::Database &connection() { return m_file.db(); }

    // "\" -> "\\", "%" -> "\%", "_" -> "\_", for LIKE ... ESCAPE '\'.
    static QString escapeLike(const QString &keyword);

private:
    // `args` bind to the statement's parameters in order.
    template <typename... Args>
    DbStatus run(std::string_view sql, const Args &...args);
    template <typename... Args>
    DbResult<QList<ChatMessage>> queryMessages(std::string_view sql, const Args &...args);
    // Marks the outgoing message failed and ends its unacknowledged mark (the
    // caller holds the transaction).
    DbStatus markFailed(const QString &fingerprint);
    // The first column of every row of `sql` (no parameters).
    DbResult<QSet<QString>> fingerprintsOf(std::string_view sql);
    // Rows with their `stored_order` column (the rowid).
    template <typename... Args>
    DbResult<QList<StoredMessage>> queryStoredMessages(std::string_view sql, const Args &...args);
    template <typename Row, typename MakeReader, typename... Args>
    DbResult<QList<Row>> queryRows(std::string_view sql, MakeReader makeReader, const Args &...args);
    DbResult<std::optional<ChatMessage>> firstMessage(std::string_view sql, const QString &arg);
    DbResult<QList<ChatSearchHit>> searchNow(const QString &keyword, std::optional<int> chatType,
                                             const std::optional<QString> &peerId);

    ChatDbFile m_file;
    int m_openBatches = 0;
};

// Merges rows of several queries by fingerprint (a later row replaces an
// earlier one) and sorts them by time, oldest first; messages of the same
// millisecond stay in the order they were stored.
QList<ChatMessage> mergeByFingerprint(const QList<StoredMessage> &rows);
