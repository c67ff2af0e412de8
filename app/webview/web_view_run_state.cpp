/*
 * Works out from the owner's wish and the window's state whether the page runs, and reports only
 * changes. Setters and window events update their flag and then call apply(), which compares the
 * result with the last one reported.
 */
#include "app/webview/web_view_run_state.h"

#include "platform/log.h"

#include <QEvent>
#include <QWidget>

namespace qv::webview {

WebViewRunState::WebViewRunState(QWidget *view, std::function<void(bool running)> apply)
    : QObject(view)
    , m_view(view)
    , m_apply(std::move(apply))
{
}

void WebViewRunState::setActive(bool active)
{
    m_active = active;
    apply();
}

void WebViewRunState::setPausedWithWindow(bool on)
{
    // The flag must be set before watchWindow(), which returns at once when the view does not
    // follow its window.
    m_followWindow = on;
    if (on)
        watchWindow();
    apply();
}

void WebViewRunState::apply()
{
    // While not following, the window's state is ignored: active with a minimised window runs, and
    // turning following on then pauses it.
    const bool running = m_active && (!m_followWindow || m_windowShown);
    if (running == m_applied)
        return;
    m_applied = running;
    if (m_apply)
        m_apply(running);
}

// The window's state decides while the view follows it: minimised or hidden
// pauses the page, shown again resumes it.
void WebViewRunState::watchWindow()
{
    QWidget *top = m_view->window();
    if (!m_followWindow || !top || top == m_view || top == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    top->installEventFilter(this);
    // The window may already be minimised or hidden, and no event would tell of that, so its state
    // is read now.
    m_windowShown = top->isVisible() && !top->isMinimized();
    apply();
}

bool WebViewRunState::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow
        && (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Show
            || event->type() == QEvent::Hide)) {
        const bool shown = m_watchedWindow->isVisible() && !m_watchedWindow->isMinimized();
        if (shown != m_windowShown) {
            m_windowShown = shown;
            qv::log::write(qv::log::webview(), qv::log::Level::Debug, u"",
                           shown ? QStringLiteral("didChangeAppLifecycle resume") : QStringLiteral("didChangeAppLifecycle pause"));
            apply();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qv::webview
