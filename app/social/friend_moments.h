#pragma once

// The moments of one user (a friend's or one's own) for the other pages of the
// program: the friend and own profile panels open them from here. Both use
// the moments controller of the window they are in.
//
// Main thread.

class QString;
class QWidget;
class WindowContext;

// Shows the user's posts in a 640 x 720 dialog over the window of `context`.
// False (and nothing shown) when `context` is in no window, or its window has
// no session yet.
bool showFriendMomentsDialog(QWidget *context, const QString &name, const QString &uid);

// The panel alone, for a page that embeds it (the caller owns it); null when
// `window` has no session yet.
QWidget *createFriendMomentsPanel(WindowContext &window, const QString &uid, const QString &name,
                                  QWidget *parent = nullptr);
