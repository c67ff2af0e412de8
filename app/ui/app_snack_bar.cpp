/*
 * Shows a short message as a child widget laid over an area, either as a one-line bar near the
 * bottom or as a wrapped toast lower down the middle. The static entry points all go through
 * open(), which discards earlier messages of that area, shows the new one and starts the timer
 * that deletes it. place() computes the geometry from the text and the area's size, and runs again
 * through the event filter when the area is resized. paintEvent() relies on the same fonts and
 * paddings as place().
 */
#include "app/ui/app_snack_bar.h"

#include "app/ui/theme_look.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace {
// The toast's padding and widest box.
constexpr int kToastPadX = 16;
constexpr int kToastPadY = 10;
constexpr int kToastMaxWidth = 320;
} // namespace

AppSnackBar::AppSnackBar(QWidget *area, QString text, Look look)
    : QWidget(area)
    , m_text(std::move(text))
    , m_look(look)
{
    setObjectName(look == Look::Toast ? QStringLiteral("app-toast") : QStringLiteral("app-snack-bar"));
    // Clicks go through to whatever the message covers.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(m_text); // painted: say what it says
    area->installEventFilter(this);
    place();
}

AppSnackBar *AppSnackBar::show(QWidget *context, const QString &text, int milliseconds)
{
    return context ? open(context->window(), text, milliseconds, Look::Bar) : nullptr;
}

AppSnackBar *AppSnackBar::above(QWidget *anchor, const QString &text, int milliseconds)
{
    return anchor ? open(anchor->window(), text, milliseconds, Look::Bar, anchor) : nullptr;
}

AppSnackBar *AppSnackBar::toast(QWidget *area, const QString &text, int milliseconds)
{
    return area ? open(area, text, milliseconds, Look::Toast) : nullptr;
}

void AppSnackBar::hide(QWidget *context)
{
    if (!context)
        return;
    for (AppSnackBar *bar : context->window()->findChildren<AppSnackBar *>(Qt::FindDirectChildrenOnly))
        if (bar->m_look == Look::Bar) {
            // Qualified because the static hide(QWidget *) hides the inherited one. Hiding first
            // takes the bar off screen at once, while deleteLater() waits for the event loop.
            bar->QWidget::hide();
            bar->deleteLater();
        }
}

AppSnackBar *AppSnackBar::open(QWidget *area, const QString &text, int milliseconds, Look look, QWidget *anchor)
{
    // Either look replaces the other here, so a toast also removes a bar that is a direct child of
    // the same area.
    for (AppSnackBar *old : area->findChildren<AppSnackBar *>(Qt::FindDirectChildrenOnly))
        old->deleteLater();
    auto *bar = new AppSnackBar(area, text, look);
    // The constructor has already placed the bar without an anchor, so it is placed again once the
    // anchor is known.
    if (anchor && anchor != area) {
        bar->m_anchor = anchor;
        bar->place();
    }
    bar->QWidget::show();
    bar->raise();
    // With the bar as context, the timer does nothing if the bar has been deleted earlier.
    QTimer::singleShot(milliseconds, bar, &QObject::deleteLater);
    return bar;
}

void AppSnackBar::place()
{
    QWidget *window = parentWidget();
    if (m_look == Look::Toast) {
        // Measured in fractions and rounded up: a box rounded down is a hair
        // narrower than the text, which then wraps (or elides) where it did not.
        const QFontMetricsF fm(ThemeLook::font(14));
        const QRectF text =
            fm.boundingRect(QRectF(0, 0, kToastMaxWidth - 2 * kToastPadX, 1000), Qt::TextWordWrap, m_text);
        const QSize box(int(std::ceil(text.width())) + 2 * kToastPadX, int(std::ceil(text.height())) + 2 * kToastPadY);
        // Centred on three quarters of the height: in an area 800 high, a box of 40 gets top 580
        // and its middle at 600.
        setGeometry((window->width() - box.width()) / 2, window->height() * 3 / 4 - box.height() / 2, box.width(),
                    box.height());
        return;
    }
    const QFontMetricsF fm(ThemeLook::font(13));
    const int width = std::min(window->width() - 48, int(std::ceil(fm.horizontalAdvance(m_text))) + 48);
    const int height = int(std::ceil(fm.height())) + 28;
    int top = window->height() - height - 24;
    if (m_anchor && m_anchor->isVisible()) {
        // The bar moves up only if it fits above the anchor with a 12-px gap. In a window 800
        // high, a bar of 45 starts at 731; an anchor at 700 lifts it to 643, while one at 40
        // leaves it at 731.
        const int anchorTop = m_anchor->mapTo(window, QPoint(0, 0)).y();
        if (anchorTop - height - 12 >= 0)
            top = std::min(top, anchorTop - height - 12);
    }
    setGeometry((window->width() - width) / 2, top, width, height);
}

bool AppSnackBar::eventFilter(QObject *watched, QEvent *event)
{
    // The area already has its new size when this event arrives, so place() can read it here.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void AppSnackBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_look == Look::Toast) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 204));
        p.drawRoundedRect(rect(), 8, 8);
        p.setPen(QColor(Qt::white));
        p.setFont(ThemeLook::font(14));
        p.drawText(rect().adjusted(kToastPadX, kToastPadY, -kToastPadX, -kToastPadY),
                   Qt::AlignCenter | Qt::TextWordWrap, m_text);
        return;
    }
    const bool dark = AppTheme::isDark();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(dark ? 0xFF1E1E2A : 0xFF323232));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    p.setFont(ThemeLook::font(13));
    p.setPen(QColor::fromRgba(dark ? 0xFFF5F5FA : 0xFFFFFFFF));
    // The 24 px on each side are the 48 that place() added to the text width; the text is cut with
    // an ellipsis when the window's width limited the bar.
    p.drawText(rect().adjusted(24, 0, -24, 0), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(ThemeLook::font(13)).elidedText(m_text, Qt::ElideRight, width() - 48));
}
