/*
 * Draws the small controls of the voice room from the RoomTone palette and the sizes in
 * LiveStyle::VoiceRoom. Setters store the new state and ask for a repaint, and the paint code
 * reads that state afresh each time. The send button and the banner each hold a spinner as a child
 * widget placed exactly where their icon would be; one flag shows the spinner and stops the icon
 * from being painted. The host badge measures itself through one helper, shared by its size hint
 * and its static paint().
 */
#include "app/live/voice_room/voice_room_controls.h"

#include "app/core/l10n/app_strings.h"
#include "app/live/voice_room/voice_room_layout.h"
#include "app/live/voice_room/voice_room_style.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_spinner.h"
#include "app/ui/theme_look.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>

QColor roomColor(QRgb rgba, qreal alpha)
{
    // fromRgba() keeps the alpha stored in the value, which the plain QColor(QRgb) constructor
    // would drop. A negative `alpha` leaves it alone, while 0 is a real value and makes the colour
    // fully transparent.
    QColor color = QColor::fromRgba(rgba);
    if (alpha >= 0)
        color.setAlphaF(alpha);
    return color;
}

QColor roomLaidOver(const QColor &base, const QColor &top)
{
    // Mixes each channel by the top colour's alpha: a base of 0.2 under a top of 1.0 at alpha 0.25
    // gives 0.2 * 0.75 + 1.0 * 0.25 = 0.4. The result takes the larger of the two alphas, so an
    // opaque base stays opaque.
    const qreal a = top.alphaF();
    return QColor::fromRgbF(base.redF() * (1 - a) + top.redF() * a, base.greenF() * (1 - a) + top.greenF() * a,
                            base.blueF() * (1 - a) + top.blueF() * a, std::max<qreal>(base.alphaF(), a));
}

// --- header ghost button ---------------------------------------------------------------------

AppTapArea *roomHeaderGhostButton(const QString &icon, const QString &tooltipKey, int size, int iconSize, QWidget *parent)
{
    AppTapArea::Style style;
    style.hoverFill = &RoomTone::surface;
    style.hoverBorder = &RoomTone::hairline;
    style.radius = -1;
    style.fadeMs = kRoomHoverFadeMs;
    auto *button = new AppTapArea(std::move(style), parent);
    button->setFixedSize(size, size);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(AppStrings::s(tooltipKey));
    // The button holds a copy of the tooltip's text, so it has to be looked up again by its key.
    ThemeLook::follow(button, [button, tooltipKey]() { button->setToolTip(AppStrings::s(tooltipKey)); });
    // Runs at each paint, so the icon takes the muted colour once the button is repainted
    // disabled. The default sizes of 32 and 18 leave 7 px on every side of the icon.
    button->setContent([button, icon, iconSize](QPainter &p) {
        const QColor fg = roomColor(button->isEnabled() ? RoomTone::text() : RoomTone::muted());
        AppIcons::paintNamed(p,
                             QRectF((button->width() - iconSize) / 2.0, (button->height() - iconSize) / 2.0, iconSize, iconSize),
                             icon, fg);
    });
    return button;
}

// --- chat send button -------------------------------------------------------------------------

RoomChatSendButton::RoomChatSendButton(QWidget *parent)
    : AppTapArea(parent), m_spinner(new AppSpinner(LiveStyle::VoiceRoom::kChatSendIcon, LiveStyle::VoiceRoom::kSendRingStroke, &RoomTone::text, this))
{
    AppTapArea::Style style;
    style.fill = &RoomTone::surface;
    // Given as a function so that the mix is computed from the palette when the colour is asked
    // for. The tint is laid over the surface to make one fill, because the hover fill is a single
    // colour.
    style.hoverFill = [] {
        return roomLaidOver(roomColor(RoomTone::surface()), roomColor(RoomTone::onStage(), LiveStyle::VoiceRoom::kSurfaceHoverTint)).rgba();
    };
    style.disabledFill = [] { return roomColor(RoomTone::surface(), LiveStyle::VoiceRoom::kSendDisabledAlpha).rgba(); };
    style.border = &RoomTone::hairline;
    style.radius = -1;
    style.fadeMs = kRoomHoverFadeMs;
    setTapStyle(std::move(style));
    setObjectName(QStringLiteral("voice-room-chat-send"));
    setFixedSize(LiveStyle::VoiceRoom::kChatSend, LiveStyle::VoiceRoom::kChatSend);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(AppStrings::s(QStringLiteral("common.send")));
    // Puts the spinner on the same centred square that paintContent() uses for the icon, so the
    // two swap without a jump.
    const int inset = (LiveStyle::VoiceRoom::kChatSend - LiveStyle::VoiceRoom::kChatSendIcon) / 2;
    m_spinner->move(inset, inset);
    m_spinner->hide();
    ThemeLook::follow(this, [this]() { setToolTip(AppStrings::s(QStringLiteral("common.send"))); });
}

void RoomChatSendButton::setSending(bool sending)
{
    // Repeated calls with the same value cost no repaint. This switches only the drawing: the
    // button is not disabled here, so holding back a second send is up to the caller.
    if (sending == m_sending)
        return;
    m_sending = sending;
    m_spinner->setVisible(sending);
    update();
}

void RoomChatSendButton::paintContent(QPainter &p)
{
    const QColor fg = roomColor(isEnabled() ? RoomTone::text() : RoomTone::muted());
    if (!m_sending) // the spinner turns in its place while sending
    {
        const qreal icon = LiveStyle::VoiceRoom::kChatSendIcon;
        AppIcons::paintNamed(p, QRectF((width() - icon) / 2, (height() - icon) / 2, icon, icon), QStringLiteral("send"), fg);
    }
}

// --- host badge ---------------------------------------------------------------------------------

namespace {

// The size depends on the translated text and its font, so it is measured at every call and not
// stored. Text of 24 x 14 with a padding of 12 x 4 would give 36 x 18.
QSizeF voiceRoomControlsBadgeSize(bool compact)
{
    const QFontMetricsF m((compact ? LiveStyle::VoiceRoom::kHostBadgeCompact : LiveStyle::VoiceRoom::kHostBadge).font());
    const QString text = AppStrings::s(QStringLiteral("live.hostBadge"));
    return QSizeF(m.horizontalAdvance(text), m.height())
           + (compact ? LiveStyle::VoiceRoom::kHostBadgeCompactPadding : LiveStyle::VoiceRoom::kHostBadgePadding);
}

} // namespace

RoomHostBadge::RoomHostBadge(bool compact, QWidget *parent) : QWidget(parent), m_compact(compact)
{
    setObjectName(QStringLiteral("voice-room-host-badge"));
    // Another font or text changes the size as well as the look, so the layout is told before the
    // repaint.
    ThemeLook::follow(this, [this]() {
        updateGeometry();
        update();
    });
}

QString RoomHostBadge::text() const
{
    return AppStrings::s(QStringLiteral("live.hostBadge"));
}

QSize RoomHostBadge::sizeHint() const
{
    // toSize() rounds to the nearest integer, which can lose a fraction: 30.4 becomes 30. The
    // extra pixel makes it 31, so the badge isn't cut off.
    return voiceRoomControlsBadgeSize(m_compact).toSize() + QSize(1, 1);
}

// Works on any painter, so it saves and restores the state; otherwise a caller would go on drawing
// with the badge's font and pen. The size comes from the text alone, not from a widget.
void RoomHostBadge::paint(QPainter &painter, QPointF topLeft, bool compact)
{
    const QRectF box(topLeft, voiceRoomControlsBadgeSize(compact));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const qreal radius = compact ? LiveStyle::VoiceRoom::kHostBadgeCompactRadius : box.height() / 2;
    path.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(path, roomColor(RoomTone::gold(), LiveStyle::VoiceRoom::kHostBadgeFillAlpha));
    painter.setPen(QPen(roomColor(RoomTone::gold(), LiveStyle::VoiceRoom::kHostBadgeEdgeAlpha), 1));
    painter.drawPath(path);
    const TextLook &look = compact ? LiveStyle::VoiceRoom::kHostBadgeCompact : LiveStyle::VoiceRoom::kHostBadge;
    painter.setFont(look.font());
    painter.setPen(look.ink());
    painter.drawText(box, Qt::AlignCenter, AppStrings::s(QStringLiteral("live.hostBadge")));
    painter.restore();
}

void RoomHostBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QSizeF size = voiceRoomControlsBadgeSize(m_compact);
    // Stays at the left edge and is centred vertically, for a widget taller than the badge:
    // heights of 22 and 18 put it at y = 2.
    paint(p, QPointF(0, (height() - size.height()) / 2), m_compact);
}

// --- indeterminate bar -----------------------------------------------------------------------------

RoomIndeterminateBar::RoomIndeterminateBar(QWidget *parent) : QWidget(parent), m_ctrl(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("voice-room-entering-bar"));
    setFixedSize(LiveStyle::VoiceRoom::kEnteringBar);
    m_ctrl->setDuration(1400);
    // The end values must be doubles: between the integers 0 and 1 the animation would deliver
    // integers and the bar would jump. The loop count of -1 repeats until stop().
    m_ctrl->setStartValue(0.0);
    m_ctrl->setEndValue(1.0);
    m_ctrl->setLoopCount(-1);
    connect(m_ctrl, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_t = v.toReal();
        update();
    });
}

// Only the part of the track not covered by the bar is travelled. On a track of 132 the bar is
// 50.16 wide and 81.84 remain, so t = 0.5 gives 40.92, and t = 1 puts the bar's right end exactly
// at 132. The clamp keeps a t outside 0..1 on the track; `trackWidth` must not be negative.
qreal RoomIndeterminateBar::barLeft(qreal t, qreal trackWidth)
{
    const qreal bar = trackWidth * 0.38;
    return std::clamp(t * (trackWidth - bar), 0.0, trackWidth - bar);
}

bool RoomIndeterminateBar::running() const
{
    return m_ctrl->state() == QAbstractAnimation::Running;
}

// The animation setting is read only here, so a change takes effect the next time the bar is
// shown. Resetting m_t matters because an earlier run may have stopped halfway.
void RoomIndeterminateBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // With reduced motion the bar stands still at the left edge.
    if (ThemeLook::animationsEnabled())
        m_ctrl->start();
    else
        m_t = 0;
}

// Without this the endless animation would go on requesting repaints for a hidden bar.
void RoomIndeterminateBar::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_ctrl->stop();
}

void RoomIndeterminateBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, track.height() / 2, track.height() / 2);
    p.fillPath(trackPath, roomColor(RoomTone::surface()));
    // Must be the same share of the track as in barLeft(), or the bar would stop short of the
    // right end or run past it.
    const qreal bar = track.width() * 0.38;
    QPainterPath barPath;
    barPath.addRoundedRect(QRectF(barLeft(m_t, track.width()), 0, bar, track.height()), track.height() / 2,
                           track.height() / 2);
    p.fillPath(barPath, roomColor(RoomTone::text()));
}

// --- connection banner --------------------------------------------------------------------------

namespace {
using LiveStyle::VoiceRoom::kBannerIcon;
using LiveStyle::VoiceRoom::kBannerPadX;
using LiveStyle::VoiceRoom::kBannerPadY;
using LiveStyle::VoiceRoom::kBannerRing;
} // namespace

// Starts with no text and with colour 0, which is fully transparent, so set() has to be called
// before the banner can show anything but its empty pill.
RoomStatusBanner::RoomStatusBanner(QWidget *parent)
    : QWidget(parent), m_spinner(new AppSpinner(kBannerRing, LiveStyle::VoiceRoom::kBannerRingStroke, fixedColor(0), this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Set on the widget so that sizeHint() measures with the same font that paintEvent() draws
    // with.
    setFont(LiveStyle::VoiceRoom::kBannerText.font());
    m_spinner->hide();
}

// The spinner paints itself, so it has to be given the colour separately. updateGeometry() is
// needed because the preferred width depends on the text; it only informs a layout and doesn't
// resize the banner.
void RoomStatusBanner::set(const QString &text, QRgb color, bool loading)
{
    m_text = text;
    m_color = color;
    m_spinner->setColor(fixedColor(color));
    m_loading = loading;
    m_spinner->setVisible(loading);
    updateGeometry();
    update();
    m_spinner->update();
}

QSize RoomStatusBanner::sizeHint() const
{
    // The icon's width is reserved whether or not the banner is loading, so the text keeps its
    // place when ring and icon change over.
    const QFontMetrics fm(font());
    const int content = std::max(kBannerIcon, fm.height());
    return {kBannerPadX * 2 + kBannerIcon + LiveStyle::VoiceRoom::kBannerIconGap + fm.horizontalAdvance(m_text), content + kBannerPadY * 2};
}

void RoomStatusBanner::resizeEvent(QResizeEvent *)
{
    // Centres the ring in the icon's slot: with a padding of 12, an icon of 16 and a ring of 14 it
    // would sit at x = 13. The vertical position depends on the height, which is why this is done
    // on every resize.
    m_spinner->move(kBannerPadX + (kBannerIcon - kBannerRing) / 2, (height() - kBannerRing) / 2);
}

void RoomStatusBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath pill;
    pill.addRoundedRect(box, box.height() / 2, box.height() / 2);
    p.fillPath(pill, roomColor(RoomTone::panel()));
    p.setPen(QPen(roomColor(RoomTone::hairline()), 1));
    p.drawPath(pill);
    const QColor fg = roomColor(m_color);
    if (!m_loading)
        AppIcons::paintNamed(p, QRectF(kBannerPadX, (height() - kBannerIcon) / 2.0, kBannerIcon, kBannerIcon),
                             QStringLiteral("info_outline"), fg);
    p.setPen(fg);
    p.setFont(font());
    const int left = kBannerPadX + kBannerIcon + LiveStyle::VoiceRoom::kBannerIconGap;
    // Reaches 2 px into the right padding. At the width from sizeHint() the rectangle is the
    // text's advance plus 2, so a slightly wider last glyph still fits.
    p.drawText(QRect(left, 0, width() - left - kBannerPadX + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}
