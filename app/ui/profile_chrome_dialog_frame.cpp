/*
 * Builds a dialog card and shows it over the window of a given widget. The constructor stacks
 * title bar, body and actions. presentOver() then makes the card a child of an AppOverlay, whose
 * signals drive the rest: dismissed leads to closeDialog(), resized to place(). place() sets size
 * and position, and the first paint records the top edge that later place() calls hold on to.
 * Since the overlay is the parent, deleting it in closeDialog() takes the card with it.
 */
#include "app/ui/profile_chrome_dialog_frame.h"

#include "app/ui/app_overlay.h"
#include "app/ui/profile_chrome_widgets.h"
#include "app/ui/theme_look.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

ProfileChromeDialogFrame *ProfileChromeDialogFrame::open(QWidget *context, const QString &title, QWidget *body,
                                                         int width, int height, QList<QWidget *> actions,
                                                         QRgb barrier)
{
    auto *frame = new ProfileChromeDialogFrame(title, body, width, height, std::move(actions));
    frame->presentOver(context, barrier);
    return frame;
}

void ProfileChromeDialogFrame::presentOver(QWidget *context, QRgb barrier)
{
    auto *overlay = new AppOverlay(context, barrier);
    // setParent() hides the widget, so it has to come before show(); place() also measures against
    // this parent.
    setParent(overlay);
    m_overlay = overlay;
    overlay->setContent(this);
    connect(overlay, &AppOverlay::dismissed, this, &ProfileChromeDialogFrame::closeDialog);
    connect(overlay, &AppOverlay::resized, this, &ProfileChromeDialogFrame::place);
    overlay->show();
    overlay->raise();
    place();
    show();
}

ProfileChromeDialogFrame::ProfileChromeDialogFrame(const QString &title, QWidget *body, int width, int height,
                                                   QList<QWidget *> actions, QWidget *parent)
    : QWidget(parent)
    , m_body(body)
    , m_width(width)
    , m_height(height)
    , m_background(ProfileChromeDialogLook::background())
{
    setObjectName(QStringLiteral("profile-chrome-dialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new ProfileChromeTitleBar(title, [this] { closeDialog(); });
    column->addWidget(m_bar);
    column->addWidget(body, height > 0 ? 1 : 0);
    for (QWidget *action : actions)
        addAction(action);
    ThemeLook::follow(this, [this]() { update(); });
}

AppOverlay *ProfileChromeDialogFrame::overlay() const
{
    return m_overlay;
}

void ProfileChromeDialogFrame::addAction(QWidget *action)
{
    if (!m_actions) {
        m_actions = new QWidget(this);
        m_actions->setObjectName(QStringLiteral("profile-chrome-actions"));
        auto *row = new QHBoxLayout(m_actions);
        row->setContentsMargins(16, 8, 16, 16);
        row->setSpacing(8);
        row->addStretch(1);
        layout()->addWidget(m_actions);
        m_actions->show();
    }
    m_actions->layout()->addWidget(action);
    action->show(); // counted by the row's size at once
    // During construction there is no overlay yet and presentOver() does the placing; later a new
    // action can change the card's height.
    if (m_overlay)
        place();
}

void ProfileChromeDialogFrame::setColors(ColorRef background, ColorRef title)
{
    m_background = std::move(background);
    m_bar->titleText()->setColor(std::move(title));
    update();
}

void ProfileChromeDialogFrame::setOnClose(std::function<void()> onClose)
{
    // An empty callback brings back plain closing, so the close control keeps working.
    if (!onClose)
        onClose = [this] { closeDialog(); };
    m_bar->setOnClose(std::move(onClose));
}

void ProfileChromeDialogFrame::place()
{
    QWidget *area = parentWidget();
    if (!area)
        return;
    // Leaves 16 px free on each side: a width of 480 in an area 400 wide becomes 368.
    const int w = std::min(m_width, area->width() - 32);
    int h = m_height;
    if (h <= 0) {
        // Applies pending layout changes first, or the height would come from outdated hints.
        // heightForWidth() is -1 when no height depends on the width; sizeHint() serves then.
        layout()->activate();
        h = heightForWidth(w) > 0 ? heightForWidth(w) : sizeHint().height();
    }
    resize(w, std::min(h, area->height() - 32));
    // In an area 800 high, a card of 400 starts at 200. Grown to 700 it no longer fits there, so
    // its top becomes 800 - 16 - 700 = 84.
    int top = (area->height() - height()) / 2;
    // Once seen, a dialog that grows or shrinks keeps its top edge (as long as
    // it fits) instead of moving under the pointer; a resized window centres it again.
    if (m_seenTop && m_seenIn == area->size())
        top = std::max(16, std::min(*m_seenTop, area->height() - 16 - height()));
    else
        m_seenTop.reset();
    move((area->width() - width()) / 2, top);
}

void ProfileChromeDialogFrame::closeDialog()
{
    if (m_closed)
        return;
    // Set before closed() is emitted, so that a listener calling closeDialog() again does nothing.
    m_closed = true;
    emit closed();
    // Deletion is deferred because the call can come from the close control, a child that is still
    // handling its click.
    if (m_overlay)
        m_overlay->deleteLater();
    else
        deleteLater();
}

void ProfileChromeDialogFrame::paintEvent(QPaintEvent *)
{
    // Recorded when painted and not in place(), so that size changes before the card is seen still
    // centre it.
    if (!m_seenTop && parentWidget()) {
        m_seenTop = y();
        m_seenIn = parentWidget()->size();
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(path, ThemeLook::color(m_background));
}
