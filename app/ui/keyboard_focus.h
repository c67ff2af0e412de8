#pragma once

// Whether a widget's new focus should show as keyboard focus (a ring or the
// hover look). A click's focus never does. Focus that moves for any other
// reason (Tab, a shortcut, a sheet focusing its field, the focused widget
// hiding, the window coming back to the front) shows only while the person is
// using the keyboard: their last press was a key, not a mouse button. Qt
// reports a move caused by a hidden widget as Tab, so the reason alone cannot
// tell.
//
// Main thread.

#include <QPen>

class QAbstractButton;
class QFocusEvent;
class QWidget;

namespace KeyboardFocus {

// Starts following the person's last input (idempotent; the kit's focusable
// controls call it when they are made).
void watchInput();
// True when the focus of `event` should show as keyboard focus.
bool shows(const QFocusEvent *event);
// True when the person's last press was a key.
bool lastInputWasKey();
// Moves the focus to the next (or previous) control inside `root` that Tab
// reaches, round from the last to the first: a sheet keeps Tab among its own
// controls instead of passing it to the page under its barrier. False when
// `root` holds no such control.
bool moveWithin(QWidget *root, bool next);
// Gives the focus back to `widget` as a sheet or dialog closes. It shows as
// keyboard focus only when `fromKeyboard` (the sheet was opened from the
// keyboard): Escape closing a sheet that a click opened leaves no ring.
void giveBack(QWidget *widget, bool fromKeyboard);
// The pen of the kit's focus ring: 2 px of the accent (the shape is the
// control's: round its track, inside its box).
QPen ringPen();
// Enter and Return click `button` while it has the focus, as Space does.
void clickOnEnter(QAbstractButton *button);

} // namespace KeyboardFocus
