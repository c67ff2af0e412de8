/*
 * Opens the dialog in which a host mutes, unmutes or removes one seat's user. The body is a column
 * of two tap rows that paint their own icon and text, and the shared dialog frame carries it under
 * the user's name. Both rows go through one click wrapper, which closes the frame first and then
 * runs the caller's action. The seat is read only while the dialog is built, so a later change of
 * its mute state doesn't alter an open dialog.
 */
#include "app/live/voice_room/voice_room_seat_dialog.h"

#include "app/core/l10n/app_strings.h"
#include "app/live/voice_room/voice_room_controls.h"
#include "app/live/voice_room/voice_room_style.h"
#include "app/ui/app_icons.h"
#include "app/ui/kit_looks.h"
#include "app/ui/page_tones.h"
#include "app/ui/profile_chrome_dialog_frame.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// One entry: an icon and its text in `color`, the row lit under the pointer
// (the list row's hover, rounded, fading as the room's buttons do).
AppTapArea *seatDialogEntry(const QString &icon, const QString &key, ColorRef color, QWidget *parent)
{
    AppTapArea::Style style = KitLooks::rounded(KitLooks::kListRow, LiveStyle::VoiceRoom::kSeatEntryRadius);
    style.fadeMs = kRoomHoverFadeMs;
    auto *entry = new AppTapArea(style, parent);
    entry->setText(AppStrings::s(key));
    entry->setFixedHeight(LiveStyle::VoiceRoom::kSeatEntryHeight);
    entry->setFocusPolicy(Qt::NoFocus);
    // The row keeps the key rather than the text, so the string is looked up again each time the
    // look is followed.
    ThemeLook::follow(entry, [entry, key]() { entry->setText(AppStrings::s(key)); });
    // The colour is resolved inside the painter, at each paint, so the icon and text take the
    // theme's current value instead of the one at creation.
    entry->setContent([entry, icon, color](QPainter &p) {
        const QColor fg = ThemeLook::color(color);
        const qreal side = LiveStyle::VoiceRoom::kSeatEntryIcon;
        const qreal inset = LiveStyle::VoiceRoom::kSeatEntryInset;
        AppIcons::paintNamed(p, QRectF(inset, (entry->height() - side) / 2.0, side, side), icon, fg);
        p.setFont(LiveStyle::VoiceRoom::kSeatEntryText.font());
        p.setPen(fg);
        const qreal left = inset + side + LiveStyle::VoiceRoom::kSeatEntryIconGap;
        p.drawText(QRectF(left, 0, entry->width() - left - 12, entry->height()), Qt::AlignVCenter | Qt::AlignLeft,
                   entry->text());
    });
    return entry;
}

} // namespace

ProfileChromeDialogFrame *openSeatManageDialog(QWidget *page, const VoiceRoomSeat &seat, std::function<void()> onMute,
                                               std::function<void()> onKick)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(LiveStyle::VoiceRoom::kSeatDialogPadding);
    column->setSpacing(LiveStyle::VoiceRoom::kSeatDialogSpacing);
    auto *mute = seatDialogEntry(seat.isMuted ? QStringLiteral("mic") : QStringLiteral("mic_off"),
                                seat.isMuted ? QStringLiteral("live.unmute") : QStringLiteral("live.mute"),
                                &AppTheme::textPrimary, body);
    mute->setObjectName(QStringLiteral("seat-manage-mute"));
    auto *kick = seatDialogEntry(QStringLiteral("logout"), QStringLiteral("live.kick"), &RoomSheetTone::danger, body);
    kick->setObjectName(QStringLiteral("seat-manage-kick"));
    column->addWidget(mute);
    column->addWidget(kick);
    // An absent nickname and an empty one both fall back to the user id. The dereference is
    // reached only when the nickname holds text.
    const QString name = seat.nickname.value_or(QString()).isEmpty() ? seat.userId : *seat.nickname;
    ProfileChromeDialogFrame *frame = ProfileChromeDialogFrame::open(page, name, body, LiveStyle::VoiceRoom::kSeatDialogWidth);
    frame->setObjectName(QStringLiteral("seat-manage-dialog"));
    QPointer<ProfileChromeDialogFrame> guard(frame);
    // A frame that is gone or already closed ends the click here, so a second click during closing
    // can't run the action again. An empty action just closes the dialog.
    const auto entry = [guard](std::function<void()> action) {
        return [guard, action = std::move(action)]() {
            if (!guard || guard->isClosed())
                return;
            guard->closeDialog();
            if (action)
                action();
        };
    };
    // With the frame as context, the connections end when it is destroyed.
    QObject::connect(mute, &QAbstractButton::clicked, frame, entry(std::move(onMute)));
    QObject::connect(kick, &QAbstractButton::clicked, frame, entry(std::move(onKick)));
    return frame;
}
