/*
 * Filters the account's token rows by symbol and hands one back to the caller awaiting show().
 * Typing rebuilds the filtered rows together with their positions in the full list, and a click
 * turns the clicked row back into such a position. The sheet closes with that number alone, and
 * show() looks the token up in its own copy of the list.
 */
#include "app/wallet/pages/tokens/token_selection_dialog.h"

#include "app/wallet/pages/tokens/tokens_style.h"

#include "app/ui/mobile_tones.h"
#include "app/wallet/pages/assets/asset_list_model.h"
#include "app/wallet/pages/assets/asset_rules.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/widgets/search_field.h"
#include "app/wallet/pages/widgets/wallet_labels.h"
#include "app/wallet/pages/widgets/wallet_text.h"

#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace qv::wallet {

TokenSelectionDialog::TokenSelectionDialog(QList<AddressBalanceData> tokens, QWidget *parent)
    : QWidget(parent), m_tokens(std::move(tokens))
{
    setObjectName(QStringLiteral("token-selection"));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(WalletStyle::Tokens::kPickerMargins);
    box->setSpacing(WalletStyle::Tokens::kPickerSpacing);
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(WalletStyle::Tokens::kPickerTitlePadding);
    titleRow->addWidget(new TitleWithLeftLine(wt(u"select_token")));
    titleRow->addStretch(1);
    box->addLayout(titleRow);
    m_search = new SearchField(wt(u"token_search_hint"), this);
    box->addWidget(m_search);
    m_model = new AssetListModel(this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("token-selection-list"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new AssetPageDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setCursor(Qt::PointingHandCursor);
    box->addWidget(m_list, 1);
    connect(m_search->field(), &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { choose(index.row()); });
    // The field is still empty here, so this first pass puts the whole list into the model.
    applyFilter();
}

void TokenSelectionDialog::applyFilter()
{
    const QString keyword = m_search->text().trimmed().toLower();
    m_filtered.clear();
    m_filteredIndex.clear();
    for (int i = 0; i < m_tokens.size(); ++i) {
        if (keyword.isEmpty() || m_tokens[i].symbol.toLower().contains(keyword)) {
            m_filtered.append(m_tokens[i]);
            // Both lists grow together, so row n of the view is always entry n here. With ETH,
            // USDT and USDC, typing "usd" leaves positions 1 and 2, and choosing row 0 closes the
            // sheet with 1.
            m_filteredIndex.append(i);
        }
    }
    m_model->setRows(m_filtered);
}

void TokenSelectionDialog::choose(int row)
{
    if (row < 0 || row >= m_filteredIndex.size())
        return;
    closeWalletRoute(this, m_filteredIndex[row]);
}

void TokenSelectionDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), MobileTone::color(&MobileTone::surface));
}

QCoro::Task<std::optional<AddressBalanceData>> TokenSelectionDialog::show(QWidget *context,
                                                                          QList<AddressBalanceData> tokens)
{
    // The list is copied, not moved, because it is indexed again after the await.
    auto *sheet = new TokenSelectionDialog(tokens);
    const QVariant chosen = co_await showGlassBottomSheet(context, sheet, 0.85);
    bool ok = false;
    const int index = chosen.toInt(&ok);
    // toInt gives 0 on failure, so without these checks a sheet closed without a number would
    // return the first token.
    if (!chosen.isValid() || !ok || index < 0 || index >= tokens.size())
        co_return std::nullopt;
    co_return tokens.at(index);
}

} // namespace qv::wallet
