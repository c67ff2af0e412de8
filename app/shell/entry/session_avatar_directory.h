#pragma once

// The window's avatar file names, from its session: the signed-in user's and
// the friends' as the roster last read them. A picture's URL carries the file
// name, so a friend's new avatar is fetched (and a letter shown until then
// replaced) as soon as the roster brings it, in the chat list, the chat
// header and every other avatar. Without a session it knows nobody.
//
// Main thread.

#include "app/ui/user_avatar.h"

#include <QPointer>

class WindowContext;

class SessionAvatarDirectory : public AvatarDirectory
{
public:
    explicit SessionAvatarDirectory(WindowContext &window);

    QString signedInUid() const override;
    std::optional<QString> avatarFileName(const QString &uid) const override;

private:
    QPointer<WindowContext> m_window;
};
