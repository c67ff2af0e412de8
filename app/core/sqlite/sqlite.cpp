/*
 * Opens databases, runs SQL and reads result rows through the SQLite C API. Database::prepare()
 * hands out a Statement that points back to its Database, so that a failed step can store its
 * error there; the Database must therefore outlive its statements and not be moved while they are
 * in use. Calls on an empty Statement do nothing or return a zero, null or error value, so a
 * failed prepare() also shows at the first step(). Transaction works through Database::exec().
 */
#include "app/core/sqlite/sqlite.h"

#include <sqlite3.h>

#include <utility>

namespace qv::sqlite {

// --- Statement ---------------------------------------------------------------

Statement::~Statement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

// The source is left empty, so the handle has one owner and is finalized once.
Statement::Statement(Statement &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr))
{
}

Statement &Statement::operator=(Statement &&other) noexcept
{
    if (this != &other) {
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

int Statement::index(const char *name) const
{
    return m_stmt ? sqlite3_bind_parameter_index(m_stmt, name) : 0;
}

Statement &Statement::bind(int i, std::nullptr_t)
{
    if (m_stmt)
        sqlite3_bind_null(m_stmt, i);
    return *this;
}

Statement &Statement::bind(int i, qint64 value)
{
    if (m_stmt)
        sqlite3_bind_int64(m_stmt, i, value);
    return *this;
}

Statement &Statement::bind(int i, double value)
{
    if (m_stmt)
        sqlite3_bind_double(m_stmt, i, value);
    return *this;
}

Statement &Statement::bind(int i, const QString &value)
{
    if (m_stmt) {
        const QByteArray utf8 = value.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; `utf8` is gone before the
        // statement runs.
        sqlite3_bind_text(m_stmt, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    return *this;
}

Statement &Statement::bind(int i, const QByteArray &blob)
{
    if (m_stmt)
        sqlite3_bind_blob(m_stmt, i, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement::Step Statement::step()
{
    if (!m_stmt)
        return Step::Error;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return Step::Row;
    if (rc == SQLITE_DONE)
        return Step::Done;
    if (m_db)
        m_db->captureError();
    return Step::Error;
}

bool Statement::exec()
{
    Step s;
    // Rows are stepped over and dropped, so a statement that does return some still runs to its
    // end.
    while ((s = step()) == Step::Row) {
    }
    return s == Step::Done;
}

void Statement::reset()
{
    // sqlite3_reset() repeats the error code of the last step, which step() has already reported,
    // so its result is not used.
    if (m_stmt)
        sqlite3_reset(m_stmt);
}

void Statement::clearBindings()
{
    if (m_stmt)
        sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QString Statement::columnName(int col) const
{
    return m_stmt ? QString::fromUtf8(sqlite3_column_name(m_stmt, col)) : QString();
}

bool Statement::isNull(int col) const
{
    return !m_stmt || sqlite3_column_type(m_stmt, col) == SQLITE_NULL;
}

qint64 Statement::columnInt(int col) const
{
    return m_stmt ? sqlite3_column_int64(m_stmt, col) : 0;
}

double Statement::columnDouble(int col) const
{
    return m_stmt ? sqlite3_column_double(m_stmt, col) : 0.0;
}

QString Statement::columnText(int col) const
{
    if (!m_stmt)
        return {};
    // The text is fetched before its byte count, because fetching may convert the value and change
    // its size.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, col)) : QString();
}

QByteArray Statement::columnBlob(int col) const
{
    if (!m_stmt)
        return {};
    const void *data = sqlite3_column_blob(m_stmt, col);
    // SQLite gives a null pointer for a zero-length blob too, so it reads like NULL here; isNull()
    // tells them apart.
    return data ? QByteArray(static_cast<const char *>(data), sqlite3_column_bytes(m_stmt, col)) : QByteArray();
}

// --- Database ----------------------------------------------------------------

Database::~Database()
{
    close();
}

Database::Database(Database &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_error(std::move(other.m_error)), m_errorCode(other.m_errorCode)
{
}

Database &Database::operator=(Database &&other) noexcept
{
    if (this != &other) {
        close();
        m_db = std::exchange(other.m_db, nullptr);
        m_error = std::move(other.m_error);
        m_errorCode = other.m_errorCode;
    }
    return *this;
}

bool Database::open(const QString &path)
{
    return open(path, Options());
}

bool Database::open(const QString &path, const QByteArray &sqlcipherKey)
{
    Options options;
    options.sqlcipherKey = sqlcipherKey;
    return open(path, options);
}

bool Database::open(const QString &path, const Options &options)
{
    // Drops any earlier connection and its error first, so that after a failure lastError() speaks
    // of this call.
    close();
    m_error.clear();
    m_errorCode = 0;
    const int flags = options.readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // NOMUTEX turns off SQLite's own locking of the connection, so a Database and its statements
    // must not be used by two threads at once.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle that holds the error, so it is read before
        // close(). Without a handle, captureError() does nothing and the bare code is kept.
        captureError();
        if (m_errorCode == 0)
            m_errorCode = rc;
        close();
        return false;
    }
    sqlite3_extended_result_codes(m_db, 1);
    // Waits up to 5 seconds for another connection's lock before a call fails as busy.
    sqlite3_busy_timeout(m_db, 5000);

    if (options.sqlcipherKey) {
        // SQLCipher 4 compatible page encryption; the key goes through the C API,
        // never into SQL text.
        const QByteArray &key = *options.sqlcipherKey;
        // The cipher and its version must be set before the key, and the key before the first
        // read; the short-circuit keeps that order. Each config call returns the value it set, so
        // a different one means refusal.
        if (sqlite3mc_config(m_db, "cipher", CODEC_TYPE_SQLCIPHER) != CODEC_TYPE_SQLCIPHER
            || sqlite3mc_config_cipher(m_db, "sqlcipher", "legacy", 4) != 4
            || sqlite3_key_v2(m_db, "main", key.constData(), int(key.size())) != SQLITE_OK) {
            captureError();
            close();
            return false;
        }
    }
    // Touch the schema: this is where a wrong key or a file that is not a
    // database shows, before anything is written.
    Statement probe = prepare("SELECT count(*) FROM sqlite_schema");
    if (!probe.isValid() || probe.step() != Statement::Step::Row) {
        if (m_error.isEmpty())
            captureError();
        const QString error = m_error;
        const int code = m_errorCode;
        // sqlite3_close_v2() keeps the connection alive while a statement is left, so the probe
        // goes first and the file is released at once.
        probe = Statement();
        close();
        m_error = error;
        m_errorCode = code;
        return false;
    }
    return true;
}

void Database::close()
{
    if (m_db) {
        // The v2 form may be called with statements still open; SQLite then frees the connection
        // when the last one is finalized.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void Database::captureError()
{
    if (!m_db)
        return;
    m_errorCode = sqlite3_extended_errcode(m_db);
    m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
}

bool Database::exec(std::string_view sql)
{
    if (!m_db) {
        m_error = QStringLiteral("database is not open");
        return false;
    }
    // sqlite3_exec() needs a terminating zero, which a string_view need not have, hence the copy.
    const std::string text(sql);
    char *err = nullptr;
    const int rc = sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        m_errorCode = rc;
        m_error = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        return false;
    }
    return true;
}

Statement Database::prepare(std::string_view sql)
{
    if (!m_db) {
        m_error = QStringLiteral("database is not open");
        return {};
    }
    sqlite3_stmt *stmt = nullptr;
    // The length is passed, so no terminator is needed. Only the first statement in `sql` is
    // compiled; several at once need exec().
    const int rc = sqlite3_prepare_v2(m_db, sql.data(), int(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        captureError();
        if (stmt)
            sqlite3_finalize(stmt);
        return {};
    }
    // Empty SQL or a lone comment prepares without error but yields no statement, so isValid() is
    // false while lastError() is not updated.
    return Statement(this, stmt);
}

qint64 Database::lastInsertRowId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int Database::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

int Database::userVersion()
{
    Statement s = prepare("PRAGMA user_version");
    // 0 stands both for a version that was not set and for a failed read.
    return s.step() == Statement::Step::Row ? int(s.columnInt(0)) : 0;
}

bool Database::setUserVersion(int version)
{
    return exec("PRAGMA user_version = " + std::to_string(version));
}

// --- Transaction ---------------------------------------------------------------

Transaction::Transaction(Database &db)
    : m_db(db)
{
    // IMMEDIATE takes the write lock now, so contention shows here and not at a later write.
    // SQLite does not nest BEGIN: inside another transaction this fails, the object stays inactive
    // and the outer transaction is left alone.
    m_active = m_db.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    if (m_active)
        rollback();
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    // Cleared first, so the destructor does not roll back again whatever COMMIT returns.
    m_active = false;
    if (m_db.exec("COMMIT"))
        return true;
    // A COMMIT that fails, as on a busy database, can leave the transaction open. If the rollback
    // succeeds, lastError() still holds the reason COMMIT failed, since exec() does not clear it.
    m_db.exec("ROLLBACK");
    return false;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    m_db.exec("ROLLBACK");
}

} // namespace qv::sqlite
