#include "app/ui/app_card.h"

#include "app/ui/theme_look.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

AppCard::AppCard(QColor fill, qreal radius, QColor border, QWidget *parent)
    : QWidget(parent), m_fill(fill), m_radius(radius), m_border(border)
{
}

void AppCard::setBorder(QColor border)
{
    m_border = border;
    update();
}

void AppCard::setGradientBorder(QColor from, QColor to, qreal width)
{
    m_gradientFrom = from;
    m_gradientTo = to;
    m_gradientWidth = width;
    update();
}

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
    if (m_gradientWidth > 0) {
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, m_gradientFrom);
        g.setColorAt(1, m_gradientTo);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
        const qreal w = m_gradientWidth;
        p.setBrush(m_fill);
        p.drawRoundedRect(QRectF(rect()).adjusted(w, w, -w, -w), m_radius - w, m_radius - w);
        return;
    }
    p.setPen(m_border.isValid() ? QPen(m_border, 1) : Qt::NoPen);
    p.setBrush(m_fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}

QLabel *plainLabel(const QString &text, qreal size, int weight, QColor color, QWidget *parent, bool wrap)
{
    auto *label = new QLabel(text, parent);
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
