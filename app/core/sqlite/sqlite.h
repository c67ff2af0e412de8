#pragma once

// A thin RAII layer over the process's one SQLite (SQLite3 Multiple Ciphers):
// a database handle, prepared statements with bound parameters, and
// transactions that roll back unless committed. Errors are values: calls
// return false / Step::Error and the database keeps the last error text.

#include <QByteArray>
#include <QString>

#include <optional>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace qv::sqlite {

class Database;

class Statement
{
public:
    enum class Step { Row, Done, Error };

    Statement() = default;
    ~Statement();
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool isValid() const { return m_stmt != nullptr; }

    // Parameters are 1-based, as in SQL ("?1", "?2" ...); named ones (":name")
    // are found with index().
    int index(const char *name) const;
    Statement &bind(int i, std::nullptr_t);
    Statement &bind(int i, qint64 value);
    Statement &bind(int i, int value) { return bind(i, qint64(value)); }
    Statement &bind(int i, bool value) { return bind(i, qint64(value ? 1 : 0)); }
    Statement &bind(int i, double value);
    Statement &bind(int i, const QString &value);
    Statement &bind(int i, const char *value) { return bind(i, QString::fromUtf8(value)); }
    Statement &bind(int i, const QByteArray &blob);
    template <typename T>
    Statement &bind(int i, const std::optional<T> &value)
    {
        return value ? bind(i, *value) : bind(i, nullptr);
    }
    template <typename T>
    Statement &bind(const char *name, const T &value) { return bind(index(name), value); }

    Step step();
    // Runs a statement that returns no rows to its end.
    bool exec();
    // Makes the statement ready to run again; bindings are kept unless cleared.
    void reset();
    void clearBindings();

    int columnCount() const;
    QString columnName(int col) const;
    bool isNull(int col) const;
    qint64 columnInt(int col) const;
    double columnDouble(int col) const;
    QString columnText(int col) const;
    QByteArray columnBlob(int col) const;

private:
    friend class Database;
    Statement(Database *db, sqlite3_stmt *stmt) : m_db(db), m_stmt(stmt) {}
    Database *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};

class Database
{
public:
    struct Options
    {
        // Open an SQLCipher-4 encrypted database with this passphrase
        // (cipher "sqlcipher", legacy 4). None opens a plain database.
        std::optional<QByteArray> sqlcipherKey;
        bool readOnly = false;
    };

    Database() = default;
    ~Database();
    Database(Database &&other) noexcept;
    Database &operator=(Database &&other) noexcept;
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens (and creates) the file at `path`; ":memory:" gives an in-memory
    // database. With a key, a wrong key fails here and leaves the file as it was.
    bool open(const QString &path, const Options &options);
    bool open(const QString &path);
    bool open(const QString &path, const QByteArray &sqlcipherKey);
    void close();
    bool isOpen() const { return m_db != nullptr; }

    // Runs one or more statements without parameters (schema, pragmas).
    bool exec(std::string_view sql);
    Statement prepare(std::string_view sql);

    qint64 lastInsertRowId() const;
    int changes() const;
    int userVersion();
    bool setUserVersion(int version);

    const QString &lastError() const { return m_error; }
    int lastErrorCode() const { return m_errorCode; }

    sqlite3 *handle() const { return m_db; }

    // Records the handle's current error (used by Statement).
    void captureError();

private:
    sqlite3 *m_db = nullptr;
    QString m_error;
    int m_errorCode = 0;
};

// BEGIN IMMEDIATE on construction; rolls back on destruction unless committed.
class Transaction
{
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool isActive() const { return m_active; }
    bool commit();
    void rollback();

private:
    Database &m_db;
    bool m_active = false;
};

} // namespace qv::sqlite
