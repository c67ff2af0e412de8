#pragma once

// The main window: its root page (QuorvexDesktopApp), the close-to-hide rule
// (QuitConfirmHost), the tray menu (TrayService) and the quit path.
//
// Main thread.

#include <QPointer>
#include <QStackedLayout>
#include <QString>
#include <QWidget>

#include <functional>

class SessionPort;
class WindowContext;

// The main window's root: the home follows the session. While it boots, the
// splash ("splash.loggingIn" with a saved login, else "splash.starting"); then
// the home shell when signed in, else the login page.
class QuorvexDesktopApp : public QWidget
{
    Q_OBJECT
public:
    QuorvexDesktopApp(WindowContext *window, SessionPort *session, QWidget *parent = nullptr);

    // The route on show: "splash", "home" or "login".
    const QString &route() const { return m_route; }
    QWidget *currentPage() const { return m_page; }
    // The splash's text key while booting.
    QString splashKey() const;

private:
    void follow();

    QPointer<WindowContext> m_window;
    QPointer<SessionPort> m_session;
    QStackedLayout *m_stack;
    QPointer<QWidget> m_page;
    QString m_route;
};

// Keeps the main window alive when its close button is pressed: the window
// only hides (the program goes on in the tray). Installed once per main window.
namespace QuitConfirmHost {
void install(WindowContext &window);
} // namespace QuitConfirmHost

// The tray menu's texts in the current language ("Show Qv.Vuru", "Quit").
// The host's tray runs the items: "show" brings the main window forward,
// "exit" quits (quitDesktopApp).
namespace TrayService {
void init();
} // namespace TrayService

// Allows closing, hides and destroys the windows, and ends the program.
void quitDesktopApp();
