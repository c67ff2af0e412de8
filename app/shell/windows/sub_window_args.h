#pragma once

// The argument list of a secondary window: {"multi_window", window id, JSON
// text of an object with "route" and the route's members}, and what follows
// from it: the window's title and frame.

#include "app/core/json/json.h"

#include <QString>
#include <QStringList>

namespace SubWindowArgs {

// True when the list is not empty and starts with "multi_window".
bool isSubWindowArgs(const QStringList &args);
// The JSON object of the third argument; an empty object when there is none,
// it is not an object, or it does not decode (logged).
Json parse(const QStringList &args);
// The route member as text, "" when absent.
QString route(const Json &args);

// The window's title for its route.
QString titleFor(const Json &args);

struct Frame
{
    double width = 390;
    double height = 844;
    double minWidth = 320;
    double minHeight = 480;
    friend bool operator==(const Frame &, const Frame &) = default;
};
// The frame for the route: the phone frame above for all but "call"; a call
// window takes the video call's sizes ("voipType" "1", compared as text) or
// the voice call's (ShellStyle::Windows). The minimum height is always 480.
Frame frameFor(const Json &args);

// The argument objects the main window writes.
Json momentsArgs();
Json dappArgs(const Json &dappRecord, bool untrustedWeb);

} // namespace SubWindowArgs
