#pragma once

// The database forms of the row records, made from their column tables: the
// CREATE statement, reading a row from a statement by column name, the
// debugging text, and partial rows (Companion) for inserts, updates and upserts.

#include "app/core/sqlite/sqlite.h"
#include "app/wallet/storage/db/wallet_rows.h"

#include <QHash>
#include <QStringList>

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace qv::wallet {

// A value bound to or read from SQL.
using SqlValue = std::variant<std::nullptr_t, qint64, double, QString>;

namespace rowcodec {

// "CREATE TABLE IF NOT EXISTS "<table>" ("<column>" <type> <constraint>, ...);"
template <class Row>
std::string createStatement()
{
    std::string sql = std::string("CREATE TABLE IF NOT EXISTS \"") + Row::kTable + "\" (";
    bool first = true;
    forEachField<Row>([&](const auto &c) {
        if (!first)
            sql += ", ";
        first = false;
        sql += std::string("\"") + c.name + "\" " + c.sqlType;
        if (*c.constraint)
            sql += std::string(" ") + c.constraint;
    });
    return sql + ");";
}

inline void bindValue(qv::sqlite::Statement &s, int index, const SqlValue &v)
{
    std::visit([&](const auto &x) { s.bind(index, x); }, v);
}

template <class T>
SqlValue toSql(const T &v)
{
    if constexpr (IsOptional<T>::value)
        return v ? toSql(*v) : SqlValue(nullptr);
    else if constexpr (std::is_same_v<T, bool>)
        return SqlValue(qint64(v ? 1 : 0));
    else if constexpr (std::is_same_v<T, qint64> || std::is_same_v<T, double> || std::is_same_v<T, QString>)
        return SqlValue(v);
}

template <class T>
T readColumn(const qv::sqlite::Statement &s, int col)
{
    if constexpr (IsOptional<T>::value) {
        if (col < 0 || s.isNull(col))
            return std::nullopt;
        return readColumn<typename IsOptional<T>::inner>(s, col);
    } else if constexpr (std::is_same_v<T, bool>) {
        return col >= 0 && s.columnInt(col) != 0;
    } else if constexpr (std::is_same_v<T, qint64>) {
        return col >= 0 ? s.columnInt(col) : 0;
    } else if constexpr (std::is_same_v<T, double>) {
        return col >= 0 ? s.columnDouble(col) : 0.0;
    } else if constexpr (std::is_same_v<T, QString>) {
        return col >= 0 ? s.columnText(col) : QString();
    }
}

// Column positions of a statement's result by name.
inline QHash<QString, int> columnIndex(const qv::sqlite::Statement &s)
{
    QHash<QString, int> out;
    for (int i = 0; i < s.columnCount(); ++i)
        out.insert(s.columnName(i), i);
    return out;
}

template <class Row>
Row readRow(const qv::sqlite::Statement &s, const QHash<QString, int> &columns)
{
    Row row{};
    forEachField<Row>([&](const auto &c) {
        using T = typename std::decay_t<decltype(c)>::value_type;
        row.*(c.member) = readColumn<T>(s, columns.value(QString::fromLatin1(c.name), -1));
    });
    return row;
}

// "wallet_id" -> "walletId" (names already in camel case stay).
inline QString camelName(const char *column)
{
    QString out;
    bool upper = false;
    for (const char *p = column; *p; ++p) {
        if (*p == '_') {
            upper = true;
            continue;
        }
        out += upper ? QChar(*p).toUpper() : QChar(*p);
        upper = false;
    }
    return out;
}

template <class T>
QString debugValue(const T &v)
{
    if constexpr (IsOptional<T>::value)
        return v ? debugValue(*v) : QStringLiteral("null");
    else if constexpr (std::is_same_v<T, bool>)
        return v ? QStringLiteral("true") : QStringLiteral("false");
    else if constexpr (std::is_same_v<T, QString>)
        return v;
    else
        return QString::number(v);
}

// "Name(field: value, field: value)".
template <class Row>
QString debugText(const Row &row, const char *recordName)
{
    QStringList parts;
    forEachField<Row>([&](const auto &c) {
        parts << camelName(c.name) + QStringLiteral(": ") + debugValue(row.*(c.member));
    });
    return QString::fromLatin1(recordName) + u'(' + parts.join(QStringLiteral(", ")) + u')';
}

// True for a column that an insert must name: NOT NULL, no default, not the id.
inline bool isRequiredOnInsert(const char *name, const char *constraint)
{
    const std::string_view c(constraint);
    return std::string_view(name) != "id" && c.find("NOT NULL") != std::string_view::npos
           && c.find("DEFAULT") == std::string_view::npos;
}

template <class T>
size_t hashValue(const T &v, size_t seed)
{
    if constexpr (IsOptional<T>::value)
        return v ? hashValue(*v, qHash(true, seed)) : qHash(false, seed);
    else
        return qHash(v, seed);
}

} // namespace rowcodec

namespace rowcodec {
template <class Row>
size_t hashRow(const Row &row, size_t seed)
{
    forEachField<Row>([&](const auto &c) { seed = hashValue(row.*(c.member), seed * 31 + 7); });
    return seed;
}
} // namespace rowcodec

// A hash over all fields of each row record (QSet / QHash keys).
#define QV_ROW_HASH(Row)                                                                                     \
    inline size_t qHash(const Row &row, size_t seed = 0) { return rowcodec::hashRow(row, seed); }
QV_ROW_HASH(WalletData)
QV_ROW_HASH(AccountAddressData)
QV_ROW_HASH(NetworkData)
QV_ROW_HASH(TokenData)
QV_ROW_HASH(AddressBalanceData)
QV_ROW_HASH(DappConnectData)
QV_ROW_HASH(Transaction)
QV_ROW_HASH(DappInfoData)
QV_ROW_HASH(DappChainData)
QV_ROW_HASH(SystemMessageData)
#undef QV_ROW_HASH

// A partial row of `Row`'s table: each column either absent or holding a
// value (SQL NULL counts as a value). An insert writes the present columns and
// lets the table defaults fill the others; an update writes only the present
// ones.
template <class Row>
class Companion
{
public:
    Companion() = default;

    // Every column of `row` but the id; optional fields only when they hold a value.
    static Companion fromRow(const Row &row)
    {
        Companion c;
        forEachField<Row>([&](const auto &col) {
            using T = typename std::decay_t<decltype(col)>::value_type;
            if (std::string_view(col.name) == "id")
                return;
            if constexpr (IsOptional<T>::value) {
                if (!(row.*(col.member)))
                    return;
            }
            c.m_values.emplace_back(col.name, rowcodec::toSql(row.*(col.member)));
        });
        return c;
    }

    // Sets the column of `member` (std::nullopt for an optional column writes NULL).
    template <class T, class V>
    Companion &set(T Row::*member, V &&value)
    {
        const char *name = nullptr;
        forEachField<Row>([&](const auto &col) {
            if constexpr (std::is_same_v<std::decay_t<decltype(col.member)>, T Row::*>) {
                if (col.member == member)
                    name = col.name;
            }
        });
        const SqlValue v = rowcodec::toSql(T(std::forward<V>(value)));
        for (auto &entry : m_values) {
            if (std::string_view(entry.first) == name) {
                entry.second = v;
                return *this;
            }
        }
        m_values.emplace_back(name, v);
        return *this;
    }

    Companion &unset(const char *column)
    {
        std::erase_if(m_values, [&](const auto &e) { return std::string_view(e.first) == column; });
        return *this;
    }

    [[nodiscard]] bool has(const char *column) const { return value(column) != nullptr; }
    [[nodiscard]] const SqlValue *value(const char *column) const
    {
        for (const auto &e : m_values) {
            if (std::string_view(e.first) == column)
                return &e.second;
        }
        return nullptr;
    }
    // Present columns in the order they were set.
    [[nodiscard]] const std::vector<std::pair<const char *, SqlValue>> &values() const { return m_values; }

    // The required columns that are absent.
    [[nodiscard]] QStringList missingRequired() const
    {
        QStringList out;
        forEachField<Row>([&](const auto &col) {
            if (rowcodec::isRequiredOnInsert(col.name, col.constraint) && !has(col.name))
                out << QString::fromLatin1(col.name);
        });
        return out;
    }

    // "Companion(column: value, ...)" for log lines.
    [[nodiscard]] QString debugText() const
    {
        QStringList parts;
        for (const auto &[name, v] : m_values) {
            QString text = std::visit(
                [](const auto &x) -> QString {
                    using X = std::decay_t<decltype(x)>;
                    if constexpr (std::is_same_v<X, std::nullptr_t>)
                        return QStringLiteral("null");
                    else if constexpr (std::is_same_v<X, QString>)
                        return x;
                    else
                        return QString::number(x);
                },
                v);
            parts << rowcodec::camelName(name) + QStringLiteral(": ") + text;
        }
        return QStringLiteral("Companion(") + parts.join(QStringLiteral(", ")) + u')';
    }

private:
    std::vector<std::pair<const char *, SqlValue>> m_values;
};

using WalletCompanion = Companion<WalletData>;
using AccountAddressCompanion = Companion<AccountAddressData>;
using NetworkCompanion = Companion<NetworkData>;
using TokenCompanion = Companion<TokenData>;
using AddressBalanceCompanion = Companion<AddressBalanceData>;
using TransactionsCompanion = Companion<Transaction>;
using DappInfoCompanion = Companion<DappInfoData>;

} // namespace qv::wallet
