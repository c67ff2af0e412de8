#pragma once

// The token picker of the send flows: a sheet 0.85 of the navigator's height
// with a title, a search by symbol and the account's asset rows; a press on
// a row closes it with that row.

#include "app/wallet/storage/db/wallet_rows.h"

#include <QWidget>

#include <QCoroTask>

#include <optional>

class QListView;

namespace qv::wallet {

class AssetListModel;
class SearchField;

class TokenSelectionDialog : public QWidget
{
    Q_OBJECT
public:
    explicit TokenSelectionDialog(QList<AddressBalanceData> tokens, QWidget *parent = nullptr);

    const QList<AddressBalanceData> &filteredTokens() const { return m_filtered; }
    SearchField *searchField() const { return m_search; }
    QListView *listView() const { return m_list; }
    // Closes the sheet with the filtered row `row`.
    void choose(int row);

    // The chosen row, or none when the sheet was dismissed.
    static QCoro::Task<std::optional<AddressBalanceData>> show(QWidget *context, QList<AddressBalanceData> tokens);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyFilter();

    QList<AddressBalanceData> m_tokens;
    QList<AddressBalanceData> m_filtered;
    QList<int> m_filteredIndex; // positions in m_tokens
    SearchField *m_search;
    QListView *m_list;
    AssetListModel *m_model;
};

} // namespace qv::wallet
