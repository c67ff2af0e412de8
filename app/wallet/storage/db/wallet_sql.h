#pragma once

// The statement helpers the wallet database's stores share over its one
// connection: reads mapped to row records, counts, changes, generic inserts
// and upserts built from partial rows, and transactions that log the wallet's
// error line and roll back on failure. Every value is bound, never spliced in.

#include "app/core/sqlite/sqlite.h"
#include "app/wallet/storage/db/row_codec.h"
#include "app/wallet/storage/db/wallet_rows.h"
#include "app/wallet/storage/keys/wallet_result.h"

#include <QList>
#include <QString>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace qv::wallet {

// One error line of the wallet log (the database's failure reports).
void walletDbLogError(const QString &message);

class WalletSql
{
public:
    explicit WalletSql(qv::sqlite::Database &db) : m_db(db) {}
    Q_DISABLE_COPY(WalletSql)

    qv::sqlite::Database &connection() { return m_db; }
    QString error() const { return m_db.lastError(); }

    // Runs `sql` with positional parameters and maps every row with `Row`'s column table.
    template <class Row>
    Result<QList<Row>> select(const char *sql, const std::vector<SqlValue> &params);
    // The first row, or none.
    template <class Row>
    Result<std::optional<Row>> selectOne(const char *sql, const std::vector<SqlValue> &params);
    // The first column of the first row (0 without a row).
    Result<qint64> selectCount(const char *sql, const std::vector<SqlValue> &params);
    // Runs an UPDATE/DELETE and gives the number of rows it changed.
    Result<qint64> change(const std::string &sql, const std::vector<SqlValue> &params);
    Status run(const std::string &sql, const std::vector<SqlValue> &params);

    // INSERT of the row's set columns; a row missing a required column fails.
    template <class Row>
    Status insertRow(const Companion<Row> &row);
    // INSERT ... ON CONFLICT(`target`) DO UPDATE of the columns of `updateSet`
    // the row sets, and "updated_at" to now.
    template <class Row>
    Status upsertRow(const Companion<Row> &row, const char *target, std::initializer_list<const char *> updateSet);

    // Runs `step` inside one transaction; a failure logs `errorLine` + the error
    // (+ `detail()` when given) and rolls back.
    template <class Step>
    Status inTransaction(Step &&step, const QString &errorLine);
    template <class Step, class Detail>
    Status inTransaction(Step &&step, const QString &errorLine, Detail &&detail);
    // Upserts every row with `upsert` in one transaction; a failure logs
    // `errorLine` + the error + the rows.
    template <class Row, class Upsert>
    Status upsertBatch(const QList<Companion<Row>> &rows, Upsert &&upsert, const QString &errorLine);

private:
    qv::sqlite::Database &m_db;
};

// --- template definitions -------------------------------------------------------

template <class Row>
Result<QList<Row>> WalletSql::select(const char *sql, const std::vector<SqlValue> &params)
{
    qv::sqlite::Statement s = m_db.prepare(sql);
    if (!s.isValid())
        return fail(error());
    for (std::size_t i = 0; i < params.size(); ++i)
        rowcodec::bindValue(s, int(i) + 1, params[i]);
    const QHash<QString, int> columns = rowcodec::columnIndex(s);
    QList<Row> rows;
    qv::sqlite::Statement::Step step;
    while ((step = s.step()) == qv::sqlite::Statement::Step::Row)
        rows.append(rowcodec::readRow<Row>(s, columns));
    if (step == qv::sqlite::Statement::Step::Error)
        return fail(error());
    return rows;
}

template <class Row>
Result<std::optional<Row>> WalletSql::selectOne(const char *sql, const std::vector<SqlValue> &params)
{
    auto rows = select<Row>(sql, params);
    if (!rows)
        return fail(rows.error());
    if (rows.value().isEmpty())
        return std::optional<Row>();
    return std::optional<Row>(rows.value().constFirst());
}

namespace walletsql {

// `"c1", "c2", ...` and `?1, ?2, ...` for the row's set columns, their values appended to `params`.
template <class Row>
void columnsAndMarks(const Companion<Row> &row, std::string &columns, std::string &marks, std::vector<SqlValue> &params)
{
    for (const auto &[name, v] : row.values()) {
        if (!params.empty()) {
            columns += ", ";
            marks += ", ";
        }
        columns += std::string("\"") + name + "\"";
        params.push_back(v);
        marks += "?" + std::to_string(params.size());
    }
}

qint64 nowMs();

inline SqlValue sqlText(const QString &v)
{
    return v;
}
inline SqlValue sqlInt(qint64 v)
{
    return v;
}
inline SqlValue sqlFlag(bool v)
{
    return qint64(v ? 1 : 0);
}
inline SqlValue sqlOptText(const std::optional<QString> &v)
{
    return v ? SqlValue(*v) : SqlValue(nullptr);
}
inline const SqlValue kSqlEvm = QStringLiteral("evm");

// "?<n>, ?<n + 1>, ..." for `values`, appended to `params`.
std::string sqlPlaceholders(const QStringList &values, std::vector<SqlValue> &params);

template <class Row>
QString datasText(const QList<Companion<Row>> &rows)
{
    QStringList parts;
    for (const auto &r : rows)
        parts << r.debugText();
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

} // namespace walletsql

template <class Row>
Status WalletSql::insertRow(const Companion<Row> &row)
{
    const QStringList missing = row.missingRequired();
    if (!missing.isEmpty())
        return fail(QStringLiteral("missing required fields: ") + missing.join(QStringLiteral(", ")));
    std::string columns;
    std::string marks;
    std::vector<SqlValue> params;
    walletsql::columnsAndMarks(row, columns, marks, params);
    const std::string sql = params.empty()
                                ? std::string("INSERT INTO \"") + Row::kTable + "\" DEFAULT VALUES"
                                : std::string("INSERT INTO \"") + Row::kTable + "\" (" + columns + ") VALUES (" + marks + ")";
    return run(sql, params);
}

template <class Row>
Status WalletSql::upsertRow(const Companion<Row> &row, const char *target,
                            std::initializer_list<const char *> updateSet)
{
    const QStringList missing = row.missingRequired();
    if (!missing.isEmpty())
        return fail(QStringLiteral("missing required fields: ") + missing.join(QStringLiteral(", ")));
    std::string columns;
    std::string marks;
    std::vector<SqlValue> params;
    walletsql::columnsAndMarks(row, columns, marks, params);
    std::string assignments;
    for (const char *name : updateSet) {
        if (!row.has(name))
            continue;
        assignments += std::string("\"") + name + "\" = excluded.\"" + name + "\", ";
    }
    params.push_back(walletsql::nowMs());
    assignments += "\"updated_at\" = ?" + std::to_string(params.size());
    const std::string sql = std::string("INSERT INTO \"") + Row::kTable + "\" (" + columns + ") VALUES (" + marks
                            + ") ON CONFLICT(" + target + ") DO UPDATE SET " + assignments;
    return run(sql, params);
}

template <class Step>
Status WalletSql::inTransaction(Step &&step, const QString &errorLine)
{
    return inTransaction(std::forward<Step>(step), errorLine, [] { return QString(); });
}

template <class Step, class Detail>
Status WalletSql::inTransaction(Step &&step, const QString &errorLine, Detail &&detail)
{
    qv::sqlite::Transaction tx(m_db);
    Status done = tx.isActive() ? Status(step()) : Status(fail(error()));
    if (done && !tx.commit())
        done = fail(error());
    if (!done)
        walletDbLogError(errorLine + done.error() + detail());
    return done;
}

template <class Row, class Upsert>
Status WalletSql::upsertBatch(const QList<Companion<Row>> &rows, Upsert &&upsert, const QString &errorLine)
{
    return inTransaction(
        [&]() -> Status {
            for (const Companion<Row> &row : rows) {
                if (Status done = upsert(row); !done)
                    return done;
            }
            return {};
        },
        errorLine, [&] { return QStringLiteral(" datas:") + walletsql::datasText(rows); });
}

} // namespace qv::wallet
