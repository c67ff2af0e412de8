/*
 * Draws the call window and turns button presses into calls on CallWindowModel. The model's
 * changed() signal leads to refresh(), which updates the buttons and video views from the model's
 * state, lays them out and asks for a repaint; paintEvent() then picks the voice or the video look
 * through showsVideo(). LiveKit pictures belong to two child views, while the engine's frames come
 * from the TextureRegistry and are painted by the page itself.
 */
#include "app/call/call_window_page.h"

#include "app/call/call_style.h"
#include "app/call/call_window_model.h"
#include "app/call/livekit_call.h"
#include "app/rtc/rtc_video_view.h"
#include "app/core/l10n/app_strings.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_image_cache.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/page_tones.h"
#include "app/ui/theme_look.h"
#include "app/ui/user_avatar.h"
#include "platform/texture_registry.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QAbstractButton>

namespace {


QString s(const char *key)
{
    return AppStrings::s(QString::fromLatin1(key));
}

// A picture made soft enough for a backdrop: downscaled, then scaled up twice.
QImage blurred(const QImage &source, int small)
{
    if (source.isNull())
        return {};
    // With small at 20, a square picture goes to 20, then 80, then 40 pixels a side. The first
    // step throws the detail away, the others smooth what is left, and drawCover() stretches the
    // small result over the window.
    QImage tiny = source.scaled(small, small, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QImage mid = tiny.scaled(small * 4, small * 4, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return mid.scaled(small * 2, small * 2, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
}

// Fills the box without distortion: the picture grows until it covers both sides, is centred, and
// the overhang is clipped. A 100x100 picture in a 200x300 box is drawn at 300x300 and loses 50 on
// the left and on the right. enlarge scales beyond that.
void drawCover(QPainter &p, const QRectF &box, const QImage &image, qreal enlarge = 1.0)
{
    if (image.isNull())
        return;
    QSizeF size = image.size();
    size.scale(box.size() * enlarge, Qt::KeepAspectRatioByExpanding);
    const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                        size.height());
    p.save();
    p.setClipRect(box);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, image);
    p.restore();
}

// Shows the whole picture, centred, with free bars where the shapes differ: 100x100 in a 200x300
// box is drawn at 200x200 with 50 free above and below.
void drawContain(QPainter &p, const QRectF &box, const QImage &image)
{
    if (image.isNull())
        return;
    QSizeF size = image.size();
    size.scale(box.size(), Qt::KeepAspectRatio);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                       size.height()),
                image);
}

// A round control with its icon and its label under it: a circle of its
// colour (darker pressed, faint disabled) in a tap area (CallStyle::kControl).
class ControlButton : public AppTapArea
{
public:
    ControlButton(const QString &icon, QRgb (*colour)(), QWidget *parent) : AppTapArea(parent)
    {
        setFixedSize(CallStyle::kControl);
        // Tab reaches the controls (Enter or Space presses one); a click
        // leaves the focus where it was.
        setFocusPolicy(Qt::TabFocus);
        setLook(icon, colour);
    }
    void setLook(const QString &icon, QRgb (*colour)())
    {
        m_icon = icon;
        // Kept beside the style because paintContent() compares it with CallTone::active to choose
        // the icon's colour.
        m_colour = colour;
        Style style;
        style.fill = colour;
        style.pressedFill = ColorRef::shaded(colour, [](QRgb fill) {
            return QColor::fromRgba(fill).darker(CallStyle::kControlPressedDarker).rgba();
        });
        style.disabledFill = ColorRef::shaded(colour, [](QRgb fill) {
            QColor faint = QColor::fromRgba(fill);
            // Scales the colour's own alpha instead of replacing it: a fill at 0.5 with a factor
            // of, say, 0.4 ends at 0.2, so a translucent fill does not turn more opaque.
            faint.setAlphaF(faint.alphaF() * CallStyle::kControlDisabledAlpha);
            return faint.rgba();
        });
        style.radius = -1;
        style.margins = CallStyle::kControlCircle;
        setTapStyle(std::move(style));
    }

protected:
    bool event(QEvent *e) override
    {
        // The window gives its first control the focus when it opens; a key
        // pressed there (Tab with nowhere else to go) shows it from then on.
        // That first key only shows where the focus is: Enter typed into a
        // chat just as a call window opens neither answers nor declines.
        if (e->type() == QEvent::KeyPress && hasFocus() && !hasKeyboardFocus()) {
            // Tells the base class that the focus came by Tab, replacing the mouse reason that
            // focusInEvent() below gave it.
            QFocusEvent shown(QEvent::FocusIn, Qt::TabFocusReason);
            AppTapArea::focusInEvent(&shown);
            const int key = static_cast<QKeyEvent *>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                e->accept();
                return true;
            }
        }
        // A first key other than Enter or Space gets here too, so Tab shows the focus and is still
        // handled as Tab.
        return AppTapArea::event(e);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        // The focus the window hands over as it comes to the front is not
        // the person's: it shows (and takes Enter) only after a key.
        if (event->reason() == Qt::ActiveWindowFocusReason) {
            // Passed on with another reason rather than swallowed, so the base class still learns
            // that it has the focus; event() turns it into a keyboard focus at the first key.
            QFocusEvent quiet(QEvent::FocusIn, Qt::MouseFocusReason);
            AppTapArea::focusInEvent(&quiet);
            return;
        }
        AppTapArea::focusInEvent(event);
    }
    void paintContent(QPainter &p) override
    {
        const QRectF circle = boxRect();
        // The active fill has an icon colour of its own. Comparing the functions recognises it
        // whatever colour they return.
        QColor iconColour = QColor::fromRgba(m_colour == &CallTone::active ? CallTone::onActive() : CallTone::onFill());
        if (!isEnabled())
            iconColour.setAlphaF(CallStyle::kControlDisabledIconAlpha);
        const qreal inset = CallStyle::kControlIconInset;
        AppIcons::paintNamed(p, circle.adjusted(inset, inset, -inset, -inset), m_icon, iconColour);
        p.setPen(isEnabled() ? CallStyle::kControlLabel.ink() : QColor::fromRgba(CallTone::textDim()));
        p.setFont(CallStyle::kControlLabel.font());
        // The label gets the room left between the circle's bottom plus the gap and the widget's
        // lower edge, so kControl has to be tall enough for both.
        const qreal labelTop = circle.bottom() + CallStyle::kControlLabelGap;
        p.drawText(QRectF(0, labelTop, width(), height() - labelTop), Qt::AlignHCenter | Qt::AlignTop, text());
    }

private:
    QString m_icon;
    QRgb (*m_colour)() = nullptr;
};

// The row of controls; over a video it sits on a dark band, so that the
// labels stay readable whatever the picture shows.
class ControlDock : public QWidget
{
public:
    using QWidget::QWidget;
    void setScrim(bool scrim)
    {
        // refresh() calls this each time, so an unchanged value returns without a repaint.
        if (m_scrim == scrim)
            return;
        m_scrim = scrim;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_scrim)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(CallTone::videoScrim()));
        p.drawRoundedRect(QRectF(rect()), CallStyle::kDockRadius, CallStyle::kDockRadius);
    }

private:
    bool m_scrim = false;
};

} // namespace

// The page keeps a reference to the model and reads it in each paint, so the model must outlive
// the page's use of it. textures may be null; the engine's frames are then not drawn.
CallWindowPage::CallWindowPage(CallWindowModel &model, TextureRegistry *textures, QString avatarUrl,
                               QVariantMap avatarHeaders, QWidget *parent)
    : QWidget(parent), m_model(model), m_textures(textures)
{
    setObjectName(QStringLiteral("call-window-page"));
    const CallWindowArgs &args = model.args();
    UserAvatarInfo info;
    info.id = args.peerUid;
    info.name = args.peerName;
    info.size = CallStyle::kAvatar;
    // The header's value is handed over as it stands, with any scheme in front of the token.
    info.authToken = avatarHeaders.value(QStringLiteral("Authorization")).toString();
    m_avatar = new UserAvatar(info, this);
    m_remoteView = new RtcVideoView(this);
    m_remoteView->setObjectName(QStringLiteral("call-remote-video"));
    m_localView = new RtcVideoView(this);
    m_localView->setObjectName(QStringLiteral("call-local-video"));
    m_localView->setMirrored(true);
    m_localView->setBackground(QColor::fromRgba(CallTone::videoBg()));

    m_controls = new ControlDock(this);
    auto *row = new QHBoxLayout(m_controls);
    row->setContentsMargins(CallStyle::kDockPadding);
    row->setSpacing(CallStyle::kDockSpacing);
    m_cancel = makeButton(QStringLiteral("call-cancel"), QStringLiteral("call_end"), &CallTone::red);
    m_reject = makeButton(QStringLiteral("call-reject"), QStringLiteral("call_end"), &CallTone::red);
    m_answer = makeButton(QStringLiteral("call-answer"), args.isVideo() ? QStringLiteral("videocam") : QStringLiteral("call"),
                          &CallTone::green);
    m_switch = makeButton(QStringLiteral("call-switch-line"), QStringLiteral("swap_horiz"), &CallTone::neutral);
    m_camera = makeButton(QStringLiteral("call-camera"), QStringLiteral("videocam"), &CallTone::neutral);
    m_mute = makeButton(QStringLiteral("call-mute"), QStringLiteral("mic"), &CallTone::neutral);
    m_hangup = makeButton(QStringLiteral("call-hangup"), QStringLiteral("call_end"), &CallTone::red);
    m_close = makeButton(QStringLiteral("call-window-close"), QStringLiteral("close"), &CallTone::neutral);
    // All eight buttons share one row. refresh() hides those that do not suit the state, and since
    // hidden widgets take no room in a layout, the rest close up.
    for (QAbstractButton *b : {m_cancel, m_reject, m_answer, m_switch, m_camera, m_mute, m_hangup, m_close})
        row->addWidget(b);
    // A click just starts the action: the returned task is not awaited, and its outcome comes back
    // through changed(). The QPointer makes a click after the model has gone do nothing.
    QPointer<CallWindowModel> m(&model);
    connect(m_cancel, &QAbstractButton::clicked, this, [m] { if (m) m->cancel(); });
    connect(m_reject, &QAbstractButton::clicked, this, [m] { if (m) m->reject(); });
    connect(m_answer, &QAbstractButton::clicked, this, [m] { if (m) m->accept(); });
    connect(m_switch, &QAbstractButton::clicked, this, [m] { if (m) m->switchLine(); });
    connect(m_camera, &QAbstractButton::clicked, this, [m] { if (m) m->toggleCamera(); });
    connect(m_mute, &QAbstractButton::clicked, this, [m] { if (m) m->toggleMute(); });
    connect(m_hangup, &QAbstractButton::clicked, this, [m] { if (m) m->hangup(); });
    connect(m_close, &QAbstractButton::clicked, this, [m] { if (m) m->dismissEndedWindow(); });

    connect(&model, &CallWindowModel::changed, this, &CallWindowPage::refresh);
    if (textures)
        connect(textures, &TextureRegistry::frameAvailable, this, [this](qint64 id) {
            // A remote frame also renews the blurred backdrop; the sharp picture is fetched again
            // in paintVideo(). A local frame needs the repaint alone, and other textures are
            // ignored.
            if (id == m_model.state().remoteTextureId && m_textures) {
                m_remoteBackdrop = blurred(m_textures->latestFrame(id), CallStyle::kVideoBlur);
                update();
            } else if (id == m_model.state().localTextureId) {
                update();
            }
        });
    // Labels and looks are set in refresh(), so a theme change simply runs it again.
    ThemeLook::follow(this, [this] { refresh(); });
    // The backdrop of the voice look arrives later or, if the download fails, not at all; until
    // then paintVoice() leaves the plain page colour.
    if (!avatarUrl.isEmpty()) {
        QPointer<CallWindowPage> self(this);
        AppImageCache::manager().fetchImage(avatarUrl, avatarHeaders, this, [self](QImage image) {
            if (self && !image.isNull())
                self->setBackdropImage(image);
        });
    }
    // Sets up the first look, since no changed() signal has been received yet.
    refresh();
}

CallWindowPage::~CallWindowPage() = default;

// Returns the general button type, but the object is a ControlButton; refresh() relies on that
// when it casts m_camera and m_mute. The dock is the parent and so owns it.
QAbstractButton *CallWindowPage::makeButton(const QString &name, const QString &icon, QRgb (*colour)())
{
    auto *b = new ControlButton(icon, colour, m_controls);
    b->setObjectName(name);
    return b;
}

void CallWindowPage::setBackdropImage(const QImage &image)
{
    // Blurred once when the picture arrives, not again in each paint.
    m_backdrop = blurred(image, CallStyle::kAvatarBlur);
    update();
}

// Gives minutes and seconds, with hours in front from 60 minutes on: 75 becomes 01:15, and 3725
// becomes 01:02:05. Two digits are a minimum, so 100 hours would simply take a third.
QString CallWindowPage::timerText(int seconds)
{
    const int m = seconds / 60;
    const int sec = seconds % 60;
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (m < 60)
        return two(m) + u':' + two(sec);
    return two(m / 60) + u':' + two(m % 60) + u':' + two(sec);
}

QString CallWindowPage::statusText() const
{
    switch (m_model.state().ui) {
    case CallUi::Outgoing:
        return s("call.waitAnswer");
    case CallUi::Incoming:
        return m_model.args().isVideo() ? s("call.inviteVideo") : s("call.inviteVoice");
    case CallUi::Connecting:
        return s("call.connecting");
    case CallUi::Talking:
        // Empty on purpose: while talking, paintVoice() draws the timer and the call type in place
        // of a status.
        return {};
    case CallUi::Ended:
        return m_model.state().endReason;
    }
    return {};
}

// On LiveKit the video look starts with the talking phase, and a waiting text fills in until a
// picture comes. On the engine it needs a remote texture, so a video call without one keeps the
// voice look with the avatar.
bool CallWindowPage::showsVideo() const
{
    return m_model.args().isVideo() && m_model.state().ui == CallUi::Talking
           && (m_model.state().isLiveKit() || m_model.state().remoteTextureId >= 0);
}

void CallWindowPage::refresh()
{
    const CallUi ui = m_model.state().ui;
    const bool video = showsVideo();
    const bool lk = m_model.state().isLiveKit();
    m_cancel->setText(s("common.cancel"));
    m_reject->setText(s("call.reject"));
    m_answer->setText(s("call.answer"));
    // Names the line a press would switch to, not the one in use; paintBadge() shows the current
    // one.
    m_switch->setText(lk ? QStringLiteral("P2P") : QStringLiteral("LiveKit"));
    m_camera->setText(s("call.video"));
    // The two toggles light up in opposite states: the camera button while the camera is on, the
    // mute button further down while the microphone is off.
    static_cast<ControlButton *>(m_camera)
        ->setLook(m_model.state().cameraOff ? QStringLiteral("videocam_off") : QStringLiteral("videocam"),
                  m_model.state().cameraOff ? &CallTone::neutral : &CallTone::active);
    m_mute->setText(m_model.state().muted ? s("call.muted") : s("call.mute"));
    static_cast<ControlButton *>(m_mute)
        ->setLook(m_model.state().muted ? QStringLiteral("mic_off") : QStringLiteral("mic"), m_model.state().muted ? &CallTone::active : &CallTone::neutral);
    m_hangup->setText(s("call.hangup"));
    m_close->setText(s("common.close"));

    const bool inCall = ui == CallUi::Connecting || ui == CallUi::Talking;
    m_cancel->setVisible(ui == CallUi::Outgoing);
    m_reject->setVisible(ui == CallUi::Incoming);
    m_answer->setVisible(ui == CallUi::Incoming);
    m_switch->setVisible(inCall && m_model.canSwitchLine());
    // Stays disabled while a switch is under way, so a second one cannot be started from here.
    m_switch->setEnabled(!m_model.state().switching);
    m_camera->setVisible(inCall && m_model.args().isVideo());
    m_mute->setVisible(inCall);
    // Visible while connecting to keep its place in the row, but disabled, because toggleMute()
    // ignores presses before Talking.
    m_mute->setEnabled(ui == CallUi::Talking);
    m_hangup->setVisible(inCall);
    m_close->setVisible(ui == CallUi::Ended);

    m_avatar->setVisible(!video);
    RtcRoom *room = m_model.liveKit().room();
    m_remoteView->setVisible(video && lk);
    // Handed over at each refresh, even to a hidden view, so that the views follow tracks that
    // appear, change or go away.
    m_remoteView->setTrack(room, m_model.liveKit().remoteVideoTrack());
    m_localView->setVisible(video && lk && !m_model.state().cameraOff);
    m_localView->setTrack(room, m_model.liveKit().localVideoTrack());
    static_cast<ControlDock *>(m_controls)->setScrim(video);
    // Has to come after the visibility changes, because the width of the dock depends on which
    // buttons show.
    layoutChildren();
    update();
}

void CallWindowPage::resizeEvent(QResizeEvent *)
{
    layoutChildren();
}

// One place for both lines: the LiveKit view is laid on this rectangle, and paintVideo() draws the
// engine's preview into it. It sits at the top right; a preview 100 wide with an inset of 16 in a
// window 400 wide starts at x 284.
QRectF CallWindowPage::localPreviewRect() const
{
    const QSizeF size = CallStyle::kLocalPreview;
    return QRectF(QPointF(width() - size.width() - CallStyle::kSideInset, CallStyle::kLocalPreviewTop), size);
}

void CallWindowPage::layoutChildren()
{
    // The size is taken anew because the set of visible buttons may have changed, and the dock is
    // then centred near the bottom: 300 wide in a window of 400, it starts at x 50.
    m_controls->adjustSize();
    const QSize c = m_controls->sizeHint();
    m_controls->setGeometry((width() - c.width()) / 2, height() - c.height() - CallStyle::kDockBottom, c.width(),
                            c.height());
    m_avatar->move((width() - m_avatar->width()) / 2, int(height() * CallStyle::kAvatarTop));
    m_remoteView->setGeometry(rect());
    m_localView->setGeometry(localPreviewRect().toRect());
    // The remote view covers the whole window, so it must lie lowest, or it would hide the dock,
    // the avatar and the local preview.
    m_remoteView->lower();
}

void CallWindowPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Laid down under either look, so it shows through wherever a backdrop or picture is still
    // missing.
    p.fillRect(rect(), QColor::fromRgba(CallTone::page()));
    if (showsVideo())
        paintVideo(p);
    else
        paintVoice(p);
    if (!m_model.state().notice.isEmpty()) {
        p.setFont(CallStyle::kNotice.font());
        p.setPen(CallStyle::kNotice.ink());
        using namespace CallStyle;
        // Placed relative to the dock's top edge, so the notice moves with the dock when the
        // window is resized.
        const QRectF box(kNoticeInset, m_controls->geometry().top() - kNoticeLift, width() - 2 * kNoticeInset,
                         kNoticeHeight);
        p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, m_model.state().notice);
    }
}

// Draws a pill around the given centre with the name of the line in use. The width follows the
// translated label plus a fixed padding, and a radius of half the height makes the ends round.
void CallWindowPage::paintBadge(QPainter &p, const QPointF &centre)
{
    const QString label = m_model.state().isLiveKit() ? s("call.modeLk") : s("call.modeP2p");
    const QFont font = CallStyle::kBadge.font();
    const qreal w = QFontMetricsF(font).horizontalAdvance(label) + CallStyle::kBadgePadding;
    const qreal h = CallStyle::kBadgeHeight;
    const QRectF pill(centre.x() - w / 2, centre.y() - h / 2, w, h);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(CallTone::badge()));
    p.drawRoundedRect(pill, h / 2, h / 2);
    p.setPen(CallStyle::kBadge.ink());
    p.setFont(font);
    p.drawText(pill, Qt::AlignCenter, label);
}

void CallWindowPage::paintWaveform(QPainter &p, const QRectF &box)
{
    const QList<double> &levels = m_model.state().audioLevels;
    // The width is divided by the full number of bars, so their spacing stays the same while
    // levels are still coming in.
    const int n = CallWindowModel::kMaxLevels;
    const qreal step = box.width() / n;
    QPen pen(QColor::fromRgba(CallTone::active()), CallStyle::kWaveformPen, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    using namespace CallStyle;
    const qreal cap = kWaveformPen / 2; // the round caps stand out of the line's ends
    for (int i = 0; i < n; ++i) {
        // Holds for all bars as long as no level has arrived.
        double level = kWaveIdle;
        if (!levels.isEmpty()) {
            // Levels are aligned to the right, with the newest last. With 10 levels for 32 bars,
            // from is i - 22: bars 0 to 21 get the floor, and bar 22 shows the first level.
            const int from = i - (n - int(levels.size()));
            level = from >= 0 ? levels.at(from) : kWaveFloor;
        }
        // Tested before the clamp, because NaN fails both of its comparisons and would pass
        // through into the line's coordinates.
        if (!std::isfinite(level))
            level = kWaveFloor;
        level = std::clamp(level, kWaveFloor, 1.0);
        // The minimum is added to the scaled part, so the quietest bar keeps some height. With a
        // box of 48, a room of 8 and a minimum of 4, for example, level 0.5 gives 0.5 * 40 + 4 =
        // 24.
        const qreal h = level * (box.height() - kWaveRoom) + kWaveMinBar;
        const qreal x = box.left() + step * (i + 0.5);
        p.drawLine(QPointF(x, box.center().y() - h / 2 + cap), QPointF(x, box.center().y() + h / 2 - cap));
    }
}

void CallWindowPage::paintVoice(QPainter &p)
{
    // The veil belongs to the backdrop and tones it down behind the text; without a picture the
    // page colour is left as it is.
    if (!m_backdrop.isNull()) {
        drawCover(p, rect(), m_backdrop, CallStyle::kBackdropEnlarge);
        p.fillRect(rect(), QColor::fromRgba(CallTone::backdropVeil()));
    }
    const CallWindowArgs &args = m_model.args();
    using namespace CallStyle;
    const auto line = [this](qreal y, qreal height) {
        return QRectF(kSideInset, y, width() - 2 * kSideInset, height);
    };
    // y is the running top edge: each row is drawn there and then moves it on by its own advance,
    // so a row added here must do the same. It starts from the avatar's position, which
    // layoutChildren() has set.
    qreal y = m_avatar->geometry().bottom() + kNameTop;
    p.setPen(kPeerName.ink());
    p.setFont(kPeerName.font());
    p.drawText(line(y, kNameLine), Qt::AlignHCenter | Qt::AlignVCenter, args.peerName);
    y += kNameAdvance;
    if (m_model.state().ui == CallUi::Talking) {
        p.setPen(kTimer.ink());
        p.setFont(kTimer.font());
        p.drawText(line(y, kTimerLine), Qt::AlignCenter, timerText(m_model.state().seconds));
        y += kTimerAdvance;
        p.setPen(kMode.ink());
        p.setFont(kMode.font());
        p.drawText(line(y, kModeLine), Qt::AlignCenter, args.isVideo() ? s("call.inVideo") : s("call.inVoice"));
        y += kModeAdvance;
        // The badge is given its centre, whereas the text rows take y as their top edge.
        paintBadge(p, QPointF(width() / 2.0, y));
        y += kBadgeAdvance;
        QString state;
        // Switching takes precedence when both flags are set; paintVideo() uses the same order.
        if (m_model.state().switching)
            state = s("call.switching");
        else if (m_model.state().lkReconnecting)
            state = s("call.reconnecting");
        if (!state.isEmpty()) {
            p.setPen(kLine.ink());
            p.setFont(kLine.font());
            p.drawText(line(y, kStateLine), Qt::AlignCenter, state);
        }
        // Added whether or not a state line was drawn, so the waveform does not jump when that
        // line comes and goes.
        y += kStateAdvance;
        paintWaveform(p, QRectF(QPointF(width() / 2.0 - kWaveform.width() / 2, y), kWaveform));
    } else {
        p.setPen(kStatus.ink());
        p.setFont(kStatus.font());
        p.drawText(line(y, kStatusLine), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, statusText());
    }
}

void CallWindowPage::paintVideo(QPainter &p)
{
    // The page paints the engine's frames itself. On LiveKit the remote view shows the picture,
    // and just the waiting text is drawn here until it has one.
    if (!m_model.state().isLiveKit() && m_textures) {
        const QImage frame = m_textures->latestFrame(m_model.state().remoteTextureId);
        // A frame can be there before frameAvailable has reached this page, so the first backdrop
        // is made on demand; later ones come with the signal.
        if (m_remoteBackdrop.isNull() && !frame.isNull())
            m_remoteBackdrop = blurred(frame, CallStyle::kVideoBlur);
        // The blurred frame fills the window, the veil dims it, and the whole sharp frame goes on
        // top. Where the frame's shape leaves bars, the blur shows instead of bare page colour.
        drawCover(p, rect(), m_remoteBackdrop);
        p.fillRect(rect(), QColor::fromRgba(CallTone::videoVeil()));
        drawContain(p, rect(), frame);
    } else if (m_model.state().isLiveKit() && !m_remoteView->hasPicture()) {
        p.setPen(CallStyle::kStatus.ink());
        p.setFont(CallStyle::kStatus.font());
        p.drawText(rect(), Qt::AlignCenter, s("call.waitVideo"));
    }
    QLinearGradient shade(0, 0, 0, CallStyle::kTopShade);
    // The same colour runs from its own alpha at the top edge to 0 at kTopShade, which sets off
    // the timer and badge against a bright picture without a visible lower border.
    QColor top = QColor::fromRgba(CallTone::topShade());
    shade.setColorAt(0, top);
    top.setAlpha(0);
    shade.setColorAt(1, top);
    p.fillRect(QRectF(0, 0, width(), CallStyle::kTopShade), shade);
    p.setPen(CallStyle::kTimer.ink());
    p.setFont(CallStyle::kTimer.font());
    p.drawText(QRectF(0, CallStyle::kVideoTimerTop, width(), CallStyle::kVideoTimerLine), Qt::AlignCenter,
               timerText(m_model.state().seconds));
    paintBadge(p, QPointF(width() / 2.0, CallStyle::kVideoBadgeCentre));
    QString line;
    if (m_model.state().switching)
        line = s("call.switching");
    else if (m_model.state().lkReconnecting)
        line = s("call.reconnecting");
    if (!line.isEmpty()) {
        p.setPen(QColor::fromRgba(CallTone::text()));
        p.setFont(CallStyle::kLine.font());
        p.drawText(QRectF(0, CallStyle::kVideoStateTop, width(), CallStyle::kVideoStateLine), Qt::AlignCenter, line);
    }
    // For the engine line alone, since m_localView shows the LiveKit preview. An id below 0 means
    // that there is no local picture to draw.
    if (!m_model.state().cameraOff && !m_model.state().isLiveKit() && m_model.state().localTextureId >= 0 && m_textures) {
        const QRectF box = localPreviewRect();
        QPainterPath clip;
        clip.addRoundedRect(box, CallStyle::kLocalPreviewRadius, CallStyle::kLocalPreviewRadius);
        p.save();
        p.setClipPath(clip);
        // Stays visible in the bars beside the picture, and as a plain black box while no local
        // frame has arrived.
        p.fillRect(box, Qt::black);
        drawContain(p, box, m_textures->latestFrame(m_model.state().localTextureId));
        p.restore();
    }
}
