/*
 * Lays out a single text between two equal stretches under a strip that drags the window, and
 * paints the background itself. message is the same constructor under another name, with the
 * message taking the title's place.
 */
#include "app/shell/home/placeholder_page.h"

#include "app/shell/home/home_style.h"
#include "app/ui/app_label.h"
#include "app/ui/kit_looks.h"
#include "app/ui/window_chrome.h"

#include <QPainter>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString &route, const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_route(route)
{
    setObjectName(QStringLiteral("placeholder-") + route);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The strip sits outside the stretches, so the text is centred in the space below it, not in
    // the whole page.
    auto *drag = WindowChrome::dragArea();
    drag->setFixedHeight(ShellStyle::Home::kDragStrip);
    column->addWidget(drag);
    column->addStretch(1);
    m_label = AppLabel::plain(title, TypeScale::kSubtitle, this);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    column->addWidget(m_label);
    column->addStretch(1);
}

PlaceholderPage *PlaceholderPage::message(const QString &route, const QString &message, QWidget *parent)
{
    return new PlaceholderPage(route, message, parent);
}

QString PlaceholderPage::shownText() const
{
    return m_label->plainText();
}

void PlaceholderPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Read at each paint, so a repaint after a theme change picks up the new gray.
    p.fillRect(rect(), QColor::fromRgba(AppTheme::pageGray()));
}
