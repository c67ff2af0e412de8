#include "app/live/voice_room/voice_room_seat_dialog.h"

#include "app/core/l10n/app_strings.h"
#include "app/live/voice_room/voice_room_controls.h"
#include "app/live/voice_room/voice_room_style.h"
#include "app/ui/app_icons.h"
#include "app/ui/page_tones.h"
#include "app/ui/profile_chrome_dialog_frame.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// One entry: an icon and its text, the row lit under the pointer.
class SeatDialogEntry : public AppTapArea
{
public:
    SeatDialogEntry(QString icon, const QString &key, ColorRef color, QWidget *parent)
        : AppTapArea(parent), m_icon(std::move(icon)), m_color(std::move(color))
    {
        Style style;
        style.hoverFill = &AppTheme::listRowHover;
        style.radius = LiveStyle::VoiceRoom::kSeatEntryRadius;
        style.fadeMs = kRoomHoverFadeMs;
        setTapStyle(std::move(style));
        setText(AppStrings::s(key));
        setFixedHeight(LiveStyle::VoiceRoom::kSeatEntryHeight);
        setFocusPolicy(Qt::NoFocus);
        ThemeLook::follow(this, [this, key]() { setText(AppStrings::s(key)); });
    }

protected:
    void paintContent(QPainter &p) override
    {
        const QColor fg = ThemeLook::color(m_color);
        const qreal icon = LiveStyle::VoiceRoom::kSeatEntryIcon;
        const qreal inset = LiveStyle::VoiceRoom::kSeatEntryInset;
        AppIcons::paintNamed(p, QRectF(inset, (height() - icon) / 2.0, icon, icon), m_icon, fg);
        p.setFont(LiveStyle::VoiceRoom::kSeatEntryText.font());
        p.setPen(fg);
        const qreal left = inset + icon + LiveStyle::VoiceRoom::kSeatEntryIconGap;
        p.drawText(QRectF(left, 0, width() - left - 12, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    QString m_icon;
    ColorRef m_color;
};

} // namespace

ProfileChromeDialogFrame *openSeatManageDialog(QWidget *page, const VoiceRoomSeat &seat, std::function<void()> onMute,
                                               std::function<void()> onKick)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(LiveStyle::VoiceRoom::kSeatDialogPadding);
    column->setSpacing(LiveStyle::VoiceRoom::kSeatDialogSpacing);
    auto *mute = new SeatDialogEntry(seat.isMuted ? QStringLiteral("mic") : QStringLiteral("mic_off"),
                                     seat.isMuted ? QStringLiteral("live.unmute") : QStringLiteral("live.mute"),
                                     &AppTheme::textPrimary, body);
    mute->setObjectName(QStringLiteral("seat-manage-mute"));
    auto *kick = new SeatDialogEntry(QStringLiteral("logout"), QStringLiteral("live.kick"), &RoomSheetTone::danger, body);
    kick->setObjectName(QStringLiteral("seat-manage-kick"));
    column->addWidget(mute);
    column->addWidget(kick);
    const QString name = seat.nickname.value_or(QString()).isEmpty() ? seat.userId : *seat.nickname;
    ProfileChromeDialogFrame *frame = ProfileChromeDialogFrame::open(page, name, body, LiveStyle::VoiceRoom::kSeatDialogWidth);
    frame->setObjectName(QStringLiteral("seat-manage-dialog"));
    QPointer<ProfileChromeDialogFrame> guard(frame);
    const auto entry = [guard](std::function<void()> action) {
        return [guard, action = std::move(action)]() {
            if (!guard || guard->isClosed())
                return;
            guard->closeDialog();
            if (action)
                action();
        };
    };
    QObject::connect(mute, &QAbstractButton::clicked, frame, entry(std::move(onMute)));
    QObject::connect(kick, &QAbstractButton::clicked, frame, entry(std::move(onKick)));
    return frame;
}
