#include "app/wallet/pages/widgets/search_field.h"

#include "app/wallet/pages/widgets/widgets_style.h"

#include "app/ui/mobile_tones.h"

#include <QVBoxLayout>

namespace qv::wallet {

SearchField::SearchField(const QString &hint, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("wallet-search-field"));
    namespace Look = WalletStyle::Widgets;
    setFixedHeight(Look::kSearchMargins.top() + Look::kSearchHeight + Look::kSearchMargins.bottom());
    AppSearchLook look;
    look.radius = Look::kSearchRadius;
    look.fill = &MobileTone::page;
    look.iconSize = Look::kSearchIcon;
    look.iconLeft = Look::kSearchIconLeft;
    look.icon = &MobileTone::hint;
    look.textLeft = Look::kSearchIconLeft + Look::kSearchIcon + Look::kSearchIconGap;
    look.textRight = Look::kSearchTextRight;
    look.fontSize = Look::kSearchText;
    look.text = &MobileTone::text;
    look.hint = &MobileTone::hint;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Look::kSearchMargins);
    m_field = new AppSearchField(look, this);
    m_field->setPlaceholderText(hint);
    column->addWidget(m_field);
}

} // namespace qv::wallet
