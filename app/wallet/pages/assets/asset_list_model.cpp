/*
 * Holds the token rows of the asset lists and paints them in two layouts: a table with price,
 * balance and value columns, and a page row of two lines. Texts and risk labels reach the
 * delegates through index.data(), so masking hidden amounts is decided in the model alone; the
 * icon needs the whole record, which rowOf() takes from the model. Both delegates share the static
 * icon cache of tokenIconPixmap(). When painting, the font has to be set before drawElided(),
 * which measures with the painter's current one.
 */
#include "app/wallet/pages/assets/asset_list_model.h"

#include "app/wallet/pages/assets/assets_style.h"

#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/assets/asset_rules.h"
#include "app/wallet/pages/widgets/network_icon_view.h"

#include <QPainter>

namespace qv::wallet {

AssetListModel::AssetListModel(QObject *parent) : QAbstractListModel(parent) {}

// A full reset: views drop their selection and persistent indexes, as rows aren't matched between
// the old and new list.
void AssetListModel::setRows(QList<AddressBalanceData> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// Changes only how data() answers, not the rows. The early return spares the views a repaint when
// nothing differs.
void AssetListModel::setHidden(bool hidden, QString mask, bool maskPrice)
{
    if (hidden == m_hidden && mask == m_mask && maskPrice == m_maskPrice)
        return;
    m_hidden = hidden;
    m_mask = std::move(mask);
    m_maskPrice = maskPrice;
    // An empty list has no first or last index to report. No roles are named, which tells views
    // that any of them may have changed.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}

int AssetListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent, meaning a row, has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

// The keys must be token addresses in lower case, because data() lowers the row's address before
// the lookup; a key with capitals would never match.
void AssetListModel::setRiskLabels(QHash<QString, QVariantMap> labels)
{
    if (labels == m_risks)
        return;
    m_risks = std::move(labels);
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {RiskRole});
}

QVariant AssetListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const AddressBalanceData &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case SymbolRole:
        return row.symbol;
    case PriceRole:
        // The price needs both flags to be masked, while balance and value below follow m_hidden
        // alone. The symbol stays readable in either state.
        return m_hidden && m_maskPrice ? m_mask : AssetRules::priceText(row);
    case BalanceRole:
        return m_hidden ? m_mask : AssetRules::balanceText(row);
    case ValueRole:
        return m_hidden ? m_mask : AssetRules::valueText(row);
    case RiskRole: {
        const auto found = m_risks.constFind(row.tokenAddress.toLower());
        return found == m_risks.constEnd() ? QVariant() : QVariant(*found);
    }
    default:
        return {};
    }
}

// Renders a NetworkIconView into a pixmap once and reuses it on later paints, instead of building
// a widget for each row painted. The cache is static and unlocked and holds QPixmaps, so call this
// on the GUI thread only.
QPixmap tokenIconPixmap(const AddressBalanceData &row, int size, qreal dpr)
{
    static QHash<QString, QPixmap> cache;
    // The key covers each input of the picture. The separators keep neighbouring fields apart:
    // chain "1" with token "23" must not equal chain "12" with token "3".
    const QString key = row.chainType + u'|' + row.chainid + u'|' + row.tokenAddress.toLower() + u'|' + row.symbol
                        + u'|' + QString::number(size) + u'|' + QString::number(dpr);
    auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    NetworkIconView view(row.chainid, row.chainType, row.tokenAddress, row.symbol, size);
    // The pixmap is sized in device pixels: 40 at a ratio of 1.5 gives 60 x 60, which still draws
    // as 40 x 40 once the ratio is set.
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    // DrawChildren alone leaves out the widget's own background, so the transparent fill shows
    // around the icon.
    view.render(&pixmap, {}, {}, QWidget::DrawChildren);
    // Checked before the insert, so the cache can reach 513 entries; the next new key then empties
    // it and starts again at one.
    if (cache.size() > 512)
        cache.clear();
    cache.insert(key, pixmap);
    return pixmap;
}

namespace {

// Returns an empty record when the index belongs to another model class, such as a proxy, or its
// row is out of range.
AddressBalanceData rowOf(const QModelIndex &index)
{
    const auto *model = qobject_cast<const AssetListModel *>(index.model());
    return model && index.row() < model->rows().size() ? model->rows().at(index.row()) : AddressBalanceData{};
}

void drawElided(QPainter *p, const QRect &box, const QString &text, Qt::Alignment align)
{
    p->drawText(box, int(align) | Qt::AlignVCenter, p->fontMetrics().elidedText(text, Qt::ElideRight, box.width()));
}

} // namespace

void AssetTableDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    if (option.state & QStyle::State_MouseOver)
        p->fillRect(r, ThemeLook::color(AppTheme::listRowHover()));
    // Drawn after the hover fill, which would otherwise cover the separator.
    p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), ThemeLook::color(AppTheme::listRowSep()));
    const AddressBalanceData row = rowOf(index);
    const int iconTop = r.top() + (r.height() - WalletStyle::Assets::kTableIcon) / 2;
    p->drawPixmap(r.left() + 8, iconTop, tokenIconPixmap(row, WalletStyle::Assets::kTableIcon, p->device()->devicePixelRatioF()));
    const int columns = 3 * kColumnWidth;
    const int right = r.right() - 8;
    p->setPen(WalletStyle::Assets::kTableSymbol.ink());
    p->setFont(WalletStyle::Assets::kTableSymbol.font());
    // The 60 is the 52 px left of the symbol plus 8 px at the right edge. A row no wider than that
    // plus the three columns leaves the symbol a width of 0, not a negative one.
    drawElided(p, QRect(r.left() + 52, r.top(), std::max(0, r.width() - 60 - columns), r.height()),
               index.data(AssetListModel::SymbolRole).toString(), Qt::AlignLeft);
    const int priceLeft = right - columns;
    p->setFont(WalletStyle::Assets::kTablePrice.font());
    p->setPen(WalletStyle::Assets::kTablePrice.ink());
    // Each column's text box is 8 px narrower than the column, which keeps right-aligned numbers
    // clear of the next column.
    drawElided(p, QRect(priceLeft, r.top(), kColumnWidth - 8, r.height()),
               index.data(AssetListModel::PriceRole).toString(), Qt::AlignRight);
    p->setPen(WalletStyle::Assets::kTableBalance.ink());
    p->setFont(WalletStyle::Assets::kTableBalance.font());
    drawElided(p, QRect(priceLeft + kColumnWidth, r.top(), kColumnWidth - 8, r.height()),
               index.data(AssetListModel::BalanceRole).toString(), Qt::AlignRight);
    p->setPen(WalletStyle::Assets::kTableValue.ink());
    p->setFont(WalletStyle::Assets::kTableValue.font());
    drawElided(p, QRect(priceLeft + 2 * kColumnWidth, r.top(), kColumnWidth - 8, r.height()),
               index.data(AssetListModel::ValueRole).toString(), Qt::AlignRight);
    p->restore();
}

QSize AssetTableDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The width is only a hint; paint() lays out by the rectangle the view gives it.
    return {400, kRowHeight};
}

void AssetPageDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect.adjusted(WalletStyle::Assets::kRowInset, 0, -WalletStyle::Assets::kRowInset, 0);
    // Fills the full rectangle, not the inset one, so the side margins get the surface colour too.
    p->fillRect(option.rect, MobileTone::color(&MobileTone::surface));
    const AddressBalanceData row = rowOf(index);
    p->drawPixmap(r.left(), r.top() + (r.height() - WalletStyle::Assets::kRowIcon) / 2,
                  tokenIconPixmap(row, WalletStyle::Assets::kRowIcon, p->device()->devicePixelRatioF()));
    const int textLeft = r.left() + WalletStyle::Assets::kRowTextLeft;
    const int half = r.height() / 2;
    // The right-hand texts take half the row, at most 160 px: a 300 px row gives them 150, a 343
    // px row 160.
    const int rightWidth = std::min(160, r.width() / 2);
    // Four boxes, two lines on each side. In a row 64 px high, half is 32: the upper boxes span 6
    // to 32 and the lower ones 32 to 58, leaving 6 px free at top and bottom.
    const QRect left(textLeft, r.top() + 6, r.right() - textLeft - rightWidth - 8, half - 6);
    const QRect leftBelow(textLeft, r.top() + half, left.width(), half - 6);
    const QRect right(r.right() - rightWidth, r.top() + 6, rightWidth, half - 6);
    const QRect rightBelow(r.right() - rightWidth, r.top() + half, rightWidth, half - 6);
    p->setPen(WalletStyle::Assets::kRowSymbol.ink());
    p->setFont(WalletStyle::Assets::kRowSymbol.font());
    // The symbol, then the token's risk label right after it.
    const QVariantMap risk = index.data(AssetListModel::RiskRole).toMap();
    const QString riskText = risk.value(QStringLiteral("text")).toString();
    const QFont riskFont = WalletStyle::Assets::kRowRisk.font();
    // The 12 is 6 px of padding on each side of the text. A token without a label gives an empty
    // map, so the width is 0 and no pill is drawn.
    const int riskWidth = riskText.isEmpty() ? 0 : QFontMetrics(riskFont).horizontalAdvance(riskText) + 12;
    const QString symbol = index.data(AssetListModel::SymbolRole).toString();
    // Room for the pill and a 6 px gap is taken from the symbol first. A 30 px label makes a 42 px
    // pill, so the symbol loses 48 px, and even an elided symbol leaves the pill inside the left
    // box.
    const QRect symbolBox = left.adjusted(0, 0, riskWidth ? -(riskWidth + 6) : 0, 0);
    drawElided(p, symbolBox, symbol, Qt::AlignLeft);
    if (riskWidth) {
        // Measured while the symbol's font is still set. A short symbol of 40 px puts the pill 46
        // px from the left; a long one counts only as wide as its box.
        const int symbolWidth = std::min(symbolBox.width(), p->fontMetrics().horizontalAdvance(symbol));
        const QRectF pill(symbolBox.left() + symbolWidth + 6, left.center().y() - 9, riskWidth, 18);
        p->setPen(Qt::NoPen);
        p->setBrush(risk.value(QStringLiteral("color")).value<QColor>());
        p->drawRoundedRect(pill, 4, 4);
        p->setFont(riskFont);
        p->setPen(risk.value(QStringLiteral("textColor")).value<QColor>());
        p->drawText(pill, Qt::AlignCenter, riskText);
    }
    p->setPen(WalletStyle::Assets::kRowBalance.ink());
    p->setFont(WalletStyle::Assets::kRowBalance.font());
    drawElided(p, right, index.data(AssetListModel::BalanceRole).toString(), Qt::AlignRight);
    p->setPen(WalletStyle::Assets::kRowLine.ink());
    p->setFont(WalletStyle::Assets::kRowLine.font());
    drawElided(p, leftBelow, index.data(AssetListModel::PriceRole).toString(), Qt::AlignLeft);
    drawElided(p, rightBelow, index.data(AssetListModel::ValueRole).toString(), Qt::AlignRight);
    p->restore();
}

QSize AssetPageDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return {375, kRowHeight};
}

} // namespace qv::wallet
