#pragma once

// The open chat file of the chat database: where each user's file lives, the
// switch from one user's file to another's (the guest's is in memory), the
// schema and its upgrades, the read indexes and tables of our own, the
// message search index on the file, and the statements kept prepared while
// the file stays open.
//
// Main thread.

#include "app/core/db/chat_search_index.h"
#include "app/core/db/db_result.h"
#include "app/core/sqlite/sqlite.h"

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <string_view>

class ChatDbFile
{
public:
    static constexpr int SchemaVersion = 2;

    // An empty directory means the application-support folder.
    explicit ChatDbFile(QString directory) : m_directory(std::move(directory)) {}
    ~ChatDbFile();
    ChatDbFile(const ChatDbFile &) = delete;
    ChatDbFile &operator=(const ChatDbFile &) = delete;

    // Trimmed; empty becomes "guest"; every character outside 0-9, A-Z, a-z,
    // "_" and "-" becomes "_". The result is safe as part of a file name.
    static QString sanitizeUid(const QString &uid);
    // "quorvex_desktop_chat_<sanitised uid>.db"
    static QString fileNameFor(const QString &uid);
    // The file of `uid` inside the folder; none for the guest or when the
    // name would leave the folder.
    std::optional<QString> filePathFor(const QString &uid) const;
    QString directory() const;

    // Opens the file of `uid` (kept when it is open already), made private
    // (0600) before SQLite opens it, and brings its schema up to date.
    DbStatus switchUser(const QString &uid);
    bool isOpen() const { return m_db.isOpen(); }
    const std::optional<QString> &currentUid() const { return m_uid; }

    qv::sqlite::Database &db() { return m_db; }
    ChatSearchIndex &searchIndex() { return m_searchIndex; }
    // The prepared statement of `sql`, kept while the file stays open
    // (invalid when it cannot be prepared).
    qv::sqlite::Statement &cachedStatement(std::string_view sql);
    // The last SQLite error as a failure.
    DbStatus sqlError();

private:
    DbStatus openSchema();
    // Indexes of our own that keep the per-conversation reads off a full scan.
    DbStatus ensureReadIndexes();
    void close();

    QString m_directory;
    qv::sqlite::Database m_db;
    std::optional<QString> m_uid;
    std::map<std::string, qv::sqlite::Statement, std::less<>> m_statements;
    ChatSearchIndex m_searchIndex{m_db};
};
