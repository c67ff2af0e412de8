#pragma once

// The home shell's view of the open meeting room: the live feature's
// MeetingRoomHostController, kept once per main window, seen through the
// shell's ShellMeetingHost interface.
//
// Main thread.

#include "app/shell/home/home_shell.h"

class MeetingRoomHostController;
class WindowContext;

class LiveMeetingHost : public ShellMeetingHost
{
    Q_OBJECT
public:
    explicit LiveMeetingHost(MeetingRoomHostController *controller);

    QWidget *meetingPage() const override;
    bool minimized() const override;
    QWidget *createMinimizedPill() override;

    // Makes the window's MeetingRoomHostController and its shell view, once.
    static void install(WindowContext &window);
    // The Live tab for the window's signed-in user, or null without one.
    static QWidget *livePane(WindowContext *window);

private:
    MeetingRoomHostController *m_controller;
};
