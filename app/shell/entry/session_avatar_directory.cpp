/*
 * Answers avatar lookups from the window's current session, asking for it anew on each call, so a
 * session that appears or goes later is noticed without any signal.
 */
#include "app/shell/entry/session_avatar_directory.h"

#include "app/im/session/roster_service.h"
#include "app/im/session/session_services.h"
#include "platform/window_context.h"

namespace {

// The window's session when it has one; never made here.
const SessionServices *sessionOf(const QPointer<WindowContext> &window)
{
    return window ? window->find<SessionServices>() : nullptr;
}

} // namespace

SessionAvatarDirectory::SessionAvatarDirectory(WindowContext &window) : m_window(&window) {}

QString SessionAvatarDirectory::signedInUid() const
{
    const SessionServices *session = sessionOf(m_window);
    return session && session->user() ? session->user()->userUid : QString();
}

std::optional<QString> SessionAvatarDirectory::avatarFileName(const QString &uid) const
{
    const SessionServices *session = sessionOf(m_window);
    if (!session || uid.isEmpty())
        return std::nullopt;
    // The signed-in user comes first, from the session's own record; the friends list is searched
    // only for other uids.
    if (session->user() && session->user()->userUid == uid)
        return session->user()->userAvatarFileName;
    for (const FriendEntity &f : session->roster().friends())
        if (f.userUid == uid)
            return f.userAvatarFileName;
    // Neither the user nor a friend: the uid is unknown here, which differs from a known user's
    // stored value.
    return std::nullopt;
}
