/*
 * A window with a margin-free layout around one replaceable page, which can refuse to close and
 * report the request instead.
 */
#include "platform/host_window.h"

#include "platform/window_context.h"

#include <QCloseEvent>
#include <QVBoxLayout>

HostWindow::HostWindow(WindowContext *context)
    : QWidget(nullptr), m_context(context)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

HostWindow::~HostWindow() = default;

void HostWindow::showAndFocus()
{
    // Clears only the minimized bit, so a maximized window comes back maximized.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void HostWindow::setPage(QWidget *page)
{
    // Without this return, setting the current page again would delete it and then add the
    // dangling pointer.
    if (m_page == page)
        return;
    delete m_page;
    m_page = page;
    if (page)
        layout()->addWidget(page);
}

void HostWindow::closeEvent(QCloseEvent *event)
{
    if (m_preventClose) {
        event->ignore();
        emit closeRequested();
        return;
    }
    emit closing();
    event->accept();
}
