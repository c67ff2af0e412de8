/*
 * Draws the voice room's own controls: pill and bottom-bar buttons, status chips, the seat grid
 * and the chat in its open and folded forms. The buttons share the red and surface styles built
 * here and paint only their content over them. The seat grid derives painting, hit testing and the
 * cursor from one set of tile rectangles, so what is seen is what is clicked. The chat turns the
 * whole message list into HTML and replaces it only when that text differs, keeping the reader's
 * place. Widgets report through callbacks that the owner sets, and an unset callback is skipped.
 */
#include "app/live/voice_room/voice_room_widgets.h"

#include "app/core/l10n/app_strings.h"
#include "app/live/common/live_avatar.h"
#include "app/live/room/room_gift_line.h"
#include "app/live/voice_room/voice_room_controls.h"
#include "app/live/voice_room/voice_room_layout.h"
#include "app/live/voice_room/voice_room_style.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_text_field.h"
#include "app/ui/theme_look.h"

#include <QAbstractTextDocumentLayout>
#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>

#include <algorithm>

namespace {

QColor over(QColor base, QColor top)
{
    const qreal a = top.alphaF();
    return QColor::fromRgbF(base.redF() * (1 - a) + top.redF() * a, base.greenF() * (1 - a) + top.greenF() * a,
                            base.blueF() * (1 - a) + top.blueF() * a, base.alphaF());
}

// Sets both roles because labels draw with WindowText while the text browser draws with Text; one
// helper then serves either kind.
void voiceRoomWidgetsSetTextColor(QWidget *w, QRgb color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(color));
    pal.setColor(QPalette::Text, QColor::fromRgba(color));
    w->setPalette(pal);
}

// Names and message texts must pass through here before they enter the chat's HTML, or a "<" typed
// by a user would be read as markup.
QString esc(const QString &s)
{
    return s.toHtmlEscaped();
}

// A colour for the chat's HTML (#AARRGGBB).
QString cssColor(QRgb color)
{
    return QColor::fromRgba(color).name(QColor::HexArgb);
}

} // namespace

// --- pill button -------------------------------------------------------------------

namespace {

// The room's red, and the room's red with the stage colour laid over it (hovered).
AppTapArea::Style roomRedStyle()
{
    AppTapArea::Style style;
    style.fill = &RoomTone::red;
    // The hover and disabled colours are functions, worked out when they are asked for, so they
    // follow the current room tones instead of freezing those at construction.
    style.hoverFill = [] {
        return roomLaidOver(roomColor(RoomTone::red()), roomColor(RoomTone::onStage(), LiveStyle::VoiceRoom::kRedHoverTint)).rgba();
    };
    style.disabledFill = [] { return roomColor(RoomTone::red(), LiveStyle::VoiceRoom::kRedDisabledAlpha).rgba(); };
    style.radius = -1;
    style.fadeMs = kRoomHoverFadeMs;
    return style;
}

// The room's surface with its hairline, a little lighter hovered.
AppTapArea::Style roomSurfaceStyle()
{
    AppTapArea::Style style;
    style.fill = &RoomTone::surface;
    style.hoverFill = [] {
        return roomLaidOver(roomColor(RoomTone::surface()), roomColor(RoomTone::onStage(), LiveStyle::VoiceRoom::kSurfaceHoverTint)).rgba();
    };
    style.border = &RoomTone::hairline;
    style.radius = -1;
    style.fadeMs = kRoomHoverFadeMs;
    return style;
}

// The pressed shade over a fill.
ColorRef roomPressed(ColorRef fill)
{
    // The shade is bound to the fill's reference, not to its present value, so a fill that changes
    // with the theme gets a matching pressed colour.
    return ColorRef::shaded(fill, [](QRgb base) { return over(QColor::fromRgba(base), roomColor(RoomTone::pressShade())).rgba(); });
}

} // namespace

RoomPillButton::RoomPillButton(const QString &text, const QString &icon, QWidget *parent)
    : AppTapArea(parent), m_icon(icon)
{
    setFocusPolicy(Qt::NoFocus);
    setText(text);
    restyle();
}

void RoomPillButton::setDanger(bool danger)
{
    m_danger = danger;
    restyle();
}

void RoomPillButton::setGhost(bool ghost)
{
    m_ghost = ghost;
    restyle();
}

// Builds the style anew from the two flags, so the setters can be called in either order. Danger
// wins: a button that is both danger and ghost is red.
void RoomPillButton::restyle()
{
    if (m_danger) {
        setTapStyle(roomRedStyle());
        return;
    }
    AppTapArea::Style style = roomSurfaceStyle();
    if (m_ghost) {
        // Only the hairline at rest; the surface fades in under the pointer.
        style.hoverFill = style.fill;
        style.fill = {};
    }
    setTapStyle(std::move(style));
}

void RoomPillButton::setCompact(bool compact)
{
    // The flag selects the measures in both the size hint and the painting, so the layout has to
    // be told that the size changed.
    m_compact = compact;
    updateGeometry();
}

// Adds the text's advance, the icon with its gap if there is one, and the padding on both sides. A
// 40 px text with an icon needs 40 + 22 + 32 = 94 px, or 40 + 21 + 24 = 85 px when compact.
QSize RoomPillButton::sizeHint() const
{
    const LiveStyle::VoiceRoom::PillEntry &look = m_compact ? LiveStyle::VoiceRoom::kPillCompact : LiveStyle::VoiceRoom::kPill;
    const QFont f = look.text.font();
    const int textWidth = QFontMetrics(f).horizontalAdvance(text());
    const int icon = m_icon.isEmpty() ? 0 : look.icon + look.iconGap;
    return {textWidth + icon + 2 * look.paddingX, QFontMetrics(f).height() + 2 * look.paddingY};
}

// Centres the icon and text as one group. In a button 110 px wide with a 40 px text and an icon,
// the group is 62 px, so the icon starts at 24 and the text at 46. The measures have to match
// those of the size hint, or the text is cut or off centre.
void RoomPillButton::paintContent(QPainter &p)
{
    QColor fg = roomColor(RoomTone::text());
    // Danger is tested first, so a red button keeps its light text even when disabled. A ghost
    // button is muted whether enabled or not.
    if (m_danger)
        fg = roomColor(RoomTone::onStage());
    else if (m_ghost || !isEnabled())
        fg = roomColor(RoomTone::muted());
    const LiveStyle::VoiceRoom::PillEntry &look = m_compact ? LiveStyle::VoiceRoom::kPillCompact : LiveStyle::VoiceRoom::kPill;
    const int iconSize = look.icon;
    const QFont f = look.text.font();
    const int textWidth = QFontMetrics(f).horizontalAdvance(text());
    const int total = textWidth + (m_icon.isEmpty() ? 0 : iconSize + look.iconGap);
    qreal x = (width() - total) / 2.0;
    if (!m_icon.isEmpty()) {
        AppIcons::paintNamed(p, QRectF(x, (height() - iconSize) / 2.0, iconSize, iconSize), m_icon, fg);
        x += iconSize + look.iconGap;
    }
    p.setFont(f);
    p.setPen(fg);
    // The spare pixel keeps rounding from clipping the last letter.
    p.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// --- control button ------------------------------------------------------------------

RoomControlButton::RoomControlButton(const QString &icon, const QString &label, Tone tone, QWidget *parent)
    : AppTapArea(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // The label's font is the button's own (its size and the look follow it).
    setFont(LiveStyle::VoiceRoom::kControlLabel.font());
    ThemeLook::follow(this, [this] { setFont(LiveStyle::VoiceRoom::kControlLabel.font()); });
    set(icon, label, tone);
}

// Sets up the button and also switches it later, as when the microphone is muted. Icon, label,
// tooltip and style change together, and the style starts from a default one, so nothing of the
// previous tone remains.
void RoomControlButton::set(const QString &icon, const QString &label, Tone tone)
{
    m_icon = icon;
    m_tone = tone;
    setText(label);
    setToolTip(label);
    AppTapArea::Style style;
    switch (tone) {
    case Tone::Hangup:
        style = roomRedStyle();
        break;
    case Tone::Muted:
        style.fill = [] { return roomColor(RoomTone::red(), LiveStyle::VoiceRoom::kMutedFillAlpha).rgba(); };
        style.hoverFill = [] { return roomColor(RoomTone::red(), LiveStyle::VoiceRoom::kMutedHoverAlpha).rgba(); };
        style.border = [] { return roomColor(RoomTone::red(), LiveStyle::VoiceRoom::kMutedEdgeAlpha).rgba(); };
        style.radius = -1;
        style.fadeMs = kRoomHoverFadeMs;
        break;
    case Tone::Idle:
        style = roomSurfaceStyle();
        break;
    }
    // Stands after the switch because the pressed shade is laid over the hover fill chosen there.
    style.pressedFill = roomPressed(style.hoverFill);
    setTapStyle(std::move(style));
    updateGeometry();
}

// The wider of box and label decides. For hang up, a label of 30 px needs 34 and leaves the box's
// 68, while a label of 80 px widens the button to 84.
QSize RoomControlButton::sizeHint() const
{
    const int w = m_tone == Tone::Hangup ? LiveStyle::VoiceRoom::kHangupBoxWidth : LiveStyle::VoiceRoom::kControlBox;
    const int label = QFontMetrics(font()).horizontalAdvance(text()) + LiveStyle::VoiceRoom::kControlLabelPadding;
    return {std::max(w, label), LiveStyle::VoiceRoom::kControlBox + LiveStyle::VoiceRoom::kControlLabelGap + QFontMetrics(font()).height()};
}

// The box keeps its fixed size at the top and is centred when the label is wider: in a button of
// 84 px the 68 px box starts at 8.
QRectF RoomControlButton::boxRect() const
{
    const int w = m_tone == Tone::Hangup ? LiveStyle::VoiceRoom::kHangupBoxWidth : LiveStyle::VoiceRoom::kControlBox;
    return QRectF((width() - w) / 2.0, 0, w, LiveStyle::VoiceRoom::kControlBox);
}

void RoomControlButton::paintContent(QPainter &p)
{
    // The tone goes before the enabled state, so hang up and muted icons keep their colours when
    // disabled and only an idle one turns muted. The label's colour depends on neither.
    QColor icon = roomColor(RoomTone::text());
    if (m_tone == Tone::Hangup)
        icon = roomColor(RoomTone::onStage());
    else if (m_tone == Tone::Muted)
        icon = roomColor(RoomTone::red());
    else if (!isEnabled())
        icon = roomColor(RoomTone::muted());
    const QRectF box = boxRect();
    const qreal side = LiveStyle::VoiceRoom::kControlIcon;
    AppIcons::paintNamed(p, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side), m_icon, icon);
    p.setFont(font());
    p.setPen(LiveStyle::VoiceRoom::kControlLabel.ink());
    const qreal labelTop = LiveStyle::VoiceRoom::kControlBox + LiveStyle::VoiceRoom::kControlLabelGap;
    p.drawText(QRectF(0, labelTop, width(), height() - labelTop), Qt::AlignHCenter | Qt::AlignTop, text());
}

// --- chip -----------------------------------------------------------------------------

RoomChip::RoomChip(QWidget *parent) : AppTapArea(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The callback is read at the click, so it may be set or replaced after construction.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onClick)
            onClick();
    });
}

// Assign the click callback before calling this: the cursor and the keyboard focus are chosen here
// from whether it is set, and a later assignment leaves them as they were until the next call.
void RoomChip::set(const QString &icon, const QString &text, QRgb color, bool breathing)
{
    m_icon = icon;
    setText(text);
    m_color = color;
    m_breathing = breathing;
    setCursor(onClick ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(onClick ? Qt::StrongFocus : Qt::NoFocus);
    updateGeometry();
    update();
}

// The live form has a font of its own, so measuring must choose the font as the painting does. A
// text of 50 px gives 50 + 8 + 11 + 4 + 8 + 2 = 83 px.
QSize RoomChip::sizeHint() const
{
    const QFont f = (m_breathing ? LiveStyle::VoiceRoom::kChipLiveText : LiveStyle::VoiceRoom::kChipText).font();
    return {QFontMetrics(f).horizontalAdvance(text()) + LiveStyle::VoiceRoom::kChipPadding + LiveStyle::VoiceRoom::kChipIcon + LiveStyle::VoiceRoom::kChipIconGap
                + LiveStyle::VoiceRoom::kChipPadding + LiveStyle::VoiceRoom::kChipSlack,
            QFontMetrics(f).height() + 2 * LiveStyle::VoiceRoom::kChipPaddingY};
}

void RoomChip::paintContent(QPainter &p)
{
    // Half a pixel inwards, so the 1 px outline falls on whole pixels and isn't cut at the
    // widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, box.height() / 2, box.height() / 2);
    p.fillPath(path, roomColor(RoomTone::onStage(), LiveStyle::VoiceRoom::kChipFillAlpha));
    p.setPen(QPen(roomColor(RoomTone::hairline()), 1));
    p.drawPath(path);
    const QColor fg = roomColor(m_color);
    if (m_breathing) {
        p.setPen(Qt::NoPen);
        p.setBrush(fg);
        // The dot stands in the middle of the icon's slot, at 8 + 5.5 = 13.5, so the text begins
        // at 23 with a dot or an icon alike.
        p.drawEllipse(QPointF(LiveStyle::VoiceRoom::kChipPadding + LiveStyle::VoiceRoom::kChipIcon / 2.0, height() / 2.0), LiveStyle::VoiceRoom::kChipDot,
                      LiveStyle::VoiceRoom::kChipDot);
    } else {
        AppIcons::paintNamed(p, QRectF(LiveStyle::VoiceRoom::kChipPadding, (height() - LiveStyle::VoiceRoom::kChipIcon) / 2.0, LiveStyle::VoiceRoom::kChipIcon,
                                       LiveStyle::VoiceRoom::kChipIcon),
                             m_icon, fg);
    }
    p.setFont((m_breathing ? LiveStyle::VoiceRoom::kChipLiveText : LiveStyle::VoiceRoom::kChipText).font());
    p.setPen(fg);
    p.drawText(QRectF(LiveStyle::VoiceRoom::kChipPadding + LiveStyle::VoiceRoom::kChipIcon + LiveStyle::VoiceRoom::kChipIconGap, 0, width(), height()),
               Qt::AlignVCenter | Qt::AlignLeft, text());
}

// --- seat grid ----------------------------------------------------------------------------

SeatGridView::SeatGridView(QWidget *parent)
    : QWidget(parent), m_pictures(new LiveImageStore(this)), m_longPress(new QTimer(this))
{
    setObjectName(QStringLiteral("voice-room-seats"));
    setMouseTracking(true);
    // A picture that isn't there yet is drawn as an initial. Its arrival repaints the grid, and
    // the painting then asks the store again.
    connect(m_pictures, &LiveImageStore::arrived, this, qOverload<>(&QWidget::update));
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(500);
    // Fires while the button is still held. The flag is set first so that the release that follows
    // isn't taken as a click and doesn't ask for the same seat twice.
    connect(m_longPress, &QTimer::timeout, this, [this]() {
        m_longPressed = true;
        manageAt(m_pressed);
    });
}

QString SeatGridView::avatarUrlOf(const VoiceRoomSeat &seat)
{
    return LiveAvatar::urlOf(seat.avatar.value_or(QString()), seat.userId);
}

// Replaces everything the grid shows in one step. A seat's place in the list is its tile, and an
// entry without a value is an empty seat that still takes up its tile.
void SeatGridView::setSeats(QList<std::optional<VoiceRoomSeat>> seats, QSet<QString> speaking, bool viewerIsHost,
                            const QString &viewerId)
{
    m_seats = std::move(seats);
    m_speaking = std::move(speaking);
    m_viewerIsHost = viewerIsHost;
    m_viewerId = viewerId;
    update();
}

// The width given to the layout is the grid's less both side margins, 20 + 12. Tile rectangles and
// painting both start from this number, so they scale together.
int SeatGridView::tileSize() const
{
    return VoiceRoomLayout::seatTileSize(width() - LiveStyle::VoiceRoom::kSeatGridLeft - LiveStyle::VoiceRoom::kSeatGridRight);
}

// Only a host may manage, and only an occupied seat that is neither the viewer's own nor a host's.
// Cursor, click and long press all ask here, so the pointing hand appears just where a press has
// an effect.
bool SeatGridView::manageable(const VoiceRoomSeat &seat) const
{
    return m_viewerIsHost && !seat.isFree() && seat.userId != m_viewerId && !seat.isHost();
}

// Returns one rectangle per seat, in seat order, so an index in this list is also an index in the
// seats. With 100 px tiles and 500 px between the margins, six seats make four columns and two
// rows: the block is 436 px wide and starts at 20 + 32 = 52, and seat 5 stands in column 1 of row
// 1.
QList<QRectF> SeatGridView::tileRects() const
{
    // Rows of four seats (fewer where four do not fit), as one block centred
    // across the grid; the rows keep the columns of the first one, and a
    // block lower than the grid stands in its middle instead of at the top.
    const int s = tileSize();
    const int gap = LiveStyle::VoiceRoom::kSeatGap;
    const qreal h = s * LiveStyle::VoiceRoom::kSeatAspect;
    const int inner = width() - LiveStyle::VoiceRoom::kSeatGridLeft - LiveStyle::VoiceRoom::kSeatGridRight;
    // A row of n tiles has only n - 1 gaps, hence the gap added to the width: 436 px hold four 100
    // px tiles, as 448 / 112 = 4, while 436 / 112 would give three. The lower bound of 1 keeps the
    // divisions below from dividing by zero on a very narrow grid.
    const int perRow = std::clamp((inner + gap) / (s + gap), 1, 4);
    const int count = int(m_seats.size());
    // Counts at least one column, so that without seats the block's width doesn't turn negative by
    // a gap.
    const int columns = std::min(perRow, std::max(count, 1));
    const int rows = (count + perRow - 1) / perRow;
    const qreal blockWidth = columns * s + (columns - 1) * gap;
    const qreal blockHeight = rows > 0 ? rows * h + (rows - 1) * gap : 0;
    const qreal x0 = LiveStyle::VoiceRoom::kSeatGridLeft + (inner - blockWidth) / 2;
    const qreal room = height() - kTopInset - LiveStyle::VoiceRoom::kSeatGridBottom;
    // A block taller than the space begins at the top inset instead of being centred, which would
    // push its first row above it.
    const qreal y0 = kTopInset + std::max<qreal>(0, (room - blockHeight) / 2);
    QList<QRectF> out;
    for (int i = 0; i < count; ++i)
        out.append(QRectF(x0 + (i % perRow) * (s + gap), y0 + (i / perRow) * (h + gap), s, h));
    return out;
}

// A point in a gap or margin belongs to no tile and gives -1; callers must check for it before
// they index the seats.
int SeatGridView::indexAt(QPoint pos) const
{
    const QList<QRectF> rects = tileRects();
    for (int i = 0; i < rects.size(); ++i) {
        if (rects[i].contains(pos))
            return i;
    }
    return -1;
}

void SeatGridView::mouseMoveEvent(QMouseEvent *event)
{
    const int i = indexAt(event->position().toPoint());
    setCursor(i >= 0 && m_seats[i] && manageable(*m_seats[i]) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void SeatGridView::manageAt(int index)
{
    // Both a click and a long press end here with an index taken earlier. The seats may have been
    // replaced since the press, so range, occupancy and permission are checked against the present
    // ones.
    if (index < 0 || index >= m_seats.size() || !m_seats[index] || !manageable(*m_seats[index]) || !onManage)
        return;
    onManage(*m_seats[index]);
}

void SeatGridView::mousePressEvent(QMouseEvent *event)
{
    // The tile is remembered for whichever button went down, since the release compares against
    // it; only the left button starts the long press.
    m_pressed = indexAt(event->position().toPoint());
    m_longPressed = false;
    if (event->button() == Qt::LeftButton && m_pressed >= 0)
        m_longPress->start();
}

// A click counts when the button is released over the tile it was pressed on and no long press has
// handled it. The right button acts like a short left click. Press and release both outside the
// tiles compare equal at -1, which is then turned away by the index check.
void SeatGridView::mouseReleaseEvent(QMouseEvent *event)
{
    // Stopped before anything else, so a short press can't also fire as a long one.
    m_longPress->stop();
    const int i = indexAt(event->position().toPoint());
    const bool handled = m_longPressed;
    m_longPressed = false;
    if (handled || i != m_pressed || (event->button() != Qt::LeftButton && event->button() != Qt::RightButton))
        return;
    manageAt(i);
}

void SeatGridView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QList<QRectF> rects = tileRects();
    const int s = tileSize();
    for (int i = 0; i < rects.size(); ++i) {
        const QRectF r = rects[i];
        const std::optional<VoiceRoomSeat> &seat = m_seats[i];
        QPainterPath card;
        card.addRoundedRect(r.adjusted(0.6, 0.6, -0.6, -0.6), LiveStyle::VoiceRoom::kSeatRadius, LiveStyle::VoiceRoom::kSeatRadius);
        if (!seat) {
            QPen dash(roomColor(RoomTone::onStage(), LiveStyle::VoiceRoom::kEmptySeatEdgeAlpha), 1.2);
            // Qt measures dashes in pen widths. Dividing by the 1.2 px pen makes the dashes 5 px
            // and the gaps 4 px long.
            dash.setDashPattern({5 / 1.2, 4 / 1.2});
            p.setPen(dash);
            p.setBrush(Qt::NoBrush);
            p.drawPath(card);
            const qreal icon = LiveStyle::VoiceRoom::kSeatEmptyIconRatio * s;
            AppIcons::paintNamed(p,
                                 QRectF(r.center().x() - icon / 2, r.center().y() - icon / 2 - LiveStyle::VoiceRoom::kSeatEmptyIconRise,
                                        icon, icon),
                                 QStringLiteral("event_seat"), roomColor(RoomTone::onStage(), LiveStyle::VoiceRoom::kEmptySeatIconAlpha));
            p.setFont(LiveStyle::VoiceRoom::kSeatEmptyText.font());
            p.setPen(LiveStyle::VoiceRoom::kSeatEmptyText.ink());
            p.drawText(QRectF(r.left(), r.center().y() + icon / 2 - LiveStyle::VoiceRoom::kSeatEmptyTextRise, r.width(),
                              LiveStyle::VoiceRoom::kSeatEmptyTextHeight),
                       Qt::AlignHCenter,
                       AppStrings::s(i == 0 ? QStringLiteral("live.hostSeat") : QStringLiteral("live.emptySeat")));
            continue;
        }
        // Someone shown as muted is never drawn as speaking, even while the speaker set still
        // holds the id.
        const bool speaking = !seat->shownMuted() && m_speaking.contains(seat->userId);
        p.fillPath(card, speaking ? roomColor(RoomTone::cyan(), LiveStyle::VoiceRoom::kSpeakingFillAlpha) : roomColor(RoomTone::surface()));
        p.setPen(speaking ? QPen(roomColor(RoomTone::cyan()), 2) : QPen(roomColor(RoomTone::hairline()), 1));
        p.drawPath(card);
        const QString label = seat->nickname.value_or(QString()).isEmpty() ? seat->userId : *seat->nickname;
        const qreal a = LiveStyle::VoiceRoom::kSeatAvatarRatio * s;
        // Keeps 24 px free under the avatar for the name line, then centres it in the rest. A 100
        // px tile is 118 high with a 42 px avatar, which starts (118 - 42 - 24) / 2 = 26 px from
        // the top.
        const QRectF avatar(r.center().x() - a / 2, r.top() + (r.height() - a - 24) / 2, a, a);
        const QImage picture = m_pictures->image(avatarUrlOf(*seat));
        if (picture.isNull()) {
            QPainterPath ap;
            ap.addRoundedRect(avatar, LiveStyle::VoiceRoom::kSeatAvatarRadius, LiveStyle::VoiceRoom::kSeatAvatarRadius);
            p.fillPath(ap, roomColor(RoomTone::panel()));
            p.setFont(ThemeLook::font(LiveStyle::VoiceRoom::kSeatInitialRatio * s, LiveStyle::VoiceRoom::kSeatInitialWeight));
            p.setPen(roomColor(RoomTone::text()));
            p.drawText(avatar, Qt::AlignCenter, label.left(1).toUpper());
        } else {
            LivePicture::paint(p, avatar, picture, LiveStyle::VoiceRoom::kSeatAvatarRadius);
        }
        const qreal inset = LiveStyle::VoiceRoom::kSeatNameInset;
        const QRectF line(r.left() + inset, r.bottom() - LiveStyle::VoiceRoom::kSeatNameBottom - LiveStyle::VoiceRoom::kSeatNameLine,
                          r.width() - 2 * inset, LiveStyle::VoiceRoom::kSeatNameLine);
        const QString micIcon = seat->shownMuted() ? QStringLiteral("mic_off") : QStringLiteral("mic");
        const QColor micColor = seat->shownMuted() ? roomColor(RoomTone::red()) : speaking ? roomColor(RoomTone::speakingMic()) : roomColor(RoomTone::muted());
        const qreal mic = LiveStyle::VoiceRoom::kSeatMicIcon;
        AppIcons::paintNamed(p, QRectF(line.right() - mic, line.center().y() - mic / 2, mic, mic), micIcon, micColor);
        p.setFont(LiveStyle::VoiceRoom::kSeatName.font());
        p.setPen(LiveStyle::VoiceRoom::kSeatName.ink());
        // The 16 px taken off the line hold the 13 px microphone and a 3 px gap. In a 100 px tile
        // the line is 84 px, so a name longer than 68 px is elided.
        p.drawText(line.adjusted(0, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(label, Qt::ElideRight, int(line.width() - 16)));
        if (seat->isHost())
            RoomHostBadge::paint(p, r.topLeft() + QPointF(LiveStyle::VoiceRoom::kSeatBadgeInset, LiveStyle::VoiceRoom::kSeatBadgeInset), true);
    }
    // The last tile lies in the lowest row, so its bottom edge plus the margin is the height the
    // block takes as it stands now.
    if (!rects.isEmpty())
        setMinimumHeight(int(rects.last().bottom()) + LiveStyle::VoiceRoom::kSeatGridBottom);
}

// --- chat -----------------------------------------------------------------------------------

RoomChatPanel::RoomChatPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("voice-room-chat"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(LiveStyle::VoiceRoom::kChatHeaderPadding);
    auto *title = new QLabel(AppStrings::s(QStringLiteral("live.chatWall")), this);
    title->setFont(LiveStyle::VoiceRoom::kChatTitle.font());
    voiceRoomWidgetsSetTextColor(title, LiveStyle::VoiceRoom::kChatTitle.ink().rgba());
    m_count = new QLabel(QStringLiteral("0"), this);
    voiceRoomWidgetsSetTextColor(m_count, RoomTone::muted());
    auto *collapse = roomHeaderGhostButton(QStringLiteral("unfold_less"), QStringLiteral("live.collapseChat"),
                                           LiveStyle::VoiceRoom::kChatCollapse, LiveStyle::VoiceRoom::kChatCollapseIcon, this);
    collapse->setObjectName(QStringLiteral("voice-room-chat-collapse"));
    connect(collapse, &QAbstractButton::clicked, this, [this]() {
        if (onCollapse)
            onCollapse();
    });
    header->addWidget(title);
    header->addSpacing(LiveStyle::VoiceRoom::kChatCountGap);
    header->addWidget(m_count);
    header->addStretch(1);
    header->addWidget(collapse);
    column->addLayout(header);
    m_list = new QTextBrowser(this);
    m_list->setObjectName(QStringLiteral("voice-room-chat-list"));
    m_list->setFrameShape(QFrame::NoFrame);
    // A click on a link doesn't make the browser load it in place of the messages.
    m_list->setOpenLinks(false);
    // The list paints no background of its own, so the panel's rounded, translucent fill shows
    // through behind the messages.
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAttribute(Qt::WA_TranslucentBackground);
    voiceRoomWidgetsSetTextColor(m_list, RoomTone::text());
    QScrollBar *bar = m_list->verticalScrollBar();
    // The reader's own scrolling decides whether the list follows its end; a
    // range that grows (more text laid out, a resize) keeps a follower at the end.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar]() {
        // Within 4 px of the end counts as being there: with a maximum of 500, 496 follows and 495
        // doesn't. Moves made while the text is being replaced are not the reader's and are
        // ignored.
        if (!m_replacing)
            m_followEnd = bar->value() >= bar->maximum() - 4;
    });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar]() {
        if (m_followEnd)
            bar->setValue(bar->maximum());
    });
    column->addWidget(m_list, 1);
    auto *input = new QHBoxLayout;
    input->setContentsMargins(LiveStyle::VoiceRoom::kChatInputPadding);
    // No box of its own: it sits on the rounded field the panel paints.
    AppTextFieldLook look;
    look.fill = {};
    look.border = {};
    look.focusBorder = {};
    look.padding = LiveStyle::VoiceRoom::kChatInputTextPadding;
    look.text = &RoomTone::text;
    look.hint = &RoomTone::muted;
    m_input = new AppTextField(look, this);
    m_input->setObjectName(QStringLiteral("voice-room-chat-input"));
    m_input->setMaxLength(200);
    connect(m_input, &AppTextField::submitted, this, [this]() {
        if (onSend)
            onSend();
    });
    m_send = new RoomChatSendButton(this);
    connect(m_send, &QAbstractButton::clicked, this, [this]() {
        if (onSend && !m_sending && !m_inputDisabled)
            onSend();
    });
    input->addWidget(m_input, 1);
    input->addSpacing(LiveStyle::VoiceRoom::kChatSendGap);
    input->addWidget(m_send);
    column->addLayout(input);
}

// Builds the whole list as HTML, compares it with what is shown, and if it differs replaces it and
// restores the scroll position. An empty list shows a greeting hint, while the count says 0.
void RoomChatPanel::setMessages(const QList<VoiceRoomMessage> &messages, const QString &ownId)
{
    m_count->setText(QString::number(messages.size()));
    QString html;
    if (messages.isEmpty())
        html = QStringLiteral("<p align=center style='color:%1'>%2</p>")
                   .arg(cssColor(RoomTone::chatHint()), esc(AppStrings::s(QStringLiteral("live.sayHi"))));
    for (const VoiceRoomMessage &m : messages) {
        // Gifts are recognised before system lines, because a gift notice may arrive as a system
        // message and is then known only by its wording.
        const bool gift = m.type == QLatin1String("gift")
                          || (m.type == QLatin1String("system")
                              && m.content.contains(QStringLiteral("送出"))); // untranslated: the server's gift notice
        if (gift) {
            html += QStringLiteral("<table width=100% cellpadding=%4 style='background:%1;margin:%5px 0'><tr><td "
                                   "style='color:%2'>🎁 %3</td></tr></table>")
                        .arg(cssColor(RoomTone::chatGiftBg()), cssColor(RoomTone::gold()), esc(roomGiftLineDisplay(m.content)),
                             QString::number(LiveStyle::VoiceRoom::kGiftLinePadding), QString::number(LiveStyle::VoiceRoom::kMessageGap));
        } else if (m.type == QLatin1String("system")) {
            html += QStringLiteral("<p align=center style='color:%1;font-size:%3px;margin:%4px 0'>%2</p>")
                        .arg(cssColor(RoomTone::faint()), esc(m.content), QString::number(LiveStyle::VoiceRoom::kSystemLineSize),
                             QString::number(LiveStyle::VoiceRoom::kMessageGap));
        } else {
            const bool own = m.userId == ownId;
            const QString name = m.nickname.isEmpty() ? m.userId : m.nickname;
            // One call fills in all the values. An arg with several strings replaces the markers
            // in a single pass, so a message that itself contains "%1" appears as typed; chained
            // calls would substitute into it.
            html += QStringLiteral("<table width=100% cellpadding=%5 style='background:%1;margin:%6px 0'><tr><td>"
                                   "<span style='color:%2;font-weight:600'>%3</span>%4</td></tr></table>")
                        .arg(cssColor(own ? RoomTone::chatOwnBg() : RoomTone::chatOtherBg()),
                             cssColor(own ? RoomTone::chatOwnName() : RoomTone::chatOtherName()),
                             esc(name + AppStrings::s(QStringLiteral("common.colon"))), esc(m.content),
                             QString::number(LiveStyle::VoiceRoom::kMessagePadding), QString::number(LiveStyle::VoiceRoom::kMessageGap));
        }
    }
    // The colours are part of the compared text, so a changed tone still rebuilds the list
    // although the messages are the same.
    if (html == m_html)
        return; // a refresh with nothing new keeps the list as the reader left it
    QScrollBar *bar = m_list->verticalScrollBar();
    // Read before the text is replaced, since setting new HTML resets the bar.
    const int position = bar->value();
    m_html = html;
    // Without this flag the reset to the top would look like the reader scrolling away, and a list
    // that had followed its end would stop doing so.
    m_replacing = true;
    m_list->setHtml(html);
    // All of it laid out now (layout is lazy), so the range is the whole list's.
    m_list->document()->documentLayout()->documentSize();
    if (m_followEnd)
        m_list->moveCursor(QTextCursor::End); // the list shows its cursor when first shown: keep it at the end
    // A follower goes to the new end, for example from 500 to 540, while a reader at 300 stays at
    // 300. If the list became shorter, the bar limits the old position to its range.
    bar->setValue(m_followEnd ? bar->maximum() : position);
    m_replacing = false;
}

// Disabling locks the field and the button. Sending locks only the button, so the next message can
// be typed while one is on its way.
void RoomChatPanel::setInput(const QString &hintKey, bool disabled, bool sending)
{
    m_inputDisabled = disabled;
    m_sending = sending;
    m_input->setPlaceholderText(AppStrings::s(hintKey));
    m_input->setEnabled(!disabled);
    m_send->setEnabled(!disabled && !sending);
    m_send->setSending(sending);
}

void RoomChatPanel::scrollToEnd()
{
    // Set even if the reader had scrolled up, so messages that arrive afterwards keep the list at
    // its end again.
    m_followEnd = true;
    m_list->moveCursor(QTextCursor::End);
    m_list->verticalScrollBar()->setValue(m_list->verticalScrollBar()->maximum());
}

// Paints the panel first and the field's fill over it; the child widgets draw after their parent,
// so the input's text lands on top. The field's shape comes from the input's current geometry, and
// half its height as radius gives it round ends.
void RoomChatPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), LiveStyle::VoiceRoom::kChatRadius, LiveStyle::VoiceRoom::kChatRadius);
    p.fillPath(path, roomColor(RoomTone::panel(), LiveStyle::VoiceRoom::kChatFillAlpha));
    p.setPen(QPen(roomColor(RoomTone::hairline()), 1));
    p.drawPath(path);
    // The input field's rounded fill.
    const QRectF field = QRectF(m_input->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath fieldPath;
    fieldPath.addRoundedRect(field, field.height() / 2, field.height() / 2);
    p.fillPath(fieldPath, roomColor(RoomTone::surface()));
    p.setPen(QPen(roomColor(RoomTone::hairline()), 1));
    p.drawPath(fieldPath);
}

// The orientation is fixed at construction, so a change between upright and lying needs a new
// strip.
RoomChatStrip::RoomChatStrip(Qt::Orientation orientation, QWidget *parent) : AppTapArea(parent), m_orientation(orientation)
{
    setObjectName(QStringLiteral("voice-room-chat-strip"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void RoomChatStrip::paintContent(QPainter &p)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), LiveStyle::VoiceRoom::kStripRadius, LiveStyle::VoiceRoom::kStripRadius);
    p.fillPath(path, roomColor(RoomTone::panel(), LiveStyle::VoiceRoom::kChatFillAlpha));
    p.setPen(QPen(roomColor(RoomTone::hairline()), 1));
    p.drawPath(path);
    const qreal icon = LiveStyle::VoiceRoom::kStripIcon;
    const qreal mark = LiveStyle::VoiceRoom::kStripMark;
    // Upright there is room for the two icons only; the count and title are left out. The first
    // icon covers 14 to 32 from the top and the unfold mark begins at 40.
    if (m_orientation == Qt::Vertical) {
        AppIcons::paintNamed(p, QRectF(width() / 2.0 - icon / 2, LiveStyle::VoiceRoom::kStripIconInset, icon, icon),
                             QStringLiteral("chat_bubble_outline"), roomColor(RoomTone::text()));
        AppIcons::paintNamed(p, QRectF(width() / 2.0 - mark / 2, LiveStyle::VoiceRoom::kStripMarkTop, mark, mark),
                             QStringLiteral("unfold_more"), roomColor(RoomTone::muted()));
        return;
    }
    AppIcons::paintNamed(p, QRectF(LiveStyle::VoiceRoom::kStripIconInset, height() / 2.0 - icon / 2, icon, icon),
                         QStringLiteral("chat_bubble_outline"), roomColor(RoomTone::text()));
    p.setFont(LiveStyle::VoiceRoom::kStripText.font());
    p.setPen(LiveStyle::VoiceRoom::kStripText.ink());
    // The text starts at 40, 8 px after the icon that ends at 14 + 18 = 32, and carries the count
    // before the title.
    p.drawText(QRectF(LiveStyle::VoiceRoom::kStripTextLeft, 0, LiveStyle::VoiceRoom::kStripTextWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
               QString::number(m_count) + QStringLiteral("  ") + AppStrings::s(QStringLiteral("live.chatWall")));
    // Lying, the mark is drawn at the first icon's 18 px. Starting 32 px from the right edge it
    // leaves 14 px there, the same inset as on the left.
    AppIcons::paintNamed(p, QRectF(width() - LiveStyle::VoiceRoom::kStripMarkRight, height() / 2.0 - icon / 2, icon, icon),
                         QStringLiteral("unfold_more"), roomColor(RoomTone::muted()));
}
