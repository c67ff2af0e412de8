#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>

#include <functional>

class QScreen;
class QWidget;
class WindowContext;

// The host side of "quorvex/sub_window_chrome", present on every secondary
// window's engine: the phone-like frame, the title, and closing with every
// web view of the window silenced first.
//
//   "setPhoneFrame" {width=390, height=844, minWidth=320, minHeight=480} -> null
//   "setTitle"      {title=""}                                           -> null
//   "close"                                                              -> null, then the window closes
//   any other method                                                     -> not implemented
// Every call to a window that is gone (or closing) answers the error
// "no_window" / "window not attached".
namespace SubWindowChrome {

inline QString channelName() { return QStringLiteral("quorvex/sub_window_chrome"); }

struct PhoneFrame {
    QSize size;        // content size
    QSize minimumSize;
    friend bool operator==(const PhoneFrame &, const PhoneFrame &) = default;
};

// The frame for a request of w x h with minimum minW x minH on a screen whose
// usable area is `visible` (empty: no screen). The size keeps within 92 % of
// the usable area; the minimum keeps within the whole usable area.
PhoneFrame phoneFrame(double w, double h, double minW, double minH, const QRect &visible);

// Where a window whose outer frame is `frame` goes on a screen whose usable
// area is `visible`: centred, and moved back inside it where it would stand
// out past an edge (the top left corner wins when it is larger).
QPoint placeOnScreen(const QSize &frame, const QRect &visible);

// Reads a size argument: only a number counts; anything else gives `fallback`.
double sizeArgument(const QVariant &arguments, const QString &key, double fallback);

// Installs the channel on `window`'s engine and silences its web views when it
// closes. The frame goes on the screen `anchorScreen` names (the main window's;
// unset or null: the window's own screen).
void install(WindowContext &window, std::function<QScreen *()> anchorScreen = {});

// Stops loading and sound in every web view under `root` (depth first) and
// leaves each on a blank page.
void silenceWebViews(QWidget *root);

} // namespace SubWindowChrome
