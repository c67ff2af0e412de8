/*
 * Paints a rounded card behind its content and builds plain text labels. Fill and border are
 * colour references resolved on each paint, so a theme change needs just a repaint. A gradient
 * border, once given a width, takes the place of the plain one.
 */
#include "app/ui/app_card.h"

#include "app/ui/theme_look.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// An invalid colour, such as a default QColor, becomes an empty reference, which paintEvent()
// reads as no fill or no border.
ColorRef fixedOrNone(QColor color)
{
    return color.isValid() ? fixedColor(color.rgba()) : ColorRef();
}

} // namespace

AppCard::AppCard(Style style, QWidget *parent)
    : QWidget(parent), m_style(style)
{
    ThemeLook::follow(this, [this] { update(); });
}

AppCard::AppCard(QColor fill, qreal radius, QColor border, QWidget *parent)
    : AppCard(Style{fixedOrNone(fill), radius, fixedOrNone(border), {}}, parent)
{
}

void AppCard::setBorder(QColor border)
{
    m_style.border = fixedOrNone(border);
    update();
}

// A width of 0 or less brings the plain border back.
void AppCard::setGradientBorder(QColor from, QColor to, qreal width)
{
    m_gradientFrom = from;
    m_gradientTo = to;
    m_gradientWidth = width;
    update();
}

// Call this once per card, as a widget holds one layout. A null child leaves the layout empty.
void AppCard::setContent(QWidget *child, const QMargins &padding)
{
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(padding);
    if (child)
        box->addWidget(child);
}

void AppCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = m_style.radius;
    const QBrush fill = m_style.fill ? QBrush(ThemeLook::color(m_style.fill)) : QBrush(Qt::NoBrush);
    if (m_gradientWidth > 0) {
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, m_gradientFrom);
        g.setColorAt(1, m_gradientTo);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(rect()), radius, radius);
        const qreal w = m_gradientWidth;
        p.setBrush(fill);
        // The fill covers the gradient except for a rim of w, so it must be opaque or the gradient
        // shows through. The inner radius shrinks to match: 12 with a width of 2 gives 10.
        p.drawRoundedRect(QRectF(rect()).adjusted(w, w, -w, -w), radius - w, radius - w);
        return;
    }
    p.setPen(m_style.border ? QPen(ThemeLook::color(m_style.border), 1) : QPen(Qt::NoPen));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

QLabel *plainLabel(const QString &text, qreal size, int weight, QColor color, QWidget *parent, bool wrap)
{
    auto *label = new QLabel(text, parent);
    // Markup in the text is shown as typed and not interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setFont(ThemeLook::font(size, weight));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    // Inside a button the label would take the button's text role (light in
    // the dark theme); it keeps the colour given.
    label->setForegroundRole(QPalette::WindowText);
    label->setWordWrap(wrap);
    return label;
}
