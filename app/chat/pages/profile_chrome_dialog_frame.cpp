/*
 * Builds a titled card around a given body, centres it on an overlay and closes both together.
 * open() creates the overlay first, because the card is its child and measures itself against it
 * in place(). The overlay's dismissal and the close control both end in closeDialog(), which
 * announces the closing once and then schedules the deletion.
 */
#include "app/chat/pages/profile_chrome_dialog_frame.h"

#include "app/ui/app_icons.h"
#include "app/ui/app_label.h"
#include "app/ui/app_overlay.h"
#include "app/ui/theme_look.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

class CloseControl : public QAbstractButton
{
public:
    explicit CloseControl(QWidget *parent = nullptr)
        : QAbstractButton(parent)
    {
        setFixedSize(32, 32);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        AppIcons::paintNamed(p, QRectF(6, 6, 20, 20), QStringLiteral("close"), ThemeLook::color(&AppTheme::textSecondary));
    }
};

} // namespace

ProfileChromeDialogFrame *ProfileChromeDialogFrame::open(QWidget *context, const QString &title, QWidget *body,
                                                         int width, int height)
{
    auto *overlay = new AppOverlay(context, 0x66000000);
    auto *frame = new ProfileChromeDialogFrame(title, body, width, height, overlay);
    frame->m_overlay = overlay;
    overlay->setContent(frame);
    connect(overlay, &AppOverlay::dismissed, frame, &ProfileChromeDialogFrame::closeDialog);
    connect(overlay, &AppOverlay::resized, frame, &ProfileChromeDialogFrame::place);
    overlay->show();
    overlay->raise();
    // The first placement is made here; later changes of the overlay's size reach place() through
    // its resized signal.
    frame->place();
    frame->show();
    return frame;
}

ProfileChromeDialogFrame::ProfileChromeDialogFrame(const QString &title, QWidget *body, int width, int height,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_body(body)
    , m_width(width)
    , m_height(height)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QWidget;
    bar->setFixedHeight(48);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 0, 12, 0);
    row->addWidget(AppLabel::plain(title, TextLook{16, 600, &AppTheme::textPrimary}), 1);
    auto *close = new CloseControl;
    close->setObjectName(QStringLiteral("dialog-frame-close"));
    connect(close, &QAbstractButton::clicked, this, &ProfileChromeDialogFrame::closeDialog);
    row->addWidget(close);
    column->addWidget(bar);
    // The layout makes the body a child of the frame, so it is deleted with it. The stretch gives
    // it all the height below the bar.
    column->addWidget(body, 1);
    // paintEvent() picks the fill from the theme when it runs, so a repaint is enough to follow a
    // change.
    ThemeLook::follow(this, [this]() { update(); });
}

// Keeps at least 16 px free around the card. A height of 0 means the content decides, by its
// height for the width if it has one, else by its size hint. A 560 x 640 card on a 1000 x 600
// overlay becomes 560 x 568 and lands at (220, 16).
void ProfileChromeDialogFrame::place()
{
    QWidget *area = parentWidget();
    if (!area)
        return;
    const int w = std::min(m_width, area->width() - 32);
    const int h = m_height > 0 ? m_height : heightForWidth(w) > 0 ? heightForWidth(w) : sizeHint().height();
    resize(w, std::min(h, area->height() - 32));
    move((area->width() - width()) / 2, (area->height() - height()) / 2);
}

// The flag is set before closed() goes out, so a listener that calls back in here returns at once.
// Deletion is deferred, which leaves the body usable for listeners.
void ProfileChromeDialogFrame::closeDialog()
{
    if (m_closed)
        return;
    m_closed = true;
    emit closed();
    if (m_overlay)
        m_overlay->deleteLater();
    else
        deleteLater();
}

void ProfileChromeDialogFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(path, ThemeLook::instance().isDark() ? QColor(0x1C, 0x1C, 0x1C) : QColor(Qt::white));
}
