/*
 * Switches the main window between splash, login and home by re-reading the session whenever it
 * reports a change, and holds the rules for closing, the tray menu and quitting. follow() is the
 * single place where pages are made and replaced, so one page exists in the stack at a time.
 * Closing and quitting share the host's prevent-close flag: install() sets it so that a close
 * request only hides the window, and quitDesktopApp() clears it before the windows are destroyed.
 */
#include "app/shell/entry/quorvex_desktop_app.h"

#include "app/core/l10n/app_strings.h"
#include "app/core/theme/theme_controller.h"
#include "app/ui/theme_look.h"
#include "app/shell/home/home_shell.h"
#include "app/shell/home/live_meeting_host.h"
#include "app/shell/login/login_page.h"
#include "app/shell/login/splash_page.h"
#include "app/shell/session/session_port.h"
#include "platform/host_window.h"
#include "platform/log.h"
#include "platform/tray_icon.h"
#include "platform/window_context.h"
#include "platform/window_manager.h"

#include <QCoreApplication>
#include <QTimer>

QuorvexDesktopApp::QuorvexDesktopApp(WindowContext *window, SessionPort *session, QWidget *parent)
    : QWidget(parent)
    , m_window(window)
    , m_session(session)
    , m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("quorvex-desktop-app"));
    m_stack->setContentsMargins(0, 0, 0, 0);
    // The session may be null; follow() then settles on the login page and no signal changes that.
    if (session)
        connect(session, &SessionPort::changed, this, &QuorvexDesktopApp::follow);
    // The splash's text follows the language.
    ThemeLook::follow(this, [this] {
        if (auto *splash = qobject_cast<SplashPage *>(m_page.data()))
            splash->setStatus(AppStrings::s(splashKey()));
    });
    // The route is still empty and there is no page yet, so this call builds the first one.
    follow();
}

QString QuorvexDesktopApp::splashKey() const
{
    return m_session && m_session->hasSavedLogin() ? QStringLiteral("splash.loggingIn")
                                                   : QStringLiteral("splash.starting");
}

void QuorvexDesktopApp::follow()
{
    QString route;
    // Booting is asked first: a session that already has a user still shows the splash until its
    // boot is over.
    if (m_session && m_session->booting())
        route = QStringLiteral("splash");
    else
        route = m_session && m_session->signedIn() ? QStringLiteral("home") : QStringLiteral("login");
    // The session also reports link, unread and roster changes, which mostly leave the route as it
    // is. Keeping the page preserves its state; only the splash text is renewed, since a saved
    // login may have become known meanwhile.
    if (route == m_route && m_page) {
        if (auto *splash = qobject_cast<SplashPage *>(m_page.data()))
            splash->setStatus(AppStrings::s(splashKey()));
        return;
    }
    m_route = route;
    QWidget *page = nullptr;
    // Looked up, not created: without a controller the splash gets null and the login page runs
    // with reduceMotion false.
    ThemeController *theme = m_window ? m_window->find<ThemeController>() : nullptr;
    if (route == u"splash") {
        page = new SplashPage(AppStrings::s(splashKey()), theme);
    } else if (route == u"home") {
        // Reached on every entry to the home route, so also after signing out and in again.
        if (m_window && m_window->isMain())
            LiveMeetingHost::install(*m_window);
        page = new HomeShell(m_window, m_session);
    } else {
        page = new LoginPage(m_session, theme && theme->reduceMotion());
    }
    // Deleted later because this may run inside a signal that the old page's own action set off.
    if (m_page) {
        m_stack->removeWidget(m_page);
        m_page->deleteLater();
    }
    m_page = page;
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
}

void QuitConfirmHost::install(WindowContext &window)
{
    HostWindow *host = window.window();
    if (!host)
        return;
    // After the first frame, as the window plugin allows.
    QTimer::singleShot(0, host, [host] {
        host->setPreventClose(true);
    });
    // Also set at once, so the flag holds in the time before the timer fires.
    host->setPreventClose(true);
    // UniqueConnection keeps a second install() from connecting the same hide twice.
    QObject::connect(host, &HostWindow::closeRequested, host, &QWidget::hide, Qt::UniqueConnection);
}

void TrayService::init()
{
    TrayIcon *tray = TrayIcon::instance();
    if (!tray) {
        qv::log::line(qv::log::shell(), u"", QStringLiteral("Tray init skipped: no tray"));
        return;
    }
    // The texts are fixed when the menu is built, so a language change sets the whole menu again;
    // the item ids stay the same.
    const auto label = [tray] {
        tray->setMenu({{QStringLiteral("show"), AppStrings::f(QStringLiteral("tray.show"),
                                                              {{QStringLiteral("name"), QStringLiteral("Qv.Vuru")}})},
                       {},
                       {QStringLiteral("exit"), AppStrings::s(QStringLiteral("tray.exit"))}});
    };
    label();
    ThemeLook::follow(tray, label);
}

void quitDesktopApp()
{
    WindowManager *manager = WindowManager::instance();
    if (!manager) {
        QCoreApplication::quit();
        return;
    }
    if (WindowContext *main = manager->mainWindow()) {
        if (HostWindow *host = main->window()) {
            // Cleared first, or the close rule could turn the destruction below into another hide.
            // Hiding makes the window vanish at once while the rest is taken down.
            host->setPreventClose(false);
            host->hide();
        }
    }
    manager->destroyAll();
    QCoreApplication::quit();
}
