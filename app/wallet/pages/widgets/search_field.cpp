#include "app/wallet/pages/widgets/search_field.h"

#include "app/ui/mobile_tones.h"

#include <QVBoxLayout>

namespace qv::wallet {

SearchField::SearchField(const QString &hint, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("wallet-search-field"));
    setFixedHeight(8 + 40 + 12);
    AppSearchLook look;
    look.radius = 10;
    look.fill = &MobileTone::page;
    look.iconSize = 16;
    look.iconLeft = 14;
    look.icon = &MobileTone::hint;
    look.textLeft = 14 + 16 + 5;
    look.textRight = 10;
    look.fontSize = 14;
    look.text = &MobileTone::text;
    look.hint = &MobileTone::hint;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 12);
    m_field = new AppSearchField(look, this);
    m_field->setPlaceholderText(hint);
    column->addWidget(m_field);
}

} // namespace qv::wallet
