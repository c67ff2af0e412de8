#pragma once

#include "platform/tray_icon.h"
#include "platform/window_manager.h"

#include <QObject>
#include <QStringList>

#include <memory>

class DesktopNotifyChannel;
class VoiceRecorderHandler;

// The host program's side of the process: the windows, the tray, and the
// channels it places on each window's engine. The application's entry is set
// as the window starter before start().
//
// Channel placement per window kind:
//   main window only:        "com.zorv.chat/desktop_notify", "com.kw/voice_recorder"
//   secondary windows only:  "quorvex/sub_window_chrome" (and the media engine)
// A host channel joins by adding one engine setup in installChannels().
class HostApplication : public QObject
{
    Q_OBJECT
public:
    explicit HostApplication(QObject *parent = nullptr);
    ~HostApplication() override;
    Q_DISABLE_COPY(HostApplication)

    WindowManager &windows() { return m_windows; }
    TrayIcon &tray() { return m_tray; }
    DesktopNotifyChannel *notifications() const { return m_notify.get(); }

    // Sets up the tray and opens the main window (which the starter fills).
    void start();

    // A later start of the program asked for the main window.
    void showMainRequested(const QStringList &arguments);

    // Ends the program: the main window may close again, everything is hidden
    // and destroyed, and the event loop ends.
    void quit();

private:
    void installChannels();

    WindowManager m_windows;
    TrayIcon m_tray;
    std::unique_ptr<DesktopNotifyChannel> m_notify;
    std::unique_ptr<VoiceRecorderHandler> m_voice;
};
