/*
 * Covers a widget with a dim, input-blocking veil while at least one counted run is active.
 * begin() and end() change one of two counters and then call sync(), which derives visibility,
 * geometry, spinner place, stacking and focus from them. Painting reads the text counter too, so
 * the card grows while a text run is active. The overlay is a child of the area and filters its
 * events to follow its size.
 */
#include "app/ui/app_loading_overlay.h"

#include "app/ui/app_spinner.h"
#include "app/ui/theme_look.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kRing = 32;
} // namespace

AppLoadingOverlay::AppLoadingOverlay(QWidget *area)
    : QWidget(area)
    , m_spinner(new AppSpinner(kRing, 3, fixedColor(0xFFFFFFFF), this))
{
    setObjectName(QStringLiteral("app-loading-overlay"));
    // Hidden explicitly, because a child that was never hidden would appear together with its
    // parent.
    QWidget::hide();
    if (area) {
        area->installEventFilter(this);
        setGeometry(area->rect());
    }
}

void AppLoadingOverlay::begin(Kind kind)
{
    (kind == Kind::Text ? m_text : m_indicator) += 1;
    sync();
}

void AppLoadingOverlay::end(Kind kind)
{
    int &count = kind == Kind::Text ? m_text : m_indicator;
    // An unmatched end() is ignored; a negative count would swallow a later begin().
    if (count > 0)
        --count;
    sync();
}

void AppLoadingOverlay::setTopCornerRadius(qreal radius)
{
    m_topRadius = radius;
    update();
}

QRect AppLoadingOverlay::cardRect() const
{
    // One text run is enough for the larger card. In an area of 400 x 300 it starts at (140, 95).
    const QSize box = m_text > 0 ? QSize(120, 110) : QSize(80, 80);
    return QRect(QPoint((width() - box.width()) / 2, (height() - box.height()) / 2), box);
}

void AppLoadingOverlay::sync()
{
    if (activeRuns() > 0) {
        if (parentWidget())
            setGeometry(parentWidget()->rect());
        const QRect card = cardRect();
        // With text the 32-high spinner ends 52 below the card's top, 12 above the text line;
        // without text, 24 above and below centre it in 80.
        m_spinner->move(card.center().x() - kRing / 2, card.top() + (m_text > 0 ? 20 : 24));
        QWidget::show();
        raise();
        setFocus();
        update();
    } else {
        QWidget::hide();
    }
}

void AppLoadingOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_topRadius > 0) {
        QPainterPath veil;
        // Rounded at the top only: the lower corners are drawn below the area.
        veil.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, m_topRadius), m_topRadius, m_topRadius);
        p.fillPath(veil, QColor(0, 0, 0, 60));
    } else {
        p.fillRect(rect(), QColor(0, 0, 0, 60));
    }
    const QRect card = cardRect();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 190));
    p.drawRoundedRect(card, 12, 12);
    if (m_text > 0 && m_textSource) {
        p.setPen(QColor(Qt::white));
        p.setFont(ThemeLook::font(13));
        p.drawText(QRect(card.left(), card.top() + 64, card.width(), 30), Qt::AlignCenter, m_textSource());
    }
}

void AppLoadingOverlay::mousePressEvent(QMouseEvent *event)
{
    event->accept(); // the overlay blocks input while it shows
}

bool AppLoadingOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        // The card's centre has moved, so the spinner must be placed again; a hidden overlay gets
        // this from the next begin().
        if (isVisible())
            sync();
    }
    return QWidget::eventFilter(watched, event);
}
