/*
 * Paints the frames and backgrounds of the wallet's boxes and places their contents. The two cards
 * leave their child to a layout whose margins keep it off the painted border, while
 * TitleBackgroundScaffold has no layout and positions header and body by hand on each resize.
 */
#include "app/wallet/pages/widgets/wallet_cards.h"

#include <QPainter>
#include <QVBoxLayout>

namespace qv::wallet {

GlassContainer::GlassContainer(QWidget *child, QColor fill, QColor border, QWidget *parent)
    : QWidget(parent), m_fill(fill), m_border(border)
{
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(12, 12, 12, 8);
    if (child)
        box->addWidget(child);
}

void GlassContainer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_border, 1));
    p.setBrush(m_fill);
    // The pen is centred on the path, so half a pixel of inset keeps the 1-px border inside the
    // widget: at width 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to 100.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

GradientBorderCard::GradientBorderCard(QWidget *child, QColor fill, QColor from, QColor to, QWidget *parent)
    : QWidget(parent), m_fill(fill), m_from(from), m_to(to)
{
    auto *box = new QVBoxLayout(this);
    // Measured from the widget's edge, so 23.8 px remain inside the 1.2-px border.
    box->setContentsMargins(25, 25, 25, 25);
    if (child)
        box->addWidget(child);
}

void GradientBorderCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, m_from);
    g.setColorAt(1, m_to);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(rect(), 14, 14);
    // The border is what this second box leaves uncovered of the gradient, so a translucent fill
    // would let the gradient show through. The radius shrinks with the inset, 14 - 1.2 = 12.8, to
    // keep the ring even at the corners.
    p.setBrush(m_fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(1.2, 1.2, -1.2, -1.2), 12.8, 12.8);
}

TitleBackgroundScaffold::TitleBackgroundScaffold(QWidget *body, QColor background, QWidget *header, bool overlay,
                                                 QWidget *parent)
    : QWidget(parent), m_body(body), m_header(header), m_background(background), m_overlay(overlay)
{
    if (m_header)
        m_header->setParent(this);
    if (m_body)
        m_body->setParent(this);
    // Puts the body above the header in stacking order, which matters in overlay mode, where the
    // two overlap.
    if (m_body)
        m_body->raise();
}

void TitleBackgroundScaffold::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_background);
}

void TitleBackgroundScaffold::resizeEvent(QResizeEvent *)
{
    // Read only on resize, so a header whose size hint changes later keeps its old height until
    // the next one.
    const int headerHeight = m_header ? m_header->sizeHint().height() : 0;
    if (m_overlay) {
        if (m_header)
            m_header->setGeometry(0, 0, width(), headerHeight);
        if (m_body)
            m_body->setGeometry(rect());
    } else {
        if (m_header)
            m_header->setGeometry(0, 0, width(), headerHeight);
        // At height 800 with a 120 header the body gets 680 from y = 120; in overlay mode it gets
        // all 800.
        if (m_body)
            m_body->setGeometry(0, headerHeight, width(), height() - headerHeight);
    }
}

} // namespace qv::wallet
