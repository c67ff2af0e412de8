/*
 * Flattens a typed-data object into indented rows by walking its JSON depth first. One writer
 * serves both the domain and the message, so they share a single row limit, and its full flag ends
 * the loops at each level once that limit is hit. Headings sit at depth 0 and their fields start
 * at depth 1.
 */
#include "app/web3/provider/typed_data_rows.h"

#include <algorithm>

namespace qv::web3 {

namespace {

class RowWriter
{
public:
    // The floor of 2 leaves room for one real row and the "…" row.
    RowWriter(QList<DetailItem> &rows, int maxRows) : m_rows(rows), m_max(std::max(2, maxRows)) {}

    bool full() const { return m_full; }

    void add(const QString &label, const QString &value, int depth)
    {
        if (m_full)
            return;
        // The last slot is kept for "…": with a limit of 400, rows 1 to 399 are real and the 400th
        // call to add writes the marker, whatever it was given.
        if (m_rows.size() + 1 >= m_max) {
            m_rows << DetailItem{QStringLiteral("…"), QString(), std::nullopt, depth};
            m_full = true;
            return;
        }
        m_rows << DetailItem{label, value, std::nullopt, depth};
    }

    // `value` under `label`: a leaf on one row; a struct or a list as a row
    // of its own followed by its members one level further in.
    void write(const QString &label, const Json &value, int depth)
    {
        if (m_full)
            return;
        if (value.is_object()) {
            add(label, QString(), depth);
            for (auto it = value.begin(); it != value.end() && !m_full; ++it)
                write(json::qstr(it.key()), it.value(), depth + 1);
        } else if (value.is_array()) {
            // An empty list has no member rows to follow it, so "[]" tells it apart from a
            // heading.
            add(label, value.empty() ? QStringLiteral("[]") : QString(), depth);
            int index = 0;
            for (const Json &item : value) {
                if (m_full)
                    break;
                write(QStringLiteral("[%1]").arg(index++), item, depth + 1);
            }
        } else {
            add(label, leafText(value), depth);
        }
    }

private:
    static QString leafText(const Json &value)
    {
        // Strings are taken as they are rather than dumped as JSON text.
        if (value.is_string())
            return json::qstr(value.get<std::string>());
        return json::dumpText(value);
    }

    QList<DetailItem> &m_rows;
    int m_max;
    bool m_full = false;
};

} // namespace

QList<DetailItem> typedDataRows(const Json &typed, const QString &domainLabel, const QString &messageLabel, int maxRows)
{
    QList<DetailItem> rows;
    // contains comes before each lookup because operator[] on a const object requires the key to
    // exist.
    if (!typed.is_object() || !typed.contains("message") || !typed["message"].is_object())
        return rows;
    RowWriter writer(rows, maxRows);
    if (typed.contains("domain") && typed["domain"].is_object()) {
        writer.add(domainLabel, QString(), 0);
        for (auto it = typed["domain"].begin(); it != typed["domain"].end() && !writer.full(); ++it)
            writer.write(json::qstr(it.key()), it.value(), 1);
    }
    // The conditional yields a temporary, which the const reference keeps alive to the end of the
    // function.
    const Json &primary = typed.contains("primaryType") ? typed["primaryType"] : Json();
    writer.add(messageLabel, primary.is_string() ? json::qstr(primary.get<std::string>()) : QString(), 0);
    const Json &message = typed["message"];
    for (auto it = message.begin(); it != message.end() && !writer.full(); ++it)
        writer.write(json::qstr(it.key()), it.value(), 1);
    return rows;
}

} // namespace qv::web3
