#include "host/host_application.h"

#include "platform/app_links.h"

#include "host/desktop_notify_channel.h"
#include "host/lumivor_av_engine.h"
#include "host/sub_window_chrome.h"
#include "host/voice_recorder.h"
#include "host/voice_recorder_handler.h"
#include "platform/host_window.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QScreen>
#include <QShortcut>

HostApplication::HostApplication(QObject *parent)
    : QObject(parent)
{
    installChannels();
    m_tray.setToolTip(QStringLiteral("Qv.Vuru"));
    m_tray.setMenu({{QStringLiteral("show"), QStringLiteral("Show Qv.Vuru")},
                    {},
                    {QStringLiteral("exit"), QStringLiteral("Quit")}});
    connect(&m_tray, &TrayIcon::itemClicked, this, [this](const QString &key) {
        if (key == u"show")
            m_windows.frontMainWindow();
        else if (key == u"exit")
            quit();
    });
    // A left click opens the same menu as a right click.
    connect(&m_tray, &TrayIcon::activated, this, [this] { m_tray.menu()->popup(QCursor::pos()); });
}

HostApplication::~HostApplication()
{
    m_notify.reset();
    m_voice.reset();
    m_windows.destroyAll();
}

void HostApplication::installChannels()
{
    // Ctrl+Q ends the program from any of its windows, with a tray or without.
    for (const WindowKind kind : {WindowKind::Main, WindowKind::Secondary}) {
        m_windows.addEngineSetup(kind, [this](WindowContext &window) {
            auto *quitKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), window.window());
            quitKey->setObjectName(QStringLiteral("host-quit-shortcut"));
            connect(quitKey, &QShortcut::activated, this, &HostApplication::quit, Qt::QueuedConnection);
        });
    }
    // Main window only.
    m_windows.addEngineSetup(WindowKind::Main, [this](WindowContext &window) {
        m_notify = std::make_unique<DesktopNotifyChannel>(window, m_windows, &m_tray);
        m_voice = std::make_unique<VoiceRecorderHandler>(window, VoiceRecorder::shared());
    });
    // Secondary windows only: the window frame, then the media engine.
    m_windows.addEngineSetup(WindowKind::Secondary, [this](WindowContext &window) {
        // Secondary windows open on the screen of the main window.
        SubWindowChrome::install(window, [this]() -> QScreen * {
            WindowContext *main = m_windows.mainWindow();
            return main && main->window() ? main->window()->screen() : nullptr;
        });
        LumivorAvEngine::registerWithWindow(window);
    });
}

void HostApplication::start()
{
    m_tray.show();
    WindowContext *main = m_windows.createMainWindow();
    if (!main)
        return;
    // Closing the main window hides it and the program goes on in the tray;
    // on a desktop without a tray nothing could bring it back or end it, so
    // there closing it ends the program (signed in or not, nothing is logged out).
    HostWindow *window = main->window();
    window->setPreventClose(true);
    connect(window, &HostWindow::closeRequested, this, [this, window] {
        window->hide();
        if (TrayIcon::isAvailable())
            return;
        qv::log::line(qv::log::host(), u"[Host] ", QStringLiteral("main window closed without a system tray: quitting"));
        // After the close request has been handled: quitting destroys the window.
        QMetaObject::invokeMethod(this, &HostApplication::quit, Qt::QueuedConnection);
    });

    qv::log::line(qv::log::host(), u"[Host] ", QStringLiteral("main window up"));
}

void HostApplication::showMainRequested(const QStringList &arguments)
{
    qv::log::line(qv::log::host(), u"[Host] ", QStringLiteral("showMain from a later start (%1 arguments)").arg(arguments.size()));
    m_windows.frontMainWindow();
    // A later start with a link hands the link on (the wallet opens "dapp://" links).
    if (const std::optional<QString> link = AppLinks::linkIn(arguments))
        AppLinks::instance().deliver(*link);
}

void HostApplication::quit()
{
    if (WindowContext *main = m_windows.mainWindow()) {
        main->window()->setPreventClose(false);
        main->window()->hide();
    }
    m_windows.destroyAll();
    QCoreApplication::quit();
}
