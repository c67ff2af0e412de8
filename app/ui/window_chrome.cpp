/*
 * A left press hands the whole move over to the window manager, so no mouse-move handling is
 * needed here; the layout without margins lets the child fill the area and makes it a Qt child of
 * it.
 */
#include "app/ui/window_chrome.h"

#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

DragArea::DragArea(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    setObjectName(QStringLiteral("drag-area"));
    if (child) {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(child);
    }
}

void DragArea::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The handle is null until the window has a native window; then no move starts.
    QWindow *handle = window()->windowHandle();
    m_moveStarted = handle && handle->startSystemMove();
    event->accept();
}

DragArea *WindowChrome::dragArea(QWidget *child)
{
    return new DragArea(child);
}
