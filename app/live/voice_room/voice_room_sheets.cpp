/*
 * Puts the gift and audience contents of a room into one common sheet frame. The frame function
 * picks the width, binds Escape and places the header actions; the two show functions build their
 * content, open it in that frame and give it a way to close the sheet. The content closes through
 * a guarded pointer, because a close request may come after the frame is gone.
 */
#include "app/live/voice_room/voice_room_sheets.h"

#include "app/core/l10n/app_strings.h"
#include "app/live/voice_room/live_audience_panel.h"
#include "app/live/gifts/live_gift_sheet.h"
#include "app/live/room/live_room_interaction.h"
#include "app/live/voice_room/voice_room_style.h"
#include "app/ui/page_tones.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/profile_chrome_widgets.h"

#include <QBoxLayout>
#include <QPointer>
#include <QShortcut>

ProfileChromeDialogFrame *openVoiceRoomSheetFrame(QWidget *page, const QString &title, QWidget *body, int maxHeight,
                                                  QList<QWidget *> headerActions)
{
    // The share is cut to whole pixels, then bounded: a 600 px window gives 492, a 300 px one 246
    // and so 320, a 1000 px one 820 and so 560.
    const int width = std::clamp(int(page->window()->width() * LiveStyle::VoiceRoom::kSheetWidthShare), LiveStyle::VoiceRoom::kSheetMinWidth,
                                 LiveStyle::VoiceRoom::kSheetMaxWidth);
    ProfileChromeDialogFrame *frame =
        ProfileChromeDialogFrame::open(page, title, body, width, maxHeight, {}, RoomSheetTone::barrier());
    // Escape closes the sheet, wherever the focus is in the window.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), frame);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, frame, &ProfileChromeDialogFrame::closeDialog);
    // A closing sheet lets go of the key at once (the next sheet may already be open).
    QObject::connect(frame, &ProfileChromeDialogFrame::closed, escape, [escape]() { escape->setEnabled(false); });
    // The header actions sit between the title and the close button.
    if (auto *row = qobject_cast<QBoxLayout *>(frame->titleBar()->layout())) {
        for (QWidget *action : headerActions) {
            // Inserting before the last item keeps the list's order: title and close with actions
            // A and B become title, A, B, close.
            row->insertWidget(row->count() - 1, action);
            // Qt hides a widget that moves to another parent, so it is shown explicitly.
            action->show();
        }
    }
    return frame;
}

LiveGiftSheet *showLiveRoomGiftSheet(QWidget *page, LiveRoomInteraction *room, bool load)
{
    auto *sheet = new LiveGiftSheet(room, page);
    ProfileChromeDialogFrame *frame = openVoiceRoomSheetFrame(page, AppStrings::s(QStringLiteral("live.giftTitle")),
                                                              sheet, LiveStyle::VoiceRoom::kGiftSheetMaxHeight, {sheet->refreshButton()});
    frame->setObjectName(QStringLiteral("gift-sheet"));
    QPointer<ProfileChromeDialogFrame> guard(frame);
    sheet->close = [guard]() {
        if (guard)
            guard->closeDialog();
    };
    if (load)
        sheet->loadCatalog();
    return sheet;
}

LiveAudiencePanel *showLiveRoomAudiencePanel(QWidget *page, LiveRoomInteraction *room)
{
    const auto &snap = room->snapshot();
    LiveAudiencePanel::Invite invite;
    // Where the room offers no invites, the callback stays empty and goes to the panel like that.
    if (room->offersSeatInvites()) {
        // The callback holds the room as a raw pointer. The guard watches the object behind it, so
        // an invite after the room's end does nothing.
        QPointer<QObject> alive(room->roomObject());
        invite = [room, alive](const ListenerInfo &listener) {
            if (alive)
                room->inviteToSeat(listener);
        };
    }
    // Before the first snapshot the panel opens with empty lists. The lists are those of this
    // moment; nothing here refreshes them later.
    auto *panel = new LiveAudiencePanel(room->userId(), snap ? snap->giftReceivedRankings : QList<GiftRanking>{},
                                        snap ? snap->giftSentRankings : QList<GiftRanking>{},
                                        snap ? snap->listeners : QList<ListenerInfo>{}, std::move(invite));
    ProfileChromeDialogFrame *frame =
        openVoiceRoomSheetFrame(page, AppStrings::s(QStringLiteral("live.audienceTitle")), panel, LiveStyle::VoiceRoom::kAudienceSheetMaxHeight);
    frame->setObjectName(QStringLiteral("audience-panel"));
    QPointer<ProfileChromeDialogFrame> guard(frame);
    panel->close = [guard]() {
        if (guard)
            guard->closeDialog();
    };
    return panel;
}
