#pragma once

// Whether a web view's page runs: a view is paused by its owner (a tab that is
// not shown) and, when it follows its window, also while that window is
// minimised or hidden; shown again, it resumes.
//
// Main thread.

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace qv::webview {

class WebViewRunState : public QObject
{
    Q_OBJECT
public:
    // `apply` is told each change of whether the page runs.
    WebViewRunState(QWidget *view, std::function<void(bool running)> apply);

    // Pauses the page (its timers, scripts and media freeze once it is not
    // shown) or resumes it.
    void setActive(bool active);
    bool isActive() const { return m_active; }
    // When on, the page is also paused while the view's window is minimised
    // or hidden, and resumed when it is shown again.
    void setPausedWithWindow(bool on);
    // Whether the page runs now (active, and its window shown when followed).
    bool isRunning() const { return m_applied; }

    // The view was shown: a followed window is the one it sits in now.
    void watchWindow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();

    QWidget *m_view;
    std::function<void(bool)> m_apply;
    bool m_active = true;
    bool m_followWindow = false;
    bool m_windowShown = true;
    bool m_applied = true;
    QPointer<QWidget> m_watchedWindow;
};

} // namespace qv::webview
