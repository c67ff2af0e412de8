#pragma once

// The asset rows of the dashboard's token table and of the assets page as a
// virtual list: a model over the filtered balance rows and two painting
// delegates (the desktop table row, the phone-style row). Thousands of rows
// cost one painted row each on screen.

#include "app/wallet/storage/db/wallet_rows.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

namespace qv::wallet {

class AssetListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    // The row's texts as shown (masked while amounts are hidden).
    enum Role { SymbolRole = Qt::UserRole + 1, PriceRole, BalanceRole, ValueRole, RowRole, RiskRole };

    explicit AssetListModel(QObject *parent = nullptr);

    // The rows shown and whether amounts are hidden (`mask` replaces them).
    void setRows(QList<AddressBalanceData> rows);
    void setHidden(bool hidden, QString mask, bool maskPrice);
    // The risk labels of token addresses (lower case): RiskRole gives the
    // row's label as {"text", "textColor", "color"}, nothing without one.
    void setRiskLabels(QHash<QString, QVariantMap> labels);
    const QList<AddressBalanceData> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<AddressBalanceData> m_rows;
    bool m_hidden = false;
    bool m_maskPrice = false;
    QString m_mask;
    QHash<QString, QVariantMap> m_risks;
};

// The round icon of a chain coin or token, drawn once per key and kept.
QPixmap tokenIconPixmap(const AddressBalanceData &row, int size, qreal dpr);

// Desktop table row: icon 32 and symbol, then right-aligned price, balance and
// value columns (theme colours, hover highlight, 1-px separators).
class AssetTableDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 52;
    static constexpr int kColumnWidth = 120;
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// Phone-style row: icon 40, symbol over the unit price, amount over value at
// the right (the wallet's fixed colours).
class AssetPageDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 68;
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace qv::wallet
