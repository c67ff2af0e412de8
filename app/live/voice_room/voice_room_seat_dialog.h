#pragma once

// The host's management dialog of a speaker's seat: a 360 px dialog titled
// with the speaker's name (the user id without one) and two entries, mute or
// unmute by the seat's state, and removal in red. Either entry closes the
// dialog, then runs its action (removal asks for a confirmation itself).
//
// Main thread.

#include "app/live/meeting/meeting_records.h"

#include <functional>

class ProfileChromeDialogFrame;
class QWidget;

ProfileChromeDialogFrame *openSeatManageDialog(QWidget *page, const VoiceRoomSeat &seat, std::function<void()> onMute,
                                               std::function<void()> onKick);
