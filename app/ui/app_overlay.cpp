#include "app/ui/app_overlay.h"

#include "app/ui/keyboard_focus.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

AppOverlay::AppOverlay(QWidget *context, QRgb barrier)
    : QWidget(context ? context->window() : nullptr)
    , m_barrier(barrier)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    if (QWidget *top = parentWidget()) {
        setGeometry(top->rect());
        top->installEventFilter(this);
    } else {
        resize(800, 600);
    }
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
