#include "app/core/db/chat_db_file.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

constexpr std::string_view kCreateConversations =
    "CREATE TABLE conversations (\n"
    "  alarm_type INTEGER NOT NULL,\n"
    "  data_id TEXT NOT NULL,\n"
    "  title TEXT,\n"
    "  last_content TEXT,\n"
    "  updated_at INTEGER,\n"
    "  unread INTEGER DEFAULT 0,\n"
    "  always_top INTEGER DEFAULT 0,\n"
    "  PRIMARY KEY (alarm_type, data_id)\n"
    ")";

constexpr std::string_view kCreateMessages =
    "CREATE TABLE messages (\n"
    "  fingerprint TEXT PRIMARY KEY,\n"
    "  from_uid TEXT,\n"
    "  to_id TEXT,\n"
    "  chat_type INTEGER,\n"
    "  msg_type INTEGER,\n"
    "  content TEXT,\n"
    "  nick_name TEXT,\n"
    "  parent_fp TEXT,\n"
    "  time_ms INTEGER,\n"
    "  is_outgoing INTEGER,\n"
    "  local_path TEXT,\n"
    "  quote_fp TEXT,\n"
    "  quote_sender_uid TEXT,\n"
    "  quote_sender_nick TEXT,\n"
    "  quote_status INTEGER DEFAULT 0,\n"
    "  quote_content TEXT,\n"
    "  quote_type INTEGER DEFAULT 0\n"
    ")";

constexpr std::string_view kCreatePeerIndex =
    "CREATE INDEX idx_messages_peer ON messages(to_id, chat_type, time_ms)";

// Version 1 had no quote columns.
// Read indexes of our own, created when missing at every open: the
// messages of a sender (deleting and searching one conversation), the newest
// page and the locate window of a conversation through its sender column (only
// the rows its receiver column does not already find: a peer's own incoming
// one-to-one messages are stored with to_id = the peer, and walking past all
// of them made each read cost the peer's whole history), and the lookup by
// parent fingerprint.
constexpr std::string_view kReadIndexes[] = {
    "CREATE INDEX IF NOT EXISTS qv_messages_from_chat_time ON messages(from_uid, chat_type, time_ms)",
    "CREATE INDEX IF NOT EXISTS qv_messages_from_others ON messages(from_uid, chat_type, time_ms)"
    " WHERE to_id IS NOT from_uid",
    "CREATE INDEX IF NOT EXISTS qv_messages_parent_fp ON messages(parent_fp)",
};

// Tables of our own beside the two of the chat schema, created when missing
// at every open (a file of an older build gains them as it is opened): the
// outgoing messages marked failed (the server refused or never took them, or
// their upload failed), so the mark outlives the run; and the outgoing
// messages the server has not acknowledged yet (their upload or their packet
// under way), so that one the run or the session ended on counts as failed,
// never as sent.
constexpr std::string_view kOwnTables[] = {
    "CREATE TABLE IF NOT EXISTS qv_failed_sends (fingerprint TEXT PRIMARY KEY)",
    "CREATE TABLE IF NOT EXISTS qv_unacknowledged_sends (fingerprint TEXT PRIMARY KEY)",
};

constexpr std::string_view kUpgradeFrom1[] = {
    "ALTER TABLE messages ADD COLUMN quote_fp TEXT",
    "ALTER TABLE messages ADD COLUMN quote_sender_uid TEXT",
    "ALTER TABLE messages ADD COLUMN quote_sender_nick TEXT",
    "ALTER TABLE messages ADD COLUMN quote_status INTEGER DEFAULT 0",
    "ALTER TABLE messages ADD COLUMN quote_content TEXT",
    "ALTER TABLE messages ADD COLUMN quote_type INTEGER DEFAULT 0",
};

} // namespace

ChatDbFile::~ChatDbFile() = default;

QString ChatDbFile::directory() const
{
    if (!m_directory.isEmpty())
        return m_directory;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString ChatDbFile::sanitizeUid(const QString &uid)
{
    static const QRegularExpression unsafe(QStringLiteral("[^0-9A-Za-z_-]"));
    QString s = uid.trimmed();
    if (s.isEmpty())
        return QStringLiteral("guest");
    s.replace(unsafe, QStringLiteral("_"));
    return s;
}

QString ChatDbFile::fileNameFor(const QString &uid)
{
    return QStringLiteral("quorvex_desktop_chat_") + sanitizeUid(uid) + QStringLiteral(".db");
}

std::optional<QString> ChatDbFile::filePathFor(const QString &uid) const
{
    if (sanitizeUid(uid) == QLatin1String("guest"))
        return std::nullopt;
    const QString name = fileNameFor(uid);
    // The sanitised name has no separators and no "..": check anyway that the
    // file stays directly inside the folder.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String("..")))
        return std::nullopt;
    const QDir dir(directory());
    const QString path = dir.absoluteFilePath(name);
    if (QFileInfo(path).absolutePath() != dir.absolutePath())
        return std::nullopt;
    return path;
}

DbStatus ChatDbFile::switchUser(const QString &uid)
{
    const QString sanitized = sanitizeUid(uid);
    if (m_uid == sanitized && m_db.isOpen())
        return DbStatus();

    close();
    m_uid = sanitized;

    if (sanitized == QLatin1String("guest")) {
        if (!m_db.open(QStringLiteral(":memory:")))
            return sqlError();
        return openSchema();
    }

    const auto path = filePathFor(sanitized);
    if (!path)
        return DbStatus::failure(QStringLiteral("invalid chat database path"));
    if (!QDir().mkpath(directory()))
        return DbStatus::failure(QStringLiteral("cannot create folder ") + directory());
    // Chat history is user data: the file is created private before SQLite
    // opens it (its journals take the same mode).
    if (!QFileInfo::exists(*path)) {
        QFile file(*path);
        if (!file.open(QIODevice::WriteOnly))
            return DbStatus::failure(file.errorString());
        file.close();
    }
    QFile::setPermissions(*path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!m_db.open(*path)) {
        DbStatus status = sqlError();
        close();
        return status;
    }
    return openSchema();
}

DbStatus ChatDbFile::ensureReadIndexes()
{
    for (auto sql : kReadIndexes)
        if (!m_db.exec(sql))
            return sqlError();
    for (auto sql : kOwnTables)
        if (!m_db.exec(sql))
            return sqlError();
    return m_searchIndex.open();
}

DbStatus ChatDbFile::openSchema()
{
    // Plans that never depend on bound values: otherwise binding the LIMIT
    // of a kept statement makes SQLite prepare it again before each run.
    sqlite3_db_config(m_db.handle(), SQLITE_DBCONFIG_ENABLE_QPSG, 1, nullptr);
    // Write-ahead log with NORMAL sync: a commit no longer waits for the disk
    // twice, and a crash of the program still keeps every committed row.
    m_db.exec("PRAGMA journal_mode=WAL");
    m_db.exec("PRAGMA synchronous=NORMAL");
    const int version = m_db.userVersion();
    if (version >= SchemaVersion)
        return ensureReadIndexes();
    qv::sqlite::Transaction tx(m_db);
    if (!tx.isActive())
        return sqlError();
    if (version == 0) {
        for (auto sql : {kCreateConversations, kCreateMessages, kCreatePeerIndex}) {
            if (!m_db.exec(sql))
                return sqlError();
        }
    } else {
        for (auto sql : kUpgradeFrom1) {
            if (!m_db.exec(sql))
                return sqlError();
        }
    }
    if (!m_db.setUserVersion(SchemaVersion) || !tx.commit())
        return sqlError();
    return ensureReadIndexes();
}

DbStatus ChatDbFile::sqlError()
{
    return DbStatus::failure(m_db.lastError());
}

qv::sqlite::Statement &ChatDbFile::cachedStatement(std::string_view sql)
{
    auto it = m_statements.find(sql);
    if (it == m_statements.end() || !it->second.isValid()) {
        qv::sqlite::Statement st = m_db.prepare(sql);
        if (!st.isValid())
            return m_statements[std::string(sql)] = qv::sqlite::Statement();
        it = m_statements.insert_or_assign(std::string(sql), std::move(st)).first;
    }
    return it->second;
}

void ChatDbFile::close()
{
    m_searchIndex.close();
    m_statements.clear();
    m_db.close();
}
