#include "app/ui/app_overlay.h"

#include "app/ui/keyboard_focus.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

AppOverlay::AppOverlay(QWidget *context, QRgb barrier)
    : QWidget(context ? context->window() : nullptr)
    , m_barrier(barrier)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Given the keyboard as it shows, never by a click: a press on the
    // barrier, on the content's body or on a control inside that is off
    // leaves the keyboard where it is (in a field of the content).
    setFocusPolicy(Qt::TabFocus);
    KeyboardFocus::watchInput();
    // Opened by a key (Enter on a button) or by a click: the focus that goes
    // back on closing shows a ring only in the first case.
    m_openedByKey = KeyboardFocus::lastInputWasKey();
    // Where the focus goes back to when this closes.
    if (QWidget *focused = QApplication::focusWidget(); focused && parentWidget() && focused->window() == parentWidget()) {
        m_returnFocus = focused;
        for (QWidget *w = focused; w && !m_returnOverlay; w = w->parentWidget())
            m_returnOverlay = qobject_cast<AppOverlay *>(w);
    }
    if (QWidget *top = parentWidget()) {
        setGeometry(top->rect());
        top->installEventFilter(this);
    } else {
        resize(800, 600);
    }
}

AppOverlay::~AppOverlay()
{
    // Closed by deleting it (the usual way): its children still exist here.
    returnFocus();
}

void AppOverlay::setContent(QWidget *content)
{
    m_content = content;
}

void AppOverlay::dismiss()
{
    emit dismissed();
}

void AppOverlay::paintEvent(QPaintEvent *)
{
    if (qAlpha(m_barrier) == 0)
        return;
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(m_barrier));
}

void AppOverlay::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Opened by a click, nothing inside has the focus: Escape would go to the
    // window and be lost, and the next click anywhere would only close this.
    QWidget *focused = window()->focusWidget();
    if (!focused || (focused != this && !isAncestorOf(focused)))
        setFocus(Qt::PopupFocusReason);
}

void AppOverlay::hideEvent(QHideEvent *event)
{
    returnFocus();
    QWidget::hideEvent(event);
}

void AppOverlay::returnFocus()
{
    // Left alone, the focus would go to nothing (deleted) or to the next
    // widget of the window's chain (hidden), and Escape would be lost.
    QWidget *focused = QApplication::focusWidget();
    if (focused && focused != this && !isAncestorOf(focused))
        return;
    if (m_returnFocus && m_returnFocus->isVisible() && m_returnFocus->isEnabled())
        KeyboardFocus::giveBack(m_returnFocus, m_openedByKey);
    else if (m_returnOverlay && m_returnOverlay->isVisible())
        m_returnOverlay->setFocus(Qt::OtherFocusReason); // a dialog rebuilt under this one

}

void AppOverlay::mousePressEvent(QMouseEvent *event)
{
    if (m_content && m_content->geometry().contains(event->position().toPoint()))
        return;
    event->accept();
    emit dismissed();
}

void AppOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        emit dismissed();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool AppOverlay::focusNextPrevChild(bool next)
{
    KeyboardFocus::moveWithin(this, next);
    return true;
}

bool AppOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        emit resized();
    }
    return QWidget::eventFilter(watched, event);
}
