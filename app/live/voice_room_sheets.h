#pragma once

// The gift sheet and the audience panel of a room, as dialogs over the room
// page. The gift sheet sends one gift per tap, with a guard against a second
// tap while a send is running, to the host unless another seat is chosen.

class QWidget;
class VoiceRoomModel;

void showLiveRoomGiftSheet(QWidget *page, VoiceRoomModel *model);
void showLiveRoomAudiencePanel(QWidget *page, VoiceRoomModel *model);
