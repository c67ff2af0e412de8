#pragma once

// The gift sheet and the audience panel of a room, for either room page
// (LiveRoomInteraction), in the rooms' sheet frame: a dialog of the window's
// width x 0.82 (320..560), at most `maxHeight` high, with its title, header
// actions and an icon close, over a barrier dimming the window.

#include <QList>
#include <QString>

class LiveAudiencePanel;
class LiveGiftSheet;
class LiveRoomInteraction;
class ProfileChromeDialogFrame;
class QWidget;

// The sheet frame around `body`, opened over `page`'s window.
ProfileChromeDialogFrame *openVoiceRoomSheetFrame(QWidget *page, const QString &title, QWidget *body, int maxHeight,
                                                  QList<QWidget *> headerActions = {});

// Opens the gift sheet and starts loading the catalogue (`load` false: the
// caller shows one, as screenshots do).
LiveGiftSheet *showLiveRoomGiftSheet(QWidget *page, LiveRoomInteraction *room, bool load = true);
LiveAudiencePanel *showLiveRoomAudiencePanel(QWidget *page, LiveRoomInteraction *room);
