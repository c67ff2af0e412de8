/*
 * Prepares, binds and steps statements on the shared connection, and turns a failure into a Status
 * or Result holding the connection's last error.
 */
#include "app/wallet/storage/db/wallet_sql.h"

#include "platform/log.h"

#include <QDateTime>

namespace qv::wallet {

void walletDbLogError(const QString &message)
{
    qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", message);
}

namespace walletsql {

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

std::string sqlPlaceholders(const QStringList &values, std::vector<SqlValue> &params)
{
    std::string marks;
    for (const QString &v : values) {
        if (!marks.empty())
            marks += ", ";
        // The value goes in before its number is taken, so the marks continue after parameters
        // already present: with two there, two more values give "?3, ?4". An empty list gives an
        // empty text.
        params.emplace_back(v);
        marks += "?" + std::to_string(params.size());
    }
    return marks;
}

} // namespace walletsql

Status WalletSql::run(const std::string &sql, const std::vector<SqlValue> &params)
{
    qv::sqlite::Statement s = m_db.prepare(sql);
    if (!s.isValid())
        return fail(error());
    for (std::size_t i = 0; i < params.size(); ++i)
        rowcodec::bindValue(s, int(i) + 1, params[i]);
    if (!s.exec())
        return fail(error());
    return {};
}

Result<qint64> WalletSql::selectCount(const char *sql, const std::vector<SqlValue> &params)
{
    qv::sqlite::Statement s = m_db.prepare(sql);
    if (!s.isValid())
        return fail(error());
    for (std::size_t i = 0; i < params.size(); ++i)
        rowcodec::bindValue(s, int(i) + 1, params[i]);
    const auto step = s.step();
    // Tested before the row check, so a failed read is not reported as a count of 0.
    if (step == qv::sqlite::Statement::Step::Error)
        return fail(error());
    return step == qv::sqlite::Statement::Step::Row ? s.columnInt(0) : qint64(0);
}

Result<qint64> WalletSql::change(const std::string &sql, const std::vector<SqlValue> &params)
{
    if (Status s = run(sql, params); !s)
        return fail(s.error());
    // Read straight after the run, before another statement on this connection can replace the
    // count.
    return qint64(m_db.changes());
}

} // namespace qv::wallet
