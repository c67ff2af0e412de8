/*
 * Bridges the meeting controller to the home shell: page and minimized queries go straight to it,
 * and its changed signal is passed on as the host's own. install puts both objects into the window
 * context, and livePane relies on that, calling it before looking the controller up for the new
 * pane.
 */
#include "app/shell/home/live_meeting_host.h"

#include "app/im/session/session_services.h"
#include "app/live/lobby/live_pane.h"
#include "app/live/common/meeting_room_host.h"
#include "app/media/media_url_helper.h"
#include "platform/window_context.h"
#ifdef QV_HAVE_WEB_RTC_ROOM
#include "app/rtc/webrtc/web_rtc_room.h"
#include "app/im/session/roster_service.h"
#endif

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
    // A second call stops here, so a host already in use is not replaced. The host keeps only a
    // plain pointer to the controller, which therefore has to outlive it.
    if (window.find<ShellMeetingHost>())
        return;
    auto &controller = window.ensure<MeetingRoomHostController>(
        [] { return std::make_unique<MeetingRoomHostController>(); });
    window.set<ShellMeetingHost>(std::make_unique<LiveMeetingHost>(&controller));
}

QWidget *LiveMeetingHost::livePane(WindowContext *window)
{
    if (!window)
        return nullptr;
    SessionServices &session = SessionServices::forWindow(*window);
    if (!session.user())
        return nullptr;
    install(*window);
    LivePaneUser user;
    user.id = session.user()->userUid;
    user.nickname = session.user()->nickname;
    QPointer<SessionServices> guard(&session);
    // Runs at each request, so the pane gets the roster as it is then, or an empty list once the
    // session is gone. The id and nickname above are copied just once.
    user.friends = [guard]() {
        QList<MeetingInvitee> out;
        if (!guard)
            return out;
        for (const FriendEntity &f : guard->roster().friends())
            out.append({f.userUid, f.displayName(), MediaUrlHelper::avatarUrl(f.userUid)});
        return out;
    };
    user.avatarUrl = [](const QString &uid) { return MediaUrlHelper::avatarUrl(uid); };
    // Rooms whose service hands out no LiveKit credentials work without media.
    RtcRoomFactory rooms;
#ifdef QV_HAVE_WEB_RTC_ROOM
    rooms = WebRtcRoom::factory();
#endif
    return new LivePane(user, window->find<MeetingRoomHostController>(), std::move(rooms));
}
