#include "app/core/db/chat_database.h"

#include "app/core/models/epoch_clamp.h"
#include "platform/log.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTimeZone>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

using qv::sqlite::Statement;

// The candidates of a search narrowed by the search index (ChatSearchIndex::filterFor).
constexpr std::string_view kSearchIndexed =
    " AND m.rowid IN (SELECT rowid FROM qv_messages_fts WHERE qv_messages_fts MATCH ?)";

constexpr std::string_view kUpsertConversation =
    "INSERT OR REPLACE INTO conversations (alarm_type, data_id, title, last_content, updated_at, unread, always_top)"
    " VALUES (?, ?, ?, ?, ?, ?, ?)";

constexpr std::string_view kInsertMessage =
    "INSERT OR IGNORE INTO messages (fingerprint, from_uid, to_id, chat_type, msg_type, content, nick_name,"
    " parent_fp, time_ms, is_outgoing, local_path, quote_fp, quote_sender_uid, quote_sender_nick, quote_status,"
    " quote_content, quote_type) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// The newest matching messages are chosen first, by rowid and time alone,
// and only they are read whole and joined to their conversations: doing that
// for every match before the limit cost seconds for a common keyword. Each
// message gives at least one joined row, so the rows are those of joining all
// matches and cutting after.
constexpr std::string_view kSearchHead =
    "SELECT m.*, c.title AS conv_title, c.alarm_type AS conv_alarm_type, c.data_id AS conv_data_id\n"
    "FROM messages m\n"
    "LEFT JOIN conversations c\n"
    "  ON (c.data_id = m.to_id AND c.alarm_type = CASE WHEN m.chat_type = 2 THEN 9 ELSE 4 END)\n"
    "  OR (m.chat_type = 0 AND c.data_id = m.from_uid AND c.alarm_type = 4)\n"
    "WHERE m.rowid IN (SELECT m.rowid FROM messages m WHERE ";
// The rows of the newest matches, by rowid (integers of our own), joined.
constexpr std::string_view kSearchRowsHead =
    "SELECT m.*, c.title AS conv_title, c.alarm_type AS conv_alarm_type, c.data_id AS conv_data_id\n"
    "FROM messages m\n"
    "LEFT JOIN conversations c\n"
    "  ON (c.data_id = m.to_id AND c.alarm_type = CASE WHEN m.chat_type = 2 THEN 9 ELSE 4 END)\n"
    "  OR (m.chat_type = 0 AND c.data_id = m.from_uid AND c.alarm_type = 4)\n"
    "WHERE m.rowid IN (";
constexpr std::string_view kSearchRowsTail = ")\nORDER BY m.time_ms DESC\nLIMIT ?\n";
constexpr std::string_view kSearchCondition = "m.msg_type IN (0, 90) AND m.content LIKE ? ESCAPE '\\'";
constexpr std::string_view kSearchScope = " AND (m.to_id = ? OR m.from_uid = ?) AND m.chat_type = ?";
constexpr std::string_view kSearchTail = " ORDER BY m.time_ms DESC LIMIT ?)\nORDER BY m.time_ms DESC\nLIMIT ?\n";

std::atomic<bool> g_engineReady{false};

// Binds every value in order to parameters 1, 2, ...: the one way values
// reach a statement (text, integers, optional text as NULL when absent).
template <typename... Args>
void bindAll(Statement &st, const Args &...args)
{
    int i = 1;
    (st.bind(i++, args), ...);
}

// Where each column a reader wants stands in a result row; -1 when the row
// has no such column (read as NULL).
class ColumnIndex
{
public:
    explicit ColumnIndex(const Statement &st)
    {
        for (int i = 0; i < st.columnCount(); ++i)
            m_index.insert(st.columnName(i), i);
    }
    int operator[](QLatin1StringView name) const { return m_index.value(name, -1); }

private:
    QHash<QString, int> m_index;
};

std::optional<QString> optText(const Statement &st, int col)
{
    if (col < 0 || st.isNull(col))
        return std::nullopt;
    return st.columnText(col);
}

std::optional<qint64> optInt(const Statement &st, int col)
{
    if (col < 0 || st.isNull(col))
        return std::nullopt;
    return st.columnInt(col);
}

// The columns of a `messages` row, read straight from the statement. A row
// without one of its key columns gives none.
// Local date-times for the rows of one query. Asking the system for the
// local time of every row is the slowest part of reading the conversation
// list, so each answer is kept with the span between the time zone's
// transitions around it (months long), and rows inside a known span get their
// time from its offset.
class LocalTimes
{
public:
    QDateTime at(qint64 stored)
    {
        // A row written before times were clamped (or by another program)
        // may hold any 64-bit number.
        const qint64 ms = clampEpochMs(stored);
        for (const Span &span : m_spans)
            if (ms >= span.from && ms < span.to)
                return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, span.offset);
        const int offset = dateTimeFromMs(ms).offsetFromUtc();
        if (m_spans.size() < kMaxSpans)
            m_spans.append(spanAround(ms, offset));
        // Offset-fixed like the rows of a known span: reading its instant
        // later (sorting, comparing) does not ask the system's zone again.
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offset);
    }

private:
    struct Span
    {
        qint64 from;
        qint64 to; // exclusive
        int offset;
    };
    static constexpr qsizetype kMaxSpans = 64;

    Span spanAround(qint64 ms, int offset)
    {
        Span only{ms, ms + 1, offset}; // when the zone cannot tell, this row only
        if (!m_zone.isValid())
            return only;
        const QDateTime utc = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        if (m_zone.offsetFromUtc(utc) != offset)
            return only; // the zone does not describe the local time
        if (!m_zone.hasTransitions())
            return {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), offset};
        const QTimeZone::OffsetData before = m_zone.previousTransition(utc.addMSecs(1));
        const QTimeZone::OffsetData after = m_zone.nextTransition(utc);
        const qint64 from = before.atUtc.isValid() ? before.atUtc.toMSecsSinceEpoch()
                                                   : std::numeric_limits<qint64>::min();
        const qint64 to = after.atUtc.isValid() ? after.atUtc.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
        if (from > ms || to <= ms)
            return only;
        return {from, to, offset};
    }

    QTimeZone m_zone = QTimeZone::systemTimeZone();
    QList<Span> m_spans;
};

class MessageReader
{
public:
    explicit MessageReader(const ColumnIndex &c)
        : fingerprint(c["fingerprint"_L1]), fromUid(c["from_uid"_L1]), toId(c["to_id"_L1])
        , chatType(c["chat_type"_L1]), msgType(c["msg_type"_L1]), content(c["content"_L1])
        , nickName(c["nick_name"_L1]), parentFp(c["parent_fp"_L1]), timeMs(c["time_ms"_L1])
        , isOutgoing(c["is_outgoing"_L1]), localPath(c["local_path"_L1]), quoteFp(c["quote_fp"_L1])
        , quoteSenderUid(c["quote_sender_uid"_L1]), quoteSenderNick(c["quote_sender_nick"_L1])
        , quoteStatus(c["quote_status"_L1]), quoteContent(c["quote_content"_L1]), quoteType(c["quote_type"_L1])
    {
    }

    std::optional<ChatMessage> read(const Statement &st) const
    {
        auto fp = optText(st, fingerprint);
        auto from = optText(st, fromUid);
        auto to = optText(st, toId);
        const auto chat = optInt(st, chatType);
        const auto type = optInt(st, msgType);
        if (!fp || !from || !to || !chat || !type)
            return std::nullopt;
        ChatMessage m;
        m.fingerprint = std::move(*fp);
        m.fromUid = std::move(*from);
        m.toId = std::move(*to);
        m.chatType = int(*chat);
        m.msgType = int(*type);
        m.content = optText(st, content).value_or(QString());
        m.nickName = optText(st, nickName);
        m.parentFp = optText(st, parentFp);
        m.time = m_times.at(optInt(st, timeMs).value_or(0));
        m.isOutgoing = optInt(st, isOutgoing) == 1;
        m.localPath = optText(st, localPath);
        m.quoteFp = optText(st, quoteFp);
        m.quoteSenderUid = optText(st, quoteSenderUid);
        m.quoteSenderNick = optText(st, quoteSenderNick);
        m.quoteStatus = int(optInt(st, quoteStatus).value_or(0));
        m.quoteContent = optText(st, quoteContent);
        m.quoteType = int(optInt(st, quoteType).value_or(0));
        return m;
    }

private:
    int fingerprint, fromUid, toId, chatType, msgType, content, nickName, parentFp, timeMs, isOutgoing, localPath,
        quoteFp, quoteSenderUid, quoteSenderNick, quoteStatus, quoteContent, quoteType;
    mutable LocalTimes m_times; // reading a row keeps the zone's spans it learnt
};

// A message row with its `stored_order` column.
class StoredMessageReader
{
public:
    explicit StoredMessageReader(const ColumnIndex &c) : m_message(c), m_order(c["stored_order"_L1]) {}

    std::optional<StoredMessage> read(const Statement &st) const
    {
        std::optional<ChatMessage> message = m_message.read(st);
        if (!message)
            return std::nullopt;
        return StoredMessage{optInt(st, m_order).value_or(0), std::move(*message)};
    }

private:
    MessageReader m_message;
    int m_order;
};

class ConversationReader
{
public:
    explicit ConversationReader(const ColumnIndex &c)
        : alarmType(c["alarm_type"_L1]), dataId(c["data_id"_L1]), title(c["title"_L1])
        , lastContent(c["last_content"_L1]), updatedAt(c["updated_at"_L1]), unread(c["unread"_L1])
        , alwaysTop(c["always_top"_L1])
    {
    }

    std::optional<Conversation> read(const Statement &st)
    {
        const auto alarm = optInt(st, alarmType);
        auto id = optText(st, dataId);
        if (!alarm || !id)
            return std::nullopt;
        Conversation c;
        c.alarmType = int(*alarm);
        c.dataId = std::move(*id);
        c.title = optText(st, title).value_or(QString());
        c.lastContent = optText(st, lastContent).value_or(QString());
        c.updatedAt = m_times.at(optInt(st, updatedAt).value_or(0));
        c.unread = int(optInt(st, unread).value_or(0));
        c.alwaysTop = optInt(st, alwaysTop) == 1;
        return c;
    }

private:
    int alarmType, dataId, title, lastContent, updatedAt, unread, alwaysTop;
    LocalTimes m_times;
};

// Steps `st` to its end; `read` turns each row into a value or none (a row
// that cannot be shown is skipped rather than failing the whole query).
template <typename Row, typename Read>
DbResult<QList<Row>> collectRows(qv::sqlite::Database &db, Statement &st, Read read, qsizetype expected = 0)
{
    QList<Row> out;
    out.reserve(expected);
    for (;;) {
        const auto step = st.step();
        if (step == Statement::Step::Done)
            return out;
        if (step == Statement::Step::Error)
            return DbResult<QList<Row>>::failure(db.lastError());
        if (std::optional<Row> row = read(st))
            out.append(std::move(*row));
    }
}

} // namespace

const QString &ChatDatabase::notInitializedError()
{
    static const QString error = QStringLiteral("ChatDatabase not initialized");
    return error;
}

ChatDatabase &ChatDatabase::instance()
{
    static ChatDatabase db;
    return db;
}

ChatDatabase::ChatDatabase(QString directory) : m_file(std::move(directory)) {}

ChatDatabase::~ChatDatabase() = default;

QCoro::Task<DbStatus> ChatDatabase::init()
{
    g_engineReady.store(true);
    co_return DbStatus();
}

QCoro::Task<DbStatus> ChatDatabase::switchUser(QString uid)
{
    g_engineReady.store(true);
    co_return m_file.switchUser(uid);
}

ChatDatabase::Batch::Batch(ChatDatabase &db)
    : m_owner(db)
{
    if (!db.m_file.db().isOpen())
        return;
    if (db.m_openBatches > 0) {
        m_savepoint = db.m_file.db().exec("SAVEPOINT batch");
        m_counted = m_savepoint;
    } else {
        m_tx = std::make_unique<qv::sqlite::Transaction>(db.m_file.db());
        m_counted = m_tx->isActive();
    }
    if (m_counted)
        ++db.m_openBatches;
}

ChatDatabase::Batch::~Batch()
{
    if (m_savepoint) {
        m_owner.m_file.db().exec("ROLLBACK TO batch");
        m_owner.m_file.db().exec("RELEASE batch");
    }
    m_tx.reset(); // rolled back unless committed
    if (m_counted)
        --m_owner.m_openBatches;
}

bool ChatDatabase::Batch::commit()
{
    if (m_savepoint) {
        m_savepoint = false;
        return m_owner.m_file.db().exec("RELEASE batch");
    }
    return m_tx && m_tx->isActive() && m_tx->commit();
}

template <typename... Args>
DbStatus ChatDatabase::run(std::string_view sql, const Args &...args)
{
    if (!m_file.isOpen())
        return DbStatus::failure(notInitializedError());
    // Writes run often (every message and conversation update): their
    // statements are prepared once per open file.
    Statement &st = m_file.cachedStatement(sql);
    if (!st.isValid())
        return m_file.sqlError();
    st.reset();
    st.clearBindings();
    bindAll(st, args...);
    const DbStatus status = st.exec() ? DbStatus() : m_file.sqlError();
    st.reset();
    return status;
}

template <typename Row, typename MakeReader, typename... Args>
DbResult<QList<Row>> ChatDatabase::queryRows(std::string_view sql, MakeReader makeReader, const Args &...args)
{
    using Result = DbResult<QList<Row>>;
    if (!m_file.isOpen())
        return Result::failure(notInitializedError());
    // Reads run often too (each chat opened or scrolled): prepared once per
    // open file, and reset once their rows are taken.
    Statement &st = m_file.cachedStatement(sql);
    if (!st.isValid())
        return Result::failure(m_file.db().lastError());
    st.reset();
    st.clearBindings();
    bindAll(st, args...);
    const auto reader = makeReader(ColumnIndex(st));
    Result rows = collectRows<Row>(m_file.db(), st, [&](const Statement &row) { return reader.read(row); });
    st.reset();
    return rows;
}

template <typename... Args>
DbResult<QList<ChatMessage>> ChatDatabase::queryMessages(std::string_view sql, const Args &...args)
{
    return queryRows<ChatMessage>(sql, [](const ColumnIndex &c) { return MessageReader(c); }, args...);
}

template <typename... Args>
DbResult<QList<StoredMessage>> ChatDatabase::queryStoredMessages(std::string_view sql, const Args &...args)
{
    return queryRows<StoredMessage>(sql, [](const ColumnIndex &c) { return StoredMessageReader(c); }, args...);
}

DbResult<std::optional<ChatMessage>> ChatDatabase::firstMessage(std::string_view sql, const QString &arg)
{
    auto rows = queryMessages(sql, arg);
    if (!rows)
        return DbResult<std::optional<ChatMessage>>::failure(rows.error());
    if (rows->isEmpty())
        return std::optional<ChatMessage>();
    return std::optional<ChatMessage>(rows->first());
}

namespace {
qint64 msOf(const QDateTime &time)
{
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}
} // namespace

QCoro::Task<DbStatus> ChatDatabase::upsertConversation(Conversation c)
{
    co_return run(kUpsertConversation, c.alarmType, c.dataId, c.title, c.lastContent, msOf(c.updatedAt), c.unread,
                  c.alwaysTop);
}

QCoro::Task<DbStatus> ChatDatabase::insertMessage(ChatMessage m)
{
    co_return run(kInsertMessage, m.fingerprint, m.fromUid, m.toId, m.chatType, m.msgType, m.content, m.nickName,
                  m.parentFp, msOf(m.time), m.isOutgoing, m.localPath, m.quoteFp, m.quoteSenderUid,
                  m.quoteSenderNick, m.quoteStatus, m.quoteContent, m.quoteType);
}

QCoro::Task<DbResult<bool>> ChatDatabase::insertMessageIfNew(ChatMessage m)
{
    const DbStatus status = run(kInsertMessage, m.fingerprint, m.fromUid, m.toId, m.chatType, m.msgType, m.content,
                                m.nickName, m.parentFp, msOf(m.time), m.isOutgoing, m.localPath, m.quoteFp,
                                m.quoteSenderUid, m.quoteSenderNick, m.quoteStatus, m.quoteContent, m.quoteType);
    if (!status)
        co_return DbResult<bool>::failure(status.error());
    co_return m_file.db().changes() > 0;
}

QCoro::Task<DbStatus> ChatDatabase::deleteMessageByFingerprint(QString fingerprint)
{
    const DbStatus deleted = run("DELETE FROM messages WHERE fingerprint = ?", fingerprint);
    if (!deleted)
        co_return deleted;
    const DbStatus failed = run("DELETE FROM qv_failed_sends WHERE fingerprint = ?", fingerprint);
    if (!failed)
        co_return failed;
    co_return run("DELETE FROM qv_unacknowledged_sends WHERE fingerprint = ?", fingerprint);
}

QCoro::Task<DbStatus> ChatDatabase::setSendFailed(QString fingerprint, bool failed)
{
    if (!failed)
        co_return run("DELETE FROM qv_failed_sends WHERE fingerprint = ?", fingerprint);
    if (!m_file.isOpen())
        co_return DbStatus::failure(notInitializedError());
    Batch batch(*this);
    DbStatus status = markFailed(fingerprint);
    if (status && !batch.commit())
        status = m_file.sqlError();
    co_return status;
}

DbStatus ChatDatabase::markFailed(const QString &fingerprint)
{
    const DbStatus failed = run("INSERT OR IGNORE INTO qv_failed_sends (fingerprint) VALUES (?)", fingerprint);
    if (!failed)
        return failed;
    return run("DELETE FROM qv_unacknowledged_sends WHERE fingerprint = ?", fingerprint);
}

DbResult<QSet<QString>> ChatDatabase::fingerprintsOf(std::string_view sql)
{
    using Result = DbResult<QSet<QString>>;
    if (!m_file.isOpen())
        return Result::failure(notInitializedError());
    Statement &st = m_file.cachedStatement(sql);
    if (!st.isValid())
        return Result::failure(m_file.db().lastError());
    st.reset();
    auto rows = collectRows<QString>(m_file.db(), st, [](const Statement &row) { return row.columnText(0); });
    st.reset();
    if (!rows)
        return Result::failure(rows.error());
    return QSet<QString>(rows->cbegin(), rows->cend());
}

QCoro::Task<DbResult<QSet<QString>>> ChatDatabase::failedSends()
{
    co_return fingerprintsOf("SELECT fingerprint FROM qv_failed_sends");
}

QCoro::Task<DbStatus> ChatDatabase::setSendUnacknowledged(QString fingerprint, bool unacknowledged)
{
    if (unacknowledged)
        co_return run("INSERT OR IGNORE INTO qv_unacknowledged_sends (fingerprint) VALUES (?)", fingerprint);
    co_return run("DELETE FROM qv_unacknowledged_sends WHERE fingerprint = ?", fingerprint);
}

QCoro::Task<DbResult<QSet<QString>>> ChatDatabase::unacknowledgedSends()
{
    co_return fingerprintsOf("SELECT fingerprint FROM qv_unacknowledged_sends");
}

QCoro::Task<DbStatus> ChatDatabase::failUnacknowledgedSends(QSet<QString> inFlight)
{
    const DbResult<QSet<QString>> marked = fingerprintsOf("SELECT fingerprint FROM qv_unacknowledged_sends");
    if (!marked)
        co_return DbStatus::failure(marked.error());
    Batch batch(*this);
    for (const QString &fingerprint : marked.value()) {
        if (inFlight.contains(fingerprint))
            continue;
        if (const DbStatus status = markFailed(fingerprint); !status)
            co_return status;
    }
    if (!batch.commit())
        co_return m_file.sqlError();
    co_return DbStatus();
}

QCoro::Task<DbResult<QList<Conversation>>> ChatDatabase::loadConversations()
{
    if (!m_file.isOpen())
        co_return QList<Conversation>();
    Statement &st = m_file.cachedStatement("SELECT * FROM conversations ORDER BY always_top DESC, updated_at DESC");
    if (!st.isValid())
        co_return DbResult<QList<Conversation>>::failure(m_file.db().lastError());
    st.reset();
    // The list is made at its full size at once: grown step by step, each
    // larger buffer was fresh memory from the system (10,000 rows: about 550
    // page faults a read, which cost more than the query itself).
    Statement &count = m_file.cachedStatement("SELECT COUNT(*) FROM conversations");
    qsizetype expected = 0;
    if (count.isValid()) {
        count.reset();
        if (count.step() == Statement::Step::Row)
            expected = qsizetype(count.columnInt(0));
        count.reset();
    }
    ConversationReader reader{ColumnIndex(st)};
    auto rows = collectRows<Conversation>(m_file.db(), st, [&](const Statement &row) { return reader.read(row); },
                                          expected);
    st.reset();
    co_return rows;
}

QList<ChatMessage> mergeByFingerprint(const QList<StoredMessage> &rows)
{
    QHash<QString, qsizetype> index;
    QList<StoredMessage> merged;
    merged.reserve(rows.size());
    for (const StoredMessage &row : rows) {
        const auto it = index.constFind(row.message.fingerprint);
        if (it != index.constEnd()) {
            merged[*it] = row;
        } else {
            index.insert(row.message.fingerprint, merged.size());
            merged.append(row);
        }
    }
    // Sorted through a list of keys: each time's instant is read once, not at
    // every comparison. Messages of one millisecond keep the order they were
    // stored in, whichever query read them and in which direction.
    struct Key
    {
        qint64 timeMs;
        qint64 storedOrder;
        qsizetype at;
    };
    QList<Key> keys;
    keys.reserve(merged.size());
    for (qsizetype i = 0; i < merged.size(); ++i)
        keys.append({merged[i].message.time.toMSecsSinceEpoch(), merged[i].storedOrder, i});
    std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        return a.timeMs != b.timeMs ? a.timeMs < b.timeMs : a.storedOrder < b.storedOrder;
    });
    QList<ChatMessage> sorted;
    sorted.reserve(merged.size());
    for (const Key &key : keys)
        sorted.append(std::move(merged[key.at].message));
    return sorted;
}

// "to_id = ? OR from_uid = ?" cannot use one index; each side below reads
// its own index in time order and the outer query keeps the newest (or
// oldest) rows of both. The sender side leaves out the rows the first side
// already has, with "to_id IS NOT from_uid" (the same as "to_id IS NOT ?1"
// once from_uid = ?1): written so, it reads qv_messages_from_others, which
// holds only such rows. A peer's incoming one-to-one messages are stored with
// to_id = the peer, so the plain sender index would walk all of them, never
// reaching the limit; this one holds none of them, and each side stops after
// its limit. Messages of one millisecond are read newest stored first
// (rowid), so a limit keeps the newest of them and the merge can put them back
// in stored order.
QCoro::Task<DbResult<QList<ChatMessage>>> ChatDatabase::loadMessages(int chatType, int limit, QString peerId)
{
    auto toPeer = queryStoredMessages("SELECT rowid AS stored_order, * FROM messages WHERE to_id = ? AND chat_type = ?"
                                      " ORDER BY time_ms DESC, rowid DESC LIMIT ?",
                                      peerId, chatType, limit);
    if (!toPeer)
        co_return DbResult<QList<ChatMessage>>::failure(toPeer.error());
    auto either = queryStoredMessages(
        "SELECT * FROM ("
        " SELECT * FROM (SELECT rowid AS stored_order, * FROM messages WHERE to_id = ?1 AND chat_type = ?2"
        "  ORDER BY time_ms DESC, rowid DESC LIMIT ?3)"
        " UNION ALL"
        " SELECT * FROM (SELECT rowid AS stored_order, * FROM messages"
        "  WHERE from_uid = ?1 AND to_id IS NOT from_uid AND chat_type = ?2"
        "  ORDER BY time_ms DESC, rowid DESC LIMIT ?3))"
        " ORDER BY time_ms DESC, stored_order DESC LIMIT ?3",
        peerId, chatType, limit);
    if (!either)
        co_return DbResult<QList<ChatMessage>>::failure(either.error());
    co_return mergeByFingerprint(toPeer.value() + either.value());
}

QCoro::Task<DbResult<QList<ChatMessage>>> ChatDatabase::loadMessagesAround(int chatType, QString peerId,
                                                                           qint64 anchorMs)
{
    auto before = queryStoredMessages(
        "SELECT * FROM ("
        " SELECT * FROM (SELECT rowid AS stored_order, * FROM messages WHERE to_id = ?1 AND chat_type = ?2"
        "  AND time_ms < ?3 ORDER BY time_ms DESC, rowid DESC LIMIT ?4)"
        " UNION ALL"
        " SELECT * FROM (SELECT rowid AS stored_order, * FROM messages"
        "  WHERE from_uid = ?1 AND to_id IS NOT from_uid AND chat_type = ?2"
        "  AND time_ms < ?3 ORDER BY time_ms DESC, rowid DESC LIMIT ?4))"
        " ORDER BY time_ms DESC, stored_order DESC LIMIT ?4",
        peerId, chatType, anchorMs, AroundLimit);
    if (!before)
        co_return DbResult<QList<ChatMessage>>::failure(before.error());
    auto from = queryStoredMessages(
        "SELECT * FROM ("
        " SELECT * FROM (SELECT rowid AS stored_order, * FROM messages WHERE to_id = ?1 AND chat_type = ?2"
        "  AND time_ms >= ?3 ORDER BY time_ms ASC, rowid ASC LIMIT ?4)"
        " UNION ALL"
        " SELECT * FROM (SELECT rowid AS stored_order, * FROM messages"
        "  WHERE from_uid = ?1 AND to_id IS NOT from_uid AND chat_type = ?2"
        "  AND time_ms >= ?3 ORDER BY time_ms ASC, rowid ASC LIMIT ?4))"
        " ORDER BY time_ms ASC, stored_order ASC LIMIT ?4",
        peerId, chatType, anchorMs, AroundLimit + 1);
    if (!from)
        co_return DbResult<QList<ChatMessage>>::failure(from.error());
    co_return mergeByFingerprint(before.value() + from.value());
}

QCoro::Task<DbResult<std::optional<ChatMessage>>> ChatDatabase::messageByFingerprint(QString fingerprint)
{
    co_return firstMessage("SELECT * FROM messages WHERE fingerprint = ? LIMIT 1", fingerprint);
}

QCoro::Task<DbResult<std::optional<ChatMessage>>> ChatDatabase::messageByFingerprintOrParent(QString fingerprint)
{
    auto own = firstMessage("SELECT * FROM messages WHERE fingerprint = ? LIMIT 1", fingerprint);
    if (!own || own.value())
        co_return own;
    co_return firstMessage("SELECT * FROM messages WHERE parent_fp = ? LIMIT 1", fingerprint);
}

QCoro::Task<DbStatus> ChatDatabase::deleteMessagesOfPeer(int chatType, QString peerId)
{
    co_return run("DELETE FROM messages WHERE (to_id = ? OR from_uid = ?) AND chat_type = ?",
                  peerId, peerId, chatType);
}

QCoro::Task<DbStatus> ChatDatabase::deleteConversation(int alarmType, QString dataId)
{
    co_return run("DELETE FROM conversations WHERE alarm_type = ? AND data_id = ?", alarmType, dataId);
}

QCoro::Task<DbStatus> ChatDatabase::clearUnread(int alarmType, QString dataId)
{
    co_return run("UPDATE conversations SET unread = 0 WHERE alarm_type = ? AND data_id = ?", alarmType, dataId);
}

QCoro::Task<DbStatus> ChatDatabase::clearAllLocalChat()
{
    if (!m_file.isOpen())
        co_return DbStatus();
    qv::sqlite::Transaction tx(m_file.db());
    if (!tx.isActive())
        co_return m_file.sqlError();
    // The index is emptied as a whole rather than row by row.
    if (!m_file.db().exec("UPDATE qv_search_index SET next_rowid = -9223372036854775808")
        || !m_file.db().exec("DELETE FROM messages") || !m_file.db().exec("INSERT INTO qv_messages_fts (qv_messages_fts) VALUES ('delete-all')")
        || !m_file.db().exec("UPDATE qv_search_index SET next_rowid = 9223372036854775807")
        || !m_file.db().exec("DELETE FROM conversations")
        || !m_file.db().exec("DELETE FROM qv_failed_sends")
        || !m_file.db().exec("DELETE FROM qv_unacknowledged_sends") || !tx.commit())
        co_return m_file.sqlError();
    co_return DbStatus();
}

QString ChatDatabase::escapeLike(const QString &keyword)
{
    QString s = keyword;
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('%'), QLatin1String("\\%"));
    s.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return s;
}

QCoro::Task<DbResult<QList<ChatSearchHit>>> ChatDatabase::searchMessages(QString keyword, std::optional<int> chatType,
                                                                         std::optional<QString> peerId)
{
    co_return searchNow(keyword, chatType, peerId);
}

DbResult<QList<ChatSearchHit>> ChatDatabase::searchNow(const QString &keyword, std::optional<int> chatType,
                                                       const std::optional<QString> &peerId)
{
    using Result = DbResult<QList<ChatSearchHit>>;
    if (!m_file.isOpen())
        return Result::failure(notInitializedError());
    const QString trimmed = keyword.trimmed();
    if (trimmed.isEmpty())
        return QList<ChatSearchHit>();

    const bool scoped = chatType && peerId;
    const QString pattern = QLatin1Char('%') + escapeLike(trimmed) + QLatin1Char('%');
    std::string sql(kSearchHead);
    Statement st;
    // Search of all chats: the newest matches are found first (see
    // ChatSearchIndex::newestMatches), then only they are read and joined.
    const std::optional<QList<qint64>> newest =
        scoped ? std::nullopt : m_file.searchIndex().newestMatches(trimmed, pattern, SearchLimit);
    if (newest) {
        sql = std::string(kSearchRowsHead);
        for (qsizetype i = 0; i < newest->size(); ++i)
            sql += (i ? ", " : "") + std::to_string(newest->at(i));
        sql += kSearchRowsTail;
        st = m_file.db().prepare(sql);
        if (!st.isValid())
            return Result::failure(m_file.db().lastError());
        st.bind(1, SearchLimit);
    } else {
        // The index narrows the rows; the LIKE below still decides, so the
        // hits are the same with or without it.
        const std::optional<QString> filter =
            m_file.searchIndex().progress() ? std::nullopt : m_file.searchIndex().filterFor(trimmed, scoped);
        const bool indexed = filter.has_value();
        sql += kSearchCondition;
        if (indexed)
            sql += kSearchIndexed;
        if (scoped)
            sql += kSearchScope;
        sql += kSearchTail;

        st = m_file.db().prepare(sql);
        if (!st.isValid())
            return Result::failure(m_file.db().lastError());
        int next = 1;
        st.bind(next++, pattern);
        if (indexed)
            st.bind(next++, *filter);
        if (scoped) {
            st.bind(next++, *peerId);
            st.bind(next++, *peerId);
            st.bind(next++, *chatType);
        }
        st.bind(next++, SearchLimit);
        st.bind(next++, SearchLimit);
    }

    const ColumnIndex columns(st);
    const MessageReader messages(columns);
    const int convAlarmType = columns["conv_alarm_type"_L1];
    const int convDataId = columns["conv_data_id"_L1];
    const int convTitle = columns["conv_title"_L1];
    auto hits = collectRows<ChatSearchHit>(m_file.db(), st, [&](const Statement &row) -> std::optional<ChatSearchHit> {
        auto message = messages.read(row);
        if (!message)
            return std::nullopt;
        ChatSearchHit hit;
        hit.alarmType = int(optInt(row, convAlarmType)
                                .value_or(message->chatType == ChatType::Group ? AlarmType::Group
                                                                               : AlarmType::Single));
        const QString dataId = optText(row, convDataId).value_or(QString());
        hit.dataId = dataId.isEmpty() ? message->toId : dataId;
        const QString title = optText(row, convTitle).value_or(QString());
        const QString nick = message->nickName.value_or(QString());
        hit.title = !title.isEmpty() ? title : !nick.isEmpty() ? nick : message->toId;
        hit.message = std::move(*message);
        return hit;
    });
    return hits;
}
