/*
 * Wraps the kit's search field in the wallet's margins and look. The widget fixes its own height
 * and the layout's margins inset the field, which callers then read directly.
 */
#include "app/wallet/pages/widgets/search_field.h"

#include "app/wallet/pages/widgets/widgets_style.h"

#include "app/ui/mobile_tones.h"

#include <QVBoxLayout>

namespace qv::wallet {

SearchField::SearchField(const QString &hint, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("wallet-search-field"));
    // Margins plus box, 8 + 40 + 12 = 60 with the sizes named in the header; a change to only one
    // part would squeeze or stretch the field.
    setFixedHeight(WalletStyle::Widgets::kSearchMargins.top() + WalletStyle::Widgets::kSearchHeight + WalletStyle::Widgets::kSearchMargins.bottom());
    AppSearchLook look;
    look.radius = WalletStyle::Widgets::kSearchRadius;
    look.fill = &MobileTone::page;
    look.iconSize = WalletStyle::Widgets::kSearchIcon;
    look.iconLeft = WalletStyle::Widgets::kSearchIconLeft;
    look.icon = &MobileTone::hint;
    // The text starts after the icon and its gap: 14 + 16 + 5 = 35 from the left.
    look.textLeft = WalletStyle::Widgets::kSearchIconLeft + WalletStyle::Widgets::kSearchIcon + WalletStyle::Widgets::kSearchIconGap;
    look.textRight = WalletStyle::Widgets::kSearchTextRight;
    look.fontSize = WalletStyle::Widgets::kSearchText;
    look.text = &MobileTone::text;
    look.hint = &MobileTone::hint;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(WalletStyle::Widgets::kSearchMargins);
    m_field = new AppSearchField(look, this);
    m_field->setPlaceholderText(hint);
    column->addWidget(m_field);
}

} // namespace qv::wallet
