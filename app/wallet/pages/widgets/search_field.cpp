#include "app/wallet/pages/widgets/search_field.h"

#include "app/ui/app_icons.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"

#include <QHBoxLayout>
#include <QPainter>

namespace qv::wallet {

SearchField::SearchField(const QString &hint, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("wallet-search-field"));
    setFixedHeight(8 + 40 + 12);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20 + 14 + 16 + 5, 8, 20 + 10, 12);
    m_field = new QLineEdit(this);
    m_field->setFrame(false);
    m_field->setPlaceholderText(hint);
    m_field->setFont(ThemeLook::font(14));
    QPalette pal = m_field->palette();
    pal.setColor(QPalette::Base, MobileTone::color(&MobileTone::page));
    pal.setColor(QPalette::Text, MobileTone::color(&MobileTone::text));
    pal.setColor(QPalette::PlaceholderText, MobileTone::color(&MobileTone::hint));
    m_field->setPalette(pal);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    row->addWidget(m_field);
}

void SearchField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect box(20, 8, width() - 40, 40);
    p.setPen(Qt::NoPen);
    p.setBrush(MobileTone::color(&MobileTone::page));
    p.drawRoundedRect(box, 10, 10);
    AppIcons::paintNamed(p, QRectF(box.left() + 14, box.top() + 12, 16, 16), QStringLiteral("search"), QColor(0x999999));
}

} // namespace qv::wallet
