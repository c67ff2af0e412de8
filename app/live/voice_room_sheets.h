#pragma once

// The gift sheet and the audience panel of a room, as dialogs over the room
// page, for either room page (LiveRoomInteraction). The gift sheet sends one
// gift per tap, with a guard against a second tap while a send is running,
// to the host unless the room lets the sender choose another seat.

class LiveRoomInteraction;
class QWidget;

void showLiveRoomGiftSheet(QWidget *page, LiveRoomInteraction *room);
void showLiveRoomAudiencePanel(QWidget *page, LiveRoomInteraction *room);
