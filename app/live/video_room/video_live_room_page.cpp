/*
 * Draws a video room and turns clicks into calls on VideoLiveRoomModel, which holds the state. The
 * constructor builds the header, the three switched views and the ended overlay; from then on
 * refresh() copies the whole model state into the widgets on changed() and on a slow ticker. The
 * stage and chat are placed by hand in layoutBody(), which runs on resizes, chat animation steps
 * and at the end of refresh(). start() must be called to begin the visit, and the destructor
 * disposes of the model.
 */
#include "app/live/video_room/video_live_room_page.h"

#include "app/live/video_room/video_room_style.h"
#include "app/rtc/rtc_video_view.h"
#include "app/core/l10n/app_strings.h"
#include "app/live/gifts/live_gift_effects.h"
#include "app/live/common/live_fade_stack.h"
#include "app/live/common/live_icon_button.h"
#include "app/live/common/meeting_room_host.h"
#include "app/live/video_room/video_live_room_model.h"
#include "app/live/voice_room/voice_room_layout.h"
#include "app/live/voice_room/voice_room_controls.h"
#include "app/live/voice_room/voice_room_sheets.h"
#include "app/live/voice_room/voice_room_widgets.h"
#include "app/ui/app_confirm_dialog.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/app_spinner.h"
#include "app/ui/app_text_field.h"
#include "app/ui/theme_fill.h"
#include "app/ui/theme_look.h"
#include "app/ui/user_avatar.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVariantAnimation>

namespace {

QString videoLiveRoomPageText(const char *key)
{
    return AppStrings::s(QString::fromLatin1(key));
}

QLabel *label(const QString &text, const TextLook &look, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // Names, titles and error texts come from outside the page, so markup in them is shown as
    // typed instead of being rendered.
    l->setTextFormat(Qt::PlainText);
    l->setFont(look.font());
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, look.ink());
    l->setPalette(pal);
    return l;
}

void setColor(QLabel *l, QRgb color)
{
    QPalette pal = l->palette();
    // fromRgba() keeps the alpha part, which the plain QColor(QRgb) constructor drops.
    pal.setColor(QPalette::WindowText, QColor::fromRgba(color));
    l->setPalette(pal);
}

// The rounded 16:9 stage: a gradient frame while live, else a thin light border.
class StageFrame : public QWidget
{
public:
    using QWidget::QWidget;
    // Written by refresh() and read at the next paint.
    bool live = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Inset by half of the 1.2 pixel pen, so the frame's stroke stays inside the widget and is
        // not cut off at the edges.
        path.addRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), LiveStyle::VideoRoom::kStageRadius, LiveStyle::VideoRoom::kStageRadius);
        p.fillPath(path, QColor::fromRgba(RoomTone::stage()));
        if (live) {
            QLinearGradient g(rect().topLeft(), rect().bottomRight());
            g.setColorAt(0, QColor::fromRgba(RoomTone::pink()));
            g.setColorAt(1, QColor::fromRgba(RoomTone::cyan()));
            p.setPen(QPen(QBrush(g), 1.2));
        } else {
            p.setPen(QPen(QColor::fromRgba(RoomTone::stageEdge()), 1));
        }
        p.drawPath(path);
    }
};

// A picture blurred by about `radius` pixels: shrunk by that factor and
// smoothly scaled back (one cheap pass, done when the veil appears).
QImage blurred(const QImage &picture, int radius)
{
    if (picture.isNull())
        return {};
    // With a radius of 10, a 640x360 picture shrinks to 64x36 and is stretched back to 640x360.
    // The lower bound of 1 keeps a picture smaller than the radius from shrinking to an empty
    // size.
    const QSize small(std::max(1, picture.width() / radius), std::max(1, picture.height() / radius));
    return picture.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The veil over a stalled stage: what was under it, blurred and darkened,
// with a turning ring and the buffering text.
class BufferingVeil : public QWidget
{
public:
    explicit BufferingVeil(QWidget *parent)
        : QWidget(parent), m_ring(new AppSpinner(LiveStyle::VideoRoom::kVeilRing, LiveStyle::VideoRoom::kVeilRingStroke, LiveStyle::VideoRoom::kVeilText.color, this))
    {
    }
    // What lies under the veil, read each time the veil appears.
    std::function<QImage()> backdrop;

protected:
    // The backdrop is taken once per appearance, so the veil shows a still picture however long
    // the stall lasts. Without a source it stays null and paintEvent() leaves it out.
    void showEvent(QShowEvent *) override { m_backdrop = backdrop ? blurred(backdrop(), LiveStyle::VideoRoom::kVeilBlur) : QImage(); }
    void resizeEvent(QResizeEvent *) override
    {
        // The ring is a child widget while the text is painted. Both take their place from
        // ringBox(), so the ring has to be moved whenever the size changes.
        const QRectF ring = ringBox().adjusted(0.5, 0.5, -0.5, -0.5);
        m_ring->move(qRound(ring.left()), qRound(ring.top()));
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), LiveStyle::VideoRoom::kVeilRadius, LiveStyle::VideoRoom::kVeilRadius);
        // The clip gives the square backdrop image the same rounded corners as the fills.
        p.setClipPath(path);
        // Laid first as a base for the case without a backdrop; the darkening tint then goes over
        // whichever of the two is there.
        p.fillPath(path, QColor::fromRgba(RoomTone::stage()));
        if (!m_backdrop.isNull())
            p.drawImage(rect(), m_backdrop);
        p.fillPath(path, QColor::fromRgba(RoomTone::stageVeil()));
        p.setPen(LiveStyle::VideoRoom::kVeilText.ink());
        p.setFont(LiveStyle::VideoRoom::kVeilText.font());
        p.drawText(QRectF(0, ringBox().bottom() + LiveStyle::VideoRoom::kVeilTextGap, width(), LiveStyle::VideoRoom::kVeilTextHeight),
                   Qt::AlignHCenter | Qt::AlignTop, videoLiveRoomPageText("videoLive.buffering"));
    }

private:
    // Where the turning ring sits, the text below it.
    QRectF ringBox() const
    {
        const qreal side = LiveStyle::VideoRoom::kVeilRingBox;
        // Centred across the width, with the top edge kVeilRingRise above the middle, which leaves
        // space below for the text.
        return QRectF(width() / 2.0 - side / 2, height() / 2.0 - LiveStyle::VideoRoom::kVeilRingRise, side, side);
    }

    QImage m_backdrop;
    AppSpinner *m_ring;
};

// The frosted pill in the stage's lower left corner: the host's avatar, name
// and how many are watching.
class HostBar : public QWidget
{
public:
    // Name and count start empty and are filled by set(). The bar is not in a layout of the stage,
    // so layoutBody() sizes it from the size hint of this row.
    explicit HostBar(QWidget *parent) : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(LiveStyle::VideoRoom::kHostBarPadding);
        row->setSpacing(LiveStyle::VideoRoom::kHostBarSpacing);
        UserAvatarInfo info;
        info.size = LiveStyle::VideoRoom::kHostAvatar;
        info.circle = true;
        m_avatar = new UserAvatar(info, this);
        m_name = label(QString(), LiveStyle::VideoRoom::kHostName, this);
        m_name->setObjectName(QStringLiteral("video-live-host-name"));
        m_count = label(QString(), LiveStyle::VideoRoom::kWatching, this);
        row->addWidget(m_avatar);
        row->addWidget(m_name);
        row->addWidget(m_count);
    }
    void set(const QString &hostId, const QString &name, int watching)
    {
        // refresh() runs often, so the avatar is given new data only when the id or name differs.
        // The two labels are cheap enough to set each time.
        if (m_avatar->info().id != hostId || m_avatar->info().name != name) {
            UserAvatarInfo info = m_avatar->info();
            info.id = hostId;
            info.name = name;
            m_avatar->setInfo(info);
        }
        m_name->setText(name);
        m_count->setText(videoLiveRoomPageText("videoLive.watching") + QString::number(watching));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Half the height makes the ends fully round, up to the style's maximum: a bar 36 high
        // gets a radius of 18 if the maximum allows it.
        const qreal r = std::min(LiveStyle::VideoRoom::kHostBarMaxRadius, height() / 2.0);
        // Half a pixel on each side keeps the one pixel outline within the widget.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
        p.fillPath(path, QColor::fromRgba(RoomTone::glassPanel()));
        p.setPen(QPen(QColor::fromRgba(RoomTone::glassEdge()), 1));
        p.drawPath(path);
    }

private:
    UserAvatar *m_avatar;
    QLabel *m_name;
    QLabel *m_count;
};

} // namespace

VideoLiveRoomPage::VideoLiveRoomPage(MeetingSummary meeting, QString userId, QString nickname, QString avatarUrl,
                                     MeetingRoomHostController *host, RtcRoomFactory rooms, QWidget *parent,
                                     QString apiBase)
    : QWidget(parent)
    , m_model(new VideoLiveRoomModel(std::move(meeting), std::move(userId), std::move(nickname), std::move(avatarUrl),
                                     std::move(apiBase), std::move(rooms), this))
    , m_host(host)
    , m_gifts(new LiveGiftEffectController(this))
{
    setObjectName(QStringLiteral("video-live-room-page"));
    // Each step stores the width and lays the body out again, so the stage grows or shrinks
    // together with the chat.
    m_chatWidthAnimation = new QVariantAnimation(this);
    m_chatWidthAnimation->setDuration(180);
    m_chatWidthAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_chatWidthAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_chatWidth = v.toInt();
        layoutBody();
    });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    // refresh() selects a view by its index, so the order of the addWidget() calls must match the
    // numbers it passes to fadeTo().
    m_states = new LiveFadeStack(LiveStyle::VideoRoom::kStatesFadeMs, this);
    // 0 connecting, 1 error, 2 video
    m_states->addWidget(buildConnecting());
    m_states->addWidget(buildFailed());
    m_states->addWidget(buildVideoBody());
    column->addWidget(m_states, 1);
    // The overlay stays out of the column layout because it covers the whole page, header
    // included; resizeEvent() gives it its size.
    buildEnded();

    connect(m_model, &VideoLiveRoomModel::changed, this, &VideoLiveRoomPage::refresh);
    connect(m_model, &VideoLiveRoomModel::toast, this, [this](const QString &text) { AppSnackBar::show(this, text); });
    connect(m_model, &VideoLiveRoomModel::giftEvent, m_gifts, &LiveGiftEffectController::add);
    // closed() arrives after leave() has released the room, and only then is the host asked to
    // take the page away.
    connect(m_model, &VideoLiveRoomModel::closed, this, [this]() {
        if (m_host)
            m_host->close();
    });
    // Re-reads the model every 5 s even when no changed() arrives, so the schedule label and the
    // ended state do not depend on a signal.
    m_ticker.start(5000);
    connect(&m_ticker, &QTimer::timeout, this, &VideoLiveRoomPage::refresh);
    // Must follow the build calls, since refresh() uses widgets from all of them without null
    // checks.
    refresh();
}

VideoLiveRoomPage::~VideoLiveRoomPage()
{
    // A newer page's hang-up action stays.
    if (m_host && m_host->roomPage() == this)
        m_host->onHangup = nullptr;
    // The model is a child object, deleted only in the base class destructor. Disposing of it here
    // ends its work while the page's members still exist.
    m_model->dispose();
}

// The hang-up action holds the model weakly, because the host may call it after the page is gone.
// It goes straight to leave(), without the question that confirmLeave() asks.
void VideoLiveRoomPage::start()
{
    // Set once the host holds this page, so a refused open leaves the open room's action alone.
    if (m_host)
        m_host->onHangup = [self = QPointer<VideoLiveRoomModel>(m_model)]() -> QCoro::Task<void> {
            if (self)
                co_await self->leave();
        };
    m_model->start();
}

QWidget *VideoLiveRoomPage::buildConnecting()
{
    auto *connecting = new QWidget(this);
    auto *connectingColumn = new QVBoxLayout(connecting);
    // Equal stretches above and below keep the text in the vertical middle.
    connectingColumn->addStretch(1);
    connectingColumn->addWidget(label(videoLiveRoomPageText("videoLive.connecting"), LiveStyle::VideoRoom::kConnectingText, connecting),
                                0, Qt::AlignHCenter);
    connectingColumn->addStretch(1);
    return connecting;
}

QWidget *VideoLiveRoomPage::buildFailed()
{
    auto *failed = new QWidget(this);
    auto *failedColumn = new QVBoxLayout(failed);
    failedColumn->setContentsMargins(LiveStyle::VideoRoom::kFailedPadding);
    failedColumn->addStretch(1);
    // Left empty here; refresh() fills it from the model's error.
    m_error = label(QString(), LiveStyle::VideoRoom::kErrorText, failed);
    m_error->setObjectName(QStringLiteral("video-live-error"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    failedColumn->addWidget(m_error);
    failedColumn->addSpacing(LiveStyle::VideoRoom::kRetryGap);
    auto *retry = new RoomPillButton(videoLiveRoomPageText("videoLive.retry"), QStringLiteral("refresh"), failed);
    retry->setObjectName(QStringLiteral("video-live-retry"));
    // The model answers by setting connecting, so the next refresh() switches from this view to
    // the connecting one.
    connect(retry, &QAbstractButton::clicked, this, [this]() { m_model->retryFromError(); });
    failedColumn->addWidget(retry, 0, Qt::AlignHCenter);
    failedColumn->addStretch(1);
    return failed;
}

// Builds the cover shown when the schedule or the live show is over. It starts hidden, and
// refresh() decides on its visibility and texts.
void VideoLiveRoomPage::buildEnded()
{
    m_ended = new ThemeFill(&RoomTone::overlay, this);
    m_ended->setObjectName(QStringLiteral("video-live-ended"));
    auto *endedColumn = new QVBoxLayout(m_ended);
    endedColumn->addStretch(1);
    m_endedTitle = label(QString(), LiveStyle::VideoRoom::kEndedTitle, m_ended);
    endedColumn->addWidget(m_endedTitle, 0, Qt::AlignHCenter);
    endedColumn->addSpacing(LiveStyle::VideoRoom::kEndedHintGap);
    m_endedHint = label(QString(), LiveStyle::VideoRoom::kEndedHint, m_ended);
    endedColumn->addWidget(m_endedHint, 0, Qt::AlignHCenter);
    endedColumn->addSpacing(LiveStyle::VideoRoom::kEndedBackGap);
    auto *back = new RoomPillButton(videoLiveRoomPageText("common.back"), QString(), m_ended);
    // Leaves directly, unlike the header's back button, which goes through confirmLeave().
    connect(back, &QAbstractButton::clicked, this, [this]() { m_model->leave(); });
    endedColumn->addWidget(back, 0, Qt::AlignHCenter);
    endedColumn->addStretch(1);
    m_ended->hide();
}

QWidget *VideoLiveRoomPage::buildHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("video-live-header"));
    auto *row = new QHBoxLayout(header);
    // The desktop's own title bar holds the window's buttons: no room is
    // kept for them left of the back button.
    row->setContentsMargins(LiveStyle::VideoRoom::kHeaderPadding);
    row->setSpacing(LiveStyle::VideoRoom::kHeaderSpacing);
    // Captures by reference, which is fine because it is used only inside this function. Without a
    // fill the button gets an empty colour reference; hang-up passes its own colours.
    const auto iconButton = [&](const char *icon, const char *name, const QString &tip, ColorRef fill = {},
                                ColorRef foreground = &RoomTone::text) {
        auto *b = liveIconButton(QString::fromLatin1(icon), LiveStyle::VideoRoom::kHeaderButton, std::move(fill), std::move(foreground),
                                 header, LiveStyle::VideoRoom::kHeaderButtonRadius);
        b->setObjectName(QString::fromLatin1(name));
        b->setIconSize(LiveStyle::VideoRoom::kHeaderButtonIcon);
        b->setToolTip(tip);
        return b;
    };
    auto *back = iconButton("arrow_back", "video-live-back", videoLiveRoomPageText("common.back"));
    // Back and hang-up share confirmLeave(), so a live host gets the same question from either.
    connect(back, &QAbstractButton::clicked, this, [this]() { confirmLeave(); });
    auto *minimize = iconButton("remove", "video-live-minimize", videoLiveRoomPageText("live.minimize"));
    // Touches only the host controller: the model is not told, so connection, microphone and
    // camera carry on.
    connect(minimize, &QAbstractButton::clicked, this, [this]() {
        if (m_host)
            m_host->minimize();
    });
    row->addWidget(back);
    row->addWidget(minimize);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(LiveStyle::VideoRoom::kTitleSpacing);
    m_title = label(videoLiveRoomPageText("videoLive.title"), LiveStyle::VideoRoom::kTitle, header);
    m_title->setObjectName(QStringLiteral("video-live-title"));
    m_liveBadge = label(QStringLiteral("● LIVE"), LiveStyle::VideoRoom::kLiveBadge, header);
    m_liveBadge->setObjectName(QStringLiteral("video-live-badge"));
    // The placeholders are numbered by argument, not by position: %1 is the border colour, %2 the
    // background, %3 and %4 the vertical and horizontal padding, %5 the radius. HexArgb keeps the
    // alpha that a plain colour name would lose.
    m_liveBadge->setStyleSheet(QStringLiteral("padding:%3px %4px;border:1px solid %1;border-radius:%5px;background:%2;")
                                   .arg(QColor::fromRgba(RoomTone::red()).name(QColor::HexArgb),
                                        // laid over the page tone, so the glow behind the header cannot thin it
                                        roomLaidOver(QColor::fromRgba(RoomTone::page()), QColor::fromRgba(RoomTone::redSoft()))
                                            .name(QColor::HexArgb),
                                        QString::number(LiveStyle::VideoRoom::kLiveBadgePadY), QString::number(LiveStyle::VideoRoom::kLiveBadgePadX),
                                        QString::number(LiveStyle::VideoRoom::kLiveBadgeRadius)));
    titleRow->addWidget(m_title);
    titleRow->addWidget(m_liveBadge);
    titleRow->addStretch(1);
    titles->addLayout(titleRow);
    auto *subtitles = new QHBoxLayout;
    subtitles->setSpacing(LiveStyle::VideoRoom::kSubtitleSpacing);
    m_meetingNumber = label(videoLiveRoomPageText("live.meetingId") + u' ' + m_model->meeting().id, LiveStyle::VideoRoom::kSubtitle,
                            header);
    m_meetingNumber->setObjectName(QStringLiteral("video-live-meeting-number"));
    m_meetingNumber->setTextFormat(Qt::PlainText);
    // Lets the user select the number with the mouse in order to copy it.
    m_meetingNumber->setTextInteractionFlags(Qt::TextSelectableByMouse);
    subtitles->addWidget(m_meetingNumber);
    m_schedule = label(QString(), LiveStyle::VideoRoom::kSubtitle, header);
    m_schedule->setObjectName(QStringLiteral("video-live-schedule"));
    subtitles->addWidget(m_schedule);
    subtitles->addStretch(1);
    titles->addLayout(subtitles);
    // The stretch gives the titles all spare width, which pushes the buttons that follow to the
    // right edge.
    row->addLayout(titles, 1);

    // Starts with a placeholder look. Text, icon, danger colour, visibility and enabled state all
    // come from refresh().
    m_egress = new RoomPillButton(QString(), QStringLiteral("play_arrow"), header);
    m_egress->setObjectName(QStringLiteral("video-live-egress"));
    m_egress->setCompact(true);
    connect(m_egress, &QAbstractButton::clicked, this, [this]() { m_model->toggleVideoLive(); });
    row->addWidget(m_egress);
    m_mic = iconButton("mic", "video-live-mic", QString());
    // Asks for the opposite of the model's state, not the button's. The model changes its flag and
    // emits changed(), which then updates the icon.
    connect(m_mic, &QAbstractButton::clicked, this, [this]() { m_model->setMicOn(!m_model->micOn()); });
    m_camera = iconButton("videocam", "video-live-camera", QString());
    connect(m_camera, &QAbstractButton::clicked, this, [this]() { m_model->setCameraOn(!m_model->cameraOn()); });
    row->addWidget(m_mic);
    row->addWidget(m_camera);
    auto *gifts = iconButton("card_giftcard", "video-live-gifts", videoLiveRoomPageText("live.giftTitle"));
    connect(gifts, &QAbstractButton::clicked, this, &VideoLiveRoomPage::showGiftSheet);
    auto *audience = iconButton("people", "video-live-audience", videoLiveRoomPageText("live.audienceTitle"));
    connect(audience, &QAbstractButton::clicked, this, &VideoLiveRoomPage::showAudiencePanel);
    row->addWidget(gifts);
    row->addWidget(audience);
    auto *hangup = iconButton("call_end", "video-live-hangup", videoLiveRoomPageText("call.hangup"), &RoomTone::redTint, &RoomTone::red);
    connect(hangup, &QAbstractButton::clicked, this, [this]() { confirmLeave(); });
    row->addWidget(hangup);
    return header;
}

// Children created later lie above earlier ones, so the order here is the stacking on the stage:
// video, no-video text, placeholder, veil, host bar. Moving a constructor call changes what covers
// what.
QWidget *VideoLiveRoomPage::buildVideoBody()
{
    m_body = new QWidget(this);
    // Body and stage are watched because their contents are placed by hand; eventFilter() turns
    // their resizes into layoutBody() calls.
    m_body->installEventFilter(this);
    auto *stage = new StageFrame(m_body);
    m_stage = stage;
    m_stage->setObjectName(QStringLiteral("video-live-stage"));
    m_stage->installEventFilter(this);
    m_video = new RtcVideoView(m_stage);
    m_video->setBackground(QColor::fromRgba(RoomTone::stage()));
    m_noVideo = label(QString(), LiveStyle::VideoRoom::kNoVideoText, m_stage);
    m_noVideo->setAlignment(Qt::AlignCenter);
    m_placeholder = new ThemeFill(&RoomTone::videoPlaceholder, LiveStyle::VideoRoom::kStageRadius, m_stage);
    m_placeholder->setObjectName(QStringLiteral("video-live-placeholder"));
    auto *placeholderColumn = new QVBoxLayout(m_placeholder);
    placeholderColumn->addStretch(1);
    m_placeholderText = label(QString(), LiveStyle::VideoRoom::kPlaceholderText, m_placeholder);
    m_placeholderHint = label(videoLiveRoomPageText("videoLive.waitingHint"), LiveStyle::VideoRoom::kPlaceholderHint, m_placeholder);
    placeholderColumn->addWidget(m_placeholderText, 0, Qt::AlignHCenter);
    placeholderColumn->addSpacing(LiveStyle::VideoRoom::kPlaceholderHintGap);
    placeholderColumn->addWidget(m_placeholderHint, 0, Qt::AlignHCenter);
    placeholderColumn->addStretch(1);
    auto *veil = new BufferingVeil(m_stage);
    veil->setObjectName(QStringLiteral("video-live-buffering"));
    veil->backdrop = [this]() {
        // Grabs whichever of the two is showing when the veil appears, or nothing if neither is.
        // The veil is a sibling, not a child, so it is not part of the grabbed picture.
        QWidget *under = m_video->isVisible() ? static_cast<QWidget *>(m_video) : m_noVideo;
        return under->isVisible() ? under->grab().toImage() : QImage();
    };
    m_buffering = veil;
    m_hostBar = new HostBar(m_stage);
    m_hostBar->setObjectName(QStringLiteral("video-live-host-bar"));

    m_chat = new RoomChatPanel(m_body);
    // The panel and the strip share one place in the body; setChatCollapsed() decides which of
    // them shows.
    m_chat->onSend = [this]() { sendChat(); };
    m_chat->onCollapse = [this]() { setChatCollapsed(true); };
    m_strip = new RoomChatStrip(Qt::Vertical, m_body);
    connect(m_strip, &QAbstractButton::clicked, this, [this]() { setChatCollapsed(false); });
    m_overlay = new LiveGiftEffectOverlay(m_gifts, {}, m_body);
    m_pill = label(QString(), LiveStyle::VideoRoom::kReconnectText, m_body);
    m_pill->setObjectName(QStringLiteral("video-live-reconnect"));
    // %1 is the background, %2 the corner radius, %3 and %4 the vertical and horizontal padding.
    m_pill->setStyleSheet(QStringLiteral("background:%1;border-radius:%2px;padding:%3px %4px;")
                              .arg(QColor::fromRgba(RoomTone::pill()).name(QColor::HexArgb),
                                   QString::number(LiveStyle::VideoRoom::kReconnectRadius), QString::number(LiveStyle::VideoRoom::kReconnectPadY),
                                   QString::number(LiveStyle::VideoRoom::kReconnectPadX)));
    return m_body;
}

void VideoLiveRoomPage::setChatCollapsed(bool collapsed)
{
    m_chatCollapsed = collapsed;
    const int target = collapsed ? LiveStyle::VideoRoom::kChatStripWidth : LiveStyle::VideoRoom::kChatWidth;
    // The running animation is stopped first and the next one starts from the current m_chatWidth,
    // so reversing halfway continues from there without a jump.
    m_chatWidthAnimation->stop();
    // On a hidden page, or when the width is already right, there is nothing to animate and the
    // target is taken at once.
    if (isVisible() && m_chatWidth != target) {
        m_chatWidthAnimation->setStartValue(m_chatWidth);
        m_chatWidthAnimation->setEndValue(target);
        m_chatWidthAnimation->start();
    } else {
        m_chatWidth = target;
    }
    // Swaps the panel and the strip immediately, before the first animation step arrives.
    layoutBody();
    refresh();
}

void VideoLiveRoomPage::showGiftSheet()
{
    // The session decides whether the sheet may open; a refusal needs nothing further from this
    // page.
    if (m_model->session().mayOpenGiftSheet())
        showLiveRoomGiftSheet(this, m_model);
}

void VideoLiveRoomPage::showAudiencePanel()
{
    showLiveRoomAudiencePanel(this, m_model);
}

QCoro::Task<void> VideoLiveRoomPage::confirmLeave()
{
    QPointer<VideoLiveRoomPage> self(this);
    // Only a host who is live is asked, because only then would leaving interrupt a running show.
    // With leave() already under way the question is skipped as well.
    if (m_model->isHost() && m_model->isLive() && !m_model->leaving()) {
        AppConfirmOptions options;
        options.confirmLabel = AppStrings::s(QStringLiteral("call.hangup"));
        options.tone = AppConfirmTone::Danger;
        const std::optional<bool> ok = co_await showAppConfirmDialog(
            this, AppStrings::s(QStringLiteral("live.leaveTitle")), AppStrings::s(QStringLiteral("videoLive.leaveWhileLive")),
            options);
        // A dialog closed without an answer gives no value and counts as "stay". The page may also
        // have been deleted while the dialog was open.
        if (!self || !ok.value_or(false))
            co_return;
    }
    // closed() is sent during this wait and may lead to the page's removal, so nothing after it
    // may use members.
    co_await m_model->leave();
}

void VideoLiveRoomPage::sendChat()
{
    QPointer<VideoLiveRoomPage> self(this);
    const QString text = m_chat->input()->text();
    // The lambda captures nothing and takes its values as parameters. Parameters are copied into
    // the coroutine, whereas captures would vanish with the temporary lambda at the end of this
    // statement, before the wait is over.
    [](QPointer<VideoLiveRoomPage> self, QString text) -> QCoro::Task<void> {
        const bool sent = co_await self->m_model->sendChat(text);
        // The input is cleared only after a successful send, so a failed message stays there to be
        // sent again.
        if (self && sent) {
            self->m_chat->input()->clear();
            self->m_chat->scrollToEnd(); // the own message shows at the end
        }
    }(self, text);
}

void VideoLiveRoomPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(RoomTone::page()));
    // A glow above the middle: on a 1200x800 page its centre is (600, 240) and its radius 0.7 x
    // 1200 = 840. The outer stop equals the page tone, so the glow fades without an edge.
    QRadialGradient g(QPointF(width() * 0.5, height() * 0.3), std::max(width(), height()) * 0.7);
    g.setColorAt(0, QColor::fromRgba(RoomTone::glow()));
    g.setColorAt(1, QColor::fromRgba(RoomTone::page()));
    p.fillRect(rect(), g);
}

void VideoLiveRoomPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The overlay belongs to no layout, so it has to follow the page's size by hand.
    m_ended->setGeometry(rect());
    layoutBody();
}

bool VideoLiveRoomPage::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_body || watched == m_stage) && event->type() == QEvent::Resize)
        layoutBody();
    // The event is only observed; the base class result lets the watched widget handle its resize
    // as usual.
    return QWidget::eventFilter(watched, event);
}

void VideoLiveRoomPage::layoutBody()
{
    // A layout request can come before buildVideoBody() has run, when there is nothing to place
    // yet.
    if (!m_body)
        return;
    const int inset = LiveStyle::VideoRoom::kBodyInset;
    const QRect area = m_body->rect().adjusted(inset, inset, -inset, -inset);
    const int chatWidth = m_chatWidth;
    // QRect::right() is left + width - 1, hence the + 1. An area from 12 with width 1000 has
    // right() at 1011; a 300 wide chat then starts at 712 and ends exactly at 1011.
    const QRect chat(area.right() - chatWidth + 1, area.top(), chatWidth, area.height());
    m_chat->setVisible(!m_chatCollapsed);
    m_strip->setVisible(m_chatCollapsed);
    m_chat->setGeometry(chat);
    m_strip->setGeometry(chat);
    // The stage gets what the chat leaves, less one inset as the gap between them. In a very
    // narrow window the result would be negative, so it stops at 0.
    const QRect room(area.left(), area.top(), std::max(0, area.width() - chatWidth - inset), area.height());
    // Full width is tried first, then full height. In a 1000x500 space, 1000 wide needs a height
    // of 562, which is too much, so the stage becomes 888x500 and is centred with 56 pixels on its
    // left.
    QSize stage(room.width(), room.width() * 9 / 16);
    if (stage.height() > room.height())
        stage = QSize(room.height() * 16 / 9, room.height());
    const QRect stageRect(room.left() + (room.width() - stage.width()) / 2, room.top() + (room.height() - stage.height()) / 2,
                          stage.width(), stage.height());
    // Resizing the stage comes back here through eventFilter(). In that nested call the geometry
    // already matches, so it goes no deeper.
    if (m_stage->geometry() != stageRect)
        m_stage->setGeometry(stageRect);
    const int frame = LiveStyle::VideoRoom::kStageInset;
    // Read after the stage has its new geometry, so the four layers below fit the current size.
    const QRect inner = m_stage->rect().adjusted(frame, frame, -frame, -frame);
    m_video->setGeometry(inner);
    m_noVideo->setGeometry(inner);
    m_placeholder->setGeometry(inner);
    m_buffering->setGeometry(inner);
    // The name and the watcher count change the bar's width, so it is measured again on each pass
    // before being moved to the lower left corner.
    m_hostBar->resize(m_hostBar->sizeHint());
    m_hostBar->move(LiveStyle::VideoRoom::kHostBarInset, m_stage->height() - m_hostBar->height() - LiveStyle::VideoRoom::kHostBarInset);
    m_overlay->setGeometry(m_body->rect());
    m_pill->adjustSize();
    m_pill->move((m_body->width() - m_pill->width()) / 2, LiveStyle::VideoRoom::kReconnectTop);
    // The order matters: effects rise above stage and chat, then the pill above the effects, so a
    // gift cannot cover the reconnection notice.
    m_overlay->raise();
    m_pill->raise();
}

// Sets the widgets from the model alone and keeps no memory of the last call, so it may run at any
// time and as often as needed once the page is built.
void VideoLiveRoomPage::refresh()
{
    const VideoLiveRoomModel &m = *m_model;
    const bool ended = m.scheduleEnded();
    m_liveBadge->setVisible(m.isLive());
    // The meeting's name, as the room card and the pill show it.
    QString title = m.snapshot() && !m.snapshot()->meetingName.isEmpty() ? m.snapshot()->meetingName : m.meeting().title;
    m_title->setText(title.isEmpty() ? videoLiveRoomPageText("videoLive.title") : title);
    const bool scheduled = m.meeting().startTime > 0;
    m_schedule->setVisible(scheduled);
    if (scheduled) {
        m_schedule->setText(roomScheduleLabel(m.meeting(), m.isLive()));
        // The quiet colour is for a meeting in its scheduled time, or one already live before it.
        // Other cases, such as an upcoming meeting that is not live, stand out in gold.
        setColor(m_schedule, m.meeting().isOngoing() || (m.isLive() && m.meeting().isUpcoming()) ? RoomTone::muted() : RoomTone::gold());
    }
    m_egress->setVisible(m.isHost());
    m_egress->setText(videoLiveRoomPageText(m.isLive() ? "videoLive.stop" : "videoLive.start"));
    m_egress->setIconName(m.togglingLive() ? QStringLiteral("hourglass_top")
                                           : m.isLive() ? QStringLiteral("stop") : QStringLiteral("play_arrow"));
    m_egress->setDanger(m.isLive());
    // Locked while a request is running, which prevents a second one, and also once the schedule
    // has ended.
    m_egress->setEnabled(!m.togglingLive() && !ended);
    m_mic->setIcon(m.micOn() ? QStringLiteral("mic") : QStringLiteral("mic_off"));
    m_mic->setToolTip(videoLiveRoomPageText(m.micOn() ? "videoLive.micOff" : "videoLive.micOn"));
    // Without a media server the switches say why nothing can be switched.
    const bool media = m.room() != nullptr || m.mediaUnavailable();
    // The room is null while a token is fetched or an old room is released, so the switch is off
    // during a join. The camera switch further down also requires the host.
    m_mic->setEnabled(media);
    m_camera->setIcon(m.cameraOn() ? QStringLiteral("videocam") : QStringLiteral("videocam_off"));
    m_camera->setToolTip(videoLiveRoomPageText(m.cameraOn() ? "videoLive.cameraOff" : "videoLive.cameraOn"));
    m_camera->setEnabled(media && m.isHost());

    // Connecting takes precedence over an error, so a retry shows its progress and not the old
    // message.
    m_states->fadeTo(m.connecting() ? 0 : m.error() ? 1 : 2);
    m_error->setText(m.error().value_or(QString()));

    // The stage.
    static_cast<StageFrame *>(m_stage)->live = m.isLive();
    const auto placeholder = m.audiencePlaceholder();
    m_placeholder->setVisible(placeholder.has_value());
    m_placeholderText->setText(placeholder.value_or(QString()));
    // The hint belongs to the waiting text alone, recognised by comparing the strings. An absent
    // placeholder compares unequal and hides it.
    m_placeholderHint->setVisible(placeholder == AppStrings::s(QStringLiteral("videoLive.waitingForHost")));
    // The host sees the own camera, everybody else the host's; the track id can be empty in both
    // cases.
    const QString track = m.isHost() ? m.localVideoTrack() : m.hostVideoTrack();
    m_video->setTrack(m.room(), track);
    // Only the host's view of the own camera is mirrored, as in a mirror; the audience sees the
    // picture unmirrored.
    m_video->setMirrored(m.isHost());
    // Exactly one of placeholder, video and no-video text is switched on: the placeholder wins,
    // otherwise the track decides.
    m_video->setVisible(!placeholder && !track.isEmpty());
    m_noVideo->setVisible(!placeholder && track.isEmpty());
    m_noVideo->setText(m.mediaUnavailable() ? videoLiveRoomPageText("videoLive.mediaUnavailable")
                       : m.isHost()         ? videoLiveRoomPageText("videoLive.cameraOffNotice")
                                            : m.meeting().title);
    // Must come after the video and the no-video text are set, since showing the veil grabs the
    // one that is visible. showBuffering() is also true while reconnecting, but then the pill
    // carries the message.
    m_buffering->setVisible(!placeholder && m.showBuffering() && !m.reconnecting());
    // The seat's nickname, else the name the meeting was created with; the id only when neither is known.
    QString hostName = m.meeting().hostName.isEmpty() ? m.meeting().hostId : m.meeting().hostName;
    if (const auto &snap = m.snapshot()) {
        for (const VoiceRoomSeat &seat : snap->seats) {
            // Only a seat with a nickname that is not empty replaces the fallback; a host seat
            // without one leaves hostName as it was.
            if (seat.userId == m.meeting().hostId && seat.nickname && !seat.nickname->isEmpty()) {
                hostName = *seat.nickname;
                break;
            }
        }
    }
    const int listeners = m.snapshot() ? m.snapshot()->listenerCount : 0;
    static_cast<HostBar *>(m_hostBar)->set(m.meeting().hostId, hostName, listeners);

    // Chat.
    m_chat->setMessages(m.snapshot() ? m.snapshot()->messages : QList<VoiceRoomMessage>{}, m.userId());
    // The room's chat mute spares the host. An ended schedule closes the input for the host too,
    // and the end of a live show closes it for the audience.
    const bool muted = (m.snapshot() && m.snapshot()->chatMuted && !m.isHost()) || ended || m.liveEndedForViewer();
    m_chat->setInput(muted ? QStringLiteral("live.chatMuted") : QStringLiteral("live.chatHint"), muted, m.sendingChat());
    m_strip->setCount(m.snapshot() ? int(m.snapshot()->messages.size()) : 0);

    // Reconnection pill.
    m_pill->setVisible(m.reconnecting() && !m.error() && !m.connecting());
    // The count is above 0 only for retries started by the model, such as 3 of 8. When the room
    // repairs its own connection m_retries is not raised, so the text without numbers is used.
    m_pill->setText(m.retries() > 0 ? videoLiveRoomPageText("videoLive.retrying")
                                          .arg(m.retries())
                                          .arg(VideoLiveRoomModel::kMaxRetries)
                                    : videoLiveRoomPageText("videoLive.reconnecting"));

    // Overlays.
    const bool liveEnded = !ended && m.liveEndedForViewer();
    m_ended->setVisible(ended || liveEnded);
    if (ended) {
        m_endedTitle->setText(videoLiveRoomPageText("videoLive.scheduleEnded"));
        m_endedHint->setText(videoLiveRoomPageText("videoLive.scheduleEndedHint"));
    } else if (liveEnded) {
        m_endedTitle->setText(videoLiveRoomPageText("videoLive.liveEnded"));
        m_endedHint->setText(videoLiveRoomPageText("videoLive.liveEndedHint"));
    }
    // Keeps the overlay above the views and the header, so its back button stays within reach.
    m_ended->raise();
    // Comes last because the new texts change the sizes of the host bar and the pill.
    layoutBody();
}
