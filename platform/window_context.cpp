/*
 * Builds a window's engine and top-level widget, and takes them down in a fixed order after the
 * objects kept for that window.
 */
#include "platform/window_context.h"

#include "platform/host_window.h"

WindowContext::WindowContext(QString id, WindowKind kind, QStringList arguments, QObject *parent)
    : QObject(parent),
      m_id(std::move(id)),
      m_kind(kind),
      m_arguments(std::move(arguments)),
      m_engine(std::make_unique<Engine>(m_id)),
      m_window(new HostWindow(this))
{
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
}

WindowContext::~WindowContext()
{
    // Per-window objects first (newest first), then the engine, then the widget.
    while (!m_objects.empty()) {
        // Taken off the list before it is destroyed at the end of the pass, so find() called from
        // its destructor no longer returns it.
        auto keep = std::move(m_objects.back().object);
        m_objects.pop_back();
    }
    m_engine.reset();
    // The guarded pointer is null if the widget is already gone, and deleting null does nothing.
    delete m_window.data();
}

WindowContext *WindowContext::of(const QWidget *widget)
{
    if (!widget)
        return nullptr;
    const auto *window = qobject_cast<const HostWindow *>(widget->window());
    return window ? window->context() : nullptr;
}

HostWindow *WindowContext::window() const
{
    return m_window.data();
}
