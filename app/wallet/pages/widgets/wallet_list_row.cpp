#include "app/wallet/pages/widgets/wallet_list_row.h"

#include "app/wallet/pages/widgets/widgets_style.h"

#include <QPainter>

namespace qv::wallet {

AppTapArea *walletListRow(std::function<void()> onTap, QWidget *parent, bool ruleAbove, qreal ruleInset)
{
    AppTapArea *row = AppTapArea::holder(std::move(onTap), parent, WalletStyle::Widgets::kListRow);
    if (ruleAbove) {
        row->setContent([row, ruleInset](QPainter &p) {
            // A whole pixel of the divider, not half a one smeared over two.
            p.setRenderHint(QPainter::Antialiasing, false);
            p.fillRect(QRectF(ruleInset, 0, row->width() - ruleInset, WalletStyle::Widgets::kListRule),
                       MobileTone::color(&MobileTone::divider));
        });
    }
    return row;
}

} // namespace qv::wallet
