#pragma once

// The group screens of a window, as the shell opens them: the group's
// information panel as a dialog (from a group chat) and its shared materials,
// over the window's session.
//
// Main thread.

#include "app/social/groups/group_share_opener.h"

#include <QString>

#include <functional>
#include <optional>

class GroupPort;
class QWidget;
class WindowContext;

namespace GroupScreens {

// The window's session as the group screens see it (made once).
GroupPort &sessionOf(WindowContext &window);

// How the window opens shared materials: pictures in the chat's image viewer,
// videos in the player, DApp cards in their windows, files on the desktop.
GroupShareOpener openerFor(WindowContext &window);

// The information panel of `gid` for the contacts page's right-hand pane,
// with its "Message" action (`onSendMessage`).
QWidget *contactsPanel(WindowContext &window, const QString &gid, const QString &groupName,
                       std::function<void()> onSendMessage, std::function<void(QString)> onLocateMessage,
                       QWidget *parent = nullptr);

// The information panel of `gid` as a dialog over `context`; `onLocateMessage`
// shows one of the group's messages in its chat; its shared materials open
// their items with `opener`.
void openGroupInfo(QWidget *context, WindowContext &window, const QString &gid, const QString &title,
                   std::function<void(QString)> onLocateMessage, GroupShareOpener opener);

// The shared materials of a group over `context`.
void openGroupShare(QWidget *context, WindowContext &window, const QString &gid, const QString &title, bool isOwner,
                    std::optional<QString> notice, std::function<void(QString)> onLocateMessage,
                    GroupShareOpener opener);

} // namespace GroupScreens
