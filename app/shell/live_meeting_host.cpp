/*
 * Passes the shell's meeting questions on to the controller and its changed signal back, with
 * install storing controller and host in the window context.
 */
#include "app/shell/live_meeting_host.h"

#include "app/live/meeting_room_host.h"
#include "platform/window_context.h"

LiveMeetingHost::LiveMeetingHost(MeetingRoomHostController *controller) : m_controller(controller)
{
    connect(controller, &MeetingRoomHostController::changed, this, &ShellMeetingHost::changed);
}

QWidget *LiveMeetingHost::meetingPage() const
{
    return m_controller->roomPage();
}

bool LiveMeetingHost::minimized() const
{
    return m_controller->minimized();
}

QWidget *LiveMeetingHost::createMinimizedPill()
{
    return new MinimizedMeetingPill(m_controller);
}

void LiveMeetingHost::install(WindowContext &window)
{
    // Leaves an existing host in place. The controller is made first because the host takes its
    // address and connects to it at once.
    if (window.find<ShellMeetingHost>())
        return;
    auto &controller = window.ensure<MeetingRoomHostController>(
        [] { return std::make_unique<MeetingRoomHostController>(); });
    window.set<ShellMeetingHost>(std::make_unique<LiveMeetingHost>(&controller));
}
