/*
 * Shows one visit to a voice room and passes the user's clicks to the model. Data flows one way:
 * the model signals a change, and refresh() reads the whole state again and sets every widget from
 * it, so click handlers do not touch the display themselves, apart from folding the chat and
 * clearing its input. The build functions create the widgets once, mostly empty, and layoutMain()
 * places the grid, chat, strips, banner and gift overlay by hand, because they overlap and fold.
 * The host controller receives the hang-up action, the microphone state and the close request.
 */
#include "app/live/voice_room/voice_room_page.h"

#include "app/core/l10n/app_strings.h"
#include "app/live/common/live_avatar.h"
#include "app/live/gifts/live_gift_effects.h"
#include "app/live/common/meeting_room_host.h"
#include "app/live/voice_room/voice_room_layout.h"
#include "app/live/voice_room/voice_room_controls.h"
#include "app/live/voice_room/voice_room_model.h"
#include "app/live/voice_room/voice_room_seat_dialog.h"
#include "app/live/voice_room/voice_room_sheets.h"
#include "app/live/voice_room/voice_room_style.h"
#include "app/live/voice_room/voice_room_widgets.h"
#include "app/ui/app_confirm_dialog.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/app_text_field.h"
#include "app/ui/theme_look.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVariantAnimation>

namespace {

// Changes the one palette role and keeps the rest of the widget's palette.
void setTextColor(QWidget *w, QRgb color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(color));
    w->setPalette(pal);
}

// Plain text matters here: titles and nicknames come from users, and a label left to detect the
// format would render markup in them.
QLabel *voiceRoomPageLabel(const QString &text, const TextLook &look, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(look.font());
    setTextColor(l, look.ink().rgba());
    return l;
}

// A panel strip of the screen (the bar tone), optionally with a hairline border and radius.
// A blurring strip shows what lies behind it blurred (the header: blur 16).
class BarPanel : public QWidget
{
public:
    BarPanel(qreal radius, bool border, QWidget *parent, int blur = 0)
        : QWidget(parent), m_radius(radius), m_border(border), m_blur(blur)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The order builds the strip up: blurred backdrop, then the bar tone over it, then the
        // hairline. The bar tone must let some light through for the backdrop to show.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Half a pixel inside each edge, so that a line one pixel wide, centred on the path, is
        // not cut off: a strip 100 wide is drawn from 0.5 to 99.5.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
        if (m_blur > 0 && parentWidget()) {
            p.save();
            // The image is a plain rectangle; the clip keeps it inside the rounded corners. It is
            // restored before the border is drawn.
            p.setClipPath(path);
            p.drawImage(rect(), backdrop());
            p.restore();
        }
        p.fillPath(path, QColor::fromRgba(RoomTone::bar()));
        if (m_border) {
            p.setPen(QPen(QColor::fromRgba(RoomTone::hairline()), 1));
            p.drawPath(path);
        }
    }

private:
    // The parent's own painting under the strip (not its children), blurred by
    // shrinking it m_blur times and scaling it back smoothly.
    QImage backdrop() const
    {
        // Starts transparent, so parts the parent does not paint stay clear.
        QImage under(size(), QImage::Format_ARGB32_Premultiplied);
        under.fill(Qt::transparent);
        // The flags leave out the children. Drawing them would paint this strip again from inside
        // its own paint event.
        parentWidget()->render(&under, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
        // With a blur of 16, a strip of 800 by 64 shrinks to 50 by 4 and is scaled back up. A side
        // shorter than the divisor stays at one pixel, as an empty image could not be scaled back.
        const QSize small(std::max(1, width() / m_blur), std::max(1, height() / m_blur));
        return under.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

    qreal m_radius;
    bool m_border;
    // Both the switch and the strength: 0 paints no backdrop, and a larger number shrinks it
    // further.
    int m_blur;
};

// The veil over a meeting past its scheduled end.
class EndedOverlay : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor::fromRgba(RoomTone::overlay())); }
};

} // namespace

// The model and the gift controller are children of the page. The widgets are all built before the
// signals are connected, because refresh() uses them without checking for null.
VoiceRoomPage::VoiceRoomPage(MeetingSummary meeting, QString userId, QString nickname, QString avatarUrl,
                             MeetingRoomHostController *host, RtcRoomFactory rooms, QWidget *parent, QString apiBase)
    : QWidget(parent)
    , m_model(new VoiceRoomModel(std::move(meeting), std::move(userId), std::move(nickname), std::move(avatarUrl),
                                 std::move(apiBase), std::move(rooms), this))
    , m_host(host)
    , m_gifts(new LiveGiftEffectController(this))
{
    setObjectName(QStringLiteral("voice-room-page"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    // The order of the three calls below fixes the indexes that refresh() switches to.
    m_states = new QStackedWidget(this);
    // 0 entering, 1 failed, 2 room
    m_states->addWidget(buildEntering());
    m_states->addWidget(buildFailed());
    m_states->addWidget(buildRoom());
    column->addWidget(m_states, 1);
    // Not part of the column: the veil lies over the whole page, header included, and gets its
    // size in resizeEvent().
    buildEnded();

    connect(m_model, &VoiceRoomModel::changed, this, &VoiceRoomPage::refresh);
    connect(m_model, &VoiceRoomModel::toast, this, [this](const QString &text) { AppSnackBar::show(this, text); });
    connect(m_model, &VoiceRoomModel::giftEvent, m_gifts, &LiveGiftEffectController::add);
    // Sent at the end of the model's exit(), so the host closes the page only after the service
    // and the audio room have been left.
    connect(m_model, &VoiceRoomModel::closed, this, [this]() {
        if (m_host)
            m_host->close();
    });
    // Some of what is shown depends on the schedule and can change without a signal from the
    // model, such as the veil and the schedule chip. Every five seconds it is read again.
    m_ticker.start(5000);
    connect(&m_ticker, &QTimer::timeout, this, &VoiceRoomPage::refresh);
    refresh();
}

VoiceRoomPage::~VoiceRoomPage()
{
    // A newer page's hang-up action stays.
    if (m_host && m_host->roomPage() == this)
        m_host->onHangup = nullptr;
    // Done here and not left to the deletion of the children, so that timers, socket and audio
    // stop while the page is still whole.
    m_model->dispose();
}

void VoiceRoomPage::start()
{
    // Set once the host holds this page: a page whose open was refused leaves the
    // open (maybe minimized) room's action, and so the pill's hang-up, alone.
    if (m_host)
        m_host->onHangup = [self = QPointer<VoiceRoomModel>(m_model)]() -> QCoro::Task<void> {
            if (self)
                co_await self->exit();
        };
    m_model->start();
}

// View 0 of the stack, shown while the model is loading. The stretches above and below keep the
// bar and its text in the middle.
QWidget *VoiceRoomPage::buildEntering()
{
    auto *entering = new QWidget(this);
    auto *enteringColumn = new QVBoxLayout(entering);
    enteringColumn->setSpacing(0);
    enteringColumn->addStretch(1);
    enteringColumn->addWidget(new RoomIndeterminateBar(entering), 0, Qt::AlignHCenter);
    enteringColumn->addSpacing(LiveStyle::VoiceRoom::kEnteringGap);
    enteringColumn->addWidget(voiceRoomPageLabel(AppStrings::s(QStringLiteral("live.entering")), LiveStyle::VoiceRoom::kEnteringText,
                                                 entering),
                              0, Qt::AlignHCenter);
    enteringColumn->addStretch(1);
    return entering;
}

// View 1 of the stack. The text stays empty until refresh() fills in the model's message.
QWidget *VoiceRoomPage::buildFailed()
{
    auto *failed = new QWidget(this);
    auto *failedColumn = new QVBoxLayout(failed);
    failedColumn->setContentsMargins(LiveStyle::VoiceRoom::kFailedPadding);
    failedColumn->addStretch(1);
    auto *errorIcon = new AppIconView(QStringLiteral("error_outline"), LiveStyle::VoiceRoom::kErrorIcon, QColor::fromRgba(RoomTone::red()), failed);
    errorIcon->setObjectName(QStringLiteral("voice-room-error-icon"));
    failedColumn->addWidget(errorIcon, 0, Qt::AlignHCenter);
    failedColumn->addSpacing(LiveStyle::VoiceRoom::kErrorGap);
    m_error = voiceRoomPageLabel(QString(), LiveStyle::VoiceRoom::kErrorText, failed);
    m_error->setObjectName(QStringLiteral("voice-room-error"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    failedColumn->addWidget(m_error);
    failedColumn->addSpacing(LiveStyle::VoiceRoom::kRetryGap);
    auto *retry = new RoomPillButton(AppStrings::s(QStringLiteral("common.retry")), QStringLiteral("refresh"), failed);
    retry->setObjectName(QStringLiteral("voice-room-retry"));
    // enter() clears the error and sets loading again, so the page goes back to the entering view
    // by itself.
    connect(retry, &QAbstractButton::clicked, this, [this]() { m_model->enter(); });
    failedColumn->addWidget(retry, 0, Qt::AlignHCenter);
    failedColumn->addStretch(1);
    return failed;
}

// The veil covers the header and with it the close button, so it brings its own way out.
void VoiceRoomPage::buildEnded()
{
    m_ended = new EndedOverlay(this);
    auto *endedColumn = new QVBoxLayout(m_ended);
    endedColumn->addStretch(1);
    endedColumn->addWidget(voiceRoomPageLabel(AppStrings::s(QStringLiteral("live.endedSnack")), LiveStyle::VoiceRoom::kEndedTitle, m_ended),
                           0, Qt::AlignHCenter);
    endedColumn->addSpacing(LiveStyle::VoiceRoom::kEndedHintGap);
    endedColumn->addWidget(voiceRoomPageLabel(AppStrings::s(QStringLiteral("live.scheduleEndedHint")), LiveStyle::VoiceRoom::kEndedHint,
                                              m_ended),
                           0, Qt::AlignHCenter);
    endedColumn->addSpacing(LiveStyle::VoiceRoom::kEndedBackGap);
    m_endedBack = new RoomPillButton(AppStrings::s(QStringLiteral("common.back")), QString(), m_ended);
    // No question is asked here, as the meeting is over; exit() ignores a second click while it
    // runs.
    connect(m_endedBack, &QAbstractButton::clicked, this, [this]() { m_model->exit(); });
    endedColumn->addWidget(m_endedBack, 0, Qt::AlignHCenter);
    endedColumn->addStretch(1);
    // Hidden until refresh() finds the schedule ended.
    m_ended->hide();
}

QWidget *VoiceRoomPage::buildHeader()
{
    auto *header = new BarPanel(0, false, this, LiveStyle::VoiceRoom::kHeaderBlur);
    header->setObjectName(QStringLiteral("voice-room-header"));
    auto *row = new QHBoxLayout(header);
    // The desktop's own title bar holds the window's buttons: no room is
    // kept for them beside the close button.
    row->setContentsMargins(LiveStyle::VoiceRoom::kHeaderPadding);
    row->setSpacing(LiveStyle::VoiceRoom::kHeaderSpacing);
    auto *close = roomHeaderGhostButton(QStringLiteral("close"), QStringLiteral("live.leaveTitle"), LiveStyle::VoiceRoom::kHeaderButton,
                                        LiveStyle::VoiceRoom::kHeaderButtonIcon, header);
    close->setObjectName(QStringLiteral("voice-room-leave"));
    // Closing ends the visit, after a question. The minimize button beside it only tells the host
    // controller and leaves the model running.
    connect(close, &QAbstractButton::clicked, this, [this]() { confirmExit(); });
    auto *minimize = roomHeaderGhostButton(QStringLiteral("remove"), QStringLiteral("live.minimize"),
                                           LiveStyle::VoiceRoom::kHeaderButton, LiveStyle::VoiceRoom::kHeaderButtonIcon, header);
    minimize->setObjectName(QStringLiteral("voice-room-minimize"));
    connect(minimize, &QAbstractButton::clicked, this, [this]() {
        if (m_host)
            m_host->minimize();
    });
    row->addWidget(close);
    row->addWidget(minimize);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_title = voiceRoomPageLabel(QString(), LiveStyle::VoiceRoom::kTitle, header);
    m_subtitle = voiceRoomPageLabel(QString(), LiveStyle::VoiceRoom::kSubtitle, header);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    // The titles take the spare width, which pushes the live button and the host badge to the
    // right edge.
    row->addLayout(titles, 1);
    // Created without text or icon: refresh() sets both for starting or stopping, and hides the
    // button from everyone but the host.
    m_livePill = new RoomPillButton(QString(), QString(), header);
    m_livePill->setObjectName(QStringLiteral("voice-room-live"));
    m_livePill->setCompact(true);
    connect(m_livePill, &QAbstractButton::clicked, this, [this]() { m_model->toggleLive(); });
    row->addWidget(m_livePill);
    m_hostBadge = new RoomHostBadge(false, header);
    row->addWidget(m_hostBadge);
    return header;
}

// View 2 of the stack: chips, the request strip, the main area and the bottom bar, from top to
// bottom. The main area takes the remaining height.
QWidget *VoiceRoomPage::buildRoom()
{
    auto *room = new QWidget(this);
    auto *column = new QVBoxLayout(room);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(LiveStyle::VoiceRoom::kRoomSpacing);
    m_chips = new QWidget(room);
    auto *chips = new QHBoxLayout(m_chips);
    chips->setContentsMargins(LiveStyle::VoiceRoom::kChipsPadding);
    chips->setSpacing(LiveStyle::VoiceRoom::kChipsSpacing);
    // refresh() addresses the chips by index: 0 schedule, 1 audience, 2 live state, 3 gifts, 4
    // pending requests, 5 chat mute. A new chip in between shifts those numbers and the click
    // handler below.
    for (int i = 0; i < 6; ++i) {
        auto *chip = new RoomChip(m_chips);
        m_chipList.append(chip);
        chips->addWidget(chip);
    }
    m_chipList[1]->onClick = [this]() { showListeners(); };
    chips->addSpacing(LiveStyle::VoiceRoom::kConnectedGap);
    m_connected = voiceRoomPageLabel(QString(), LiveStyle::VoiceRoom::kConnectedText, m_chips);
    chips->addWidget(m_connected);
    chips->addStretch(1);
    column->addWidget(m_chips);

    m_requests = new BarPanel(LiveStyle::VoiceRoom::kRequestsRadius, true, room);
    m_requests->setObjectName(QStringLiteral("voice-room-requests"));
    m_requests->setFixedHeight(LiveStyle::VoiceRoom::kRequestsHeight);
    // Kept as a member because refresh() empties and refills this row each time.
    m_requestRow = new QHBoxLayout(m_requests);
    m_requestRow->setContentsMargins(LiveStyle::VoiceRoom::kRequestsPadding);
    auto *requestsWrap = new QHBoxLayout;
    requestsWrap->setContentsMargins(LiveStyle::VoiceRoom::kRequestsInset);
    requestsWrap->addWidget(m_requests);
    column->addLayout(requestsWrap);

    m_main = new QWidget(room);
    // The children of this area have no layout. The filter sees its size change, also when only
    // the request strip appears or goes and the page itself keeps its size.
    m_main->installEventFilter(this);
    m_grid = new SeatGridView(m_main);
    // The grid, chat and strips report back through callbacks; what follows from them is decided
    // here.
    m_grid->onManage = [this](const VoiceRoomSeat &seat) { manageSeat(seat); };
    m_chat = new RoomChatPanel(m_main);
    m_chat->onSend = [this]() { sendChat(); };
    m_chat->onCollapse = [this]() { setChatCollapsed(true); };
    // One strip for each arrangement: the horizontal one below the breakpoint, the vertical one
    // beside a wide grid. Either opens the chat again.
    m_stripH = new RoomChatStrip(Qt::Horizontal, m_main);
    m_stripV = new RoomChatStrip(Qt::Vertical, m_main);
    for (RoomChatStrip *strip : {m_stripH, m_stripV})
        connect(strip, &QAbstractButton::clicked, this, [this]() { setChatCollapsed(false); });
    // Takes gifts from the controller, which the model's gift events feed, and looks up their
    // details in the session's catalogue by id.
    m_overlay = new LiveGiftEffectOverlay(m_gifts, [this](const QString &id) { return m_model->session().resolveCatalogGift(id); },
                                          m_main);
    m_banner = new RoomStatusBanner(m_main);
    m_banner->setObjectName(QStringLiteral("voice-room-banner"));
    column->addWidget(m_main, 1);
    column->addWidget(buildBottomBar());
    return room;
}

// The microphone and leave-seat buttons are members because refresh() changes them; the others
// look the same throughout and only need their click handlers.
QWidget *VoiceRoomPage::buildBottomBar()
{
    m_bottom = new BarPanel(0, false, this);
    m_bottom->setObjectName(QStringLiteral("voice-room-bottom"));
    auto *row = new QHBoxLayout(m_bottom);
    row->setContentsMargins(LiveStyle::VoiceRoom::kBottomPadding);
    row->setSpacing(LiveStyle::VoiceRoom::kBottomSpacing);
    m_mic = new RoomControlButton(QStringLiteral("mic"), QString(), RoomControlButton::Tone::Idle, m_bottom);
    m_mic->setObjectName(QStringLiteral("voice-room-mic"));
    // One button with three meanings, tested in this order: on a seat it switches the microphone,
    // with a request waiting it takes the request back, and otherwise it asks for a seat.
    // refresh() picks the label by the same conditions, so both places have to change together.
    connect(m_mic, &QAbstractButton::clicked, this, [this]() {
        if (m_model->onSeat())
            m_model->toggleMic();
        else if (m_model->snapshot() && m_model->snapshot()->myRequestStatus == QStringLiteral("pending"))
            m_model->cancelRequest();
        else
            m_model->requestSeat();
    });
    m_leaveSeat = new RoomControlButton(QStringLiteral("logout"), AppStrings::s(QStringLiteral("live.leaveSeat")),
                                        RoomControlButton::Tone::Idle, m_bottom);
    m_leaveSeat->setObjectName(QStringLiteral("voice-room-leave-seat"));
    connect(m_leaveSeat, &QAbstractButton::clicked, this, [this]() { m_model->leaveSeat(); });
    auto *gift = new RoomControlButton(QStringLiteral("card_giftcard"), AppStrings::s(QStringLiteral("live.gift")),
                                       RoomControlButton::Tone::Idle, m_bottom);
    gift->setObjectName(QStringLiteral("voice-room-gift"));
    connect(gift, &QAbstractButton::clicked, this, &VoiceRoomPage::showGiftSheet);
    auto *audience = new RoomControlButton(QStringLiteral("groups"), AppStrings::s(QStringLiteral("live.audience")),
                                           RoomControlButton::Tone::Idle, m_bottom);
    audience->setObjectName(QStringLiteral("voice-room-audience"));
    connect(audience, &QAbstractButton::clicked, this, &VoiceRoomPage::showListeners);
    auto *hangup = new RoomControlButton(QStringLiteral("call_end"), AppStrings::s(QStringLiteral("call.hangup")),
                                         RoomControlButton::Tone::Hangup, m_bottom);
    hangup->setObjectName(QStringLiteral("voice-room-hangup"));
    connect(hangup, &QAbstractButton::clicked, this, [this]() { confirmExit(); });
    row->addWidget(m_mic);
    row->addWidget(m_leaveSeat);
    auto *divider = new QWidget(m_bottom);
    divider->setFixedSize(LiveStyle::VoiceRoom::kBottomDivider);
    // A plain widget does not paint its palette's window colour unless told to fill its
    // background.
    divider->setAutoFillBackground(true);
    QPalette pal = divider->palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(RoomTone::divider()));
    divider->setPalette(pal);
    row->addSpacing(LiveStyle::VoiceRoom::kBottomDividerGap);
    row->addWidget(divider, 0, Qt::AlignTop | Qt::AlignHCenter);
    row->addSpacing(LiveStyle::VoiceRoom::kBottomDividerGap);
    row->addWidget(gift);
    row->addWidget(audience);
    // Keeps the hang-up button at the right edge, away from the others.
    row->addStretch(1);
    row->addWidget(hangup);
    return m_bottom;
}

void VoiceRoomPage::setChatCollapsed(bool collapsed)
{
    // Without this a repeated call would start the animation again.
    if (collapsed == m_chatCollapsed)
        return;
    m_chatCollapsed = collapsed;
    // The chat column's width (or height, below the breakpoint) follows in 180 ms.
    if (!m_chatFold) {
        // Made on first use and kept. Each step stores the fold value, from 0 for open to 1 for
        // folded, and places everything anew.
        m_chatFold = new QVariantAnimation(this);
        m_chatFold->setDuration(180);
        m_chatFold->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_chatFold, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_chatFoldValue = v.toReal();
            layoutMain();
        });
    }
    m_chatFold->stop();
    // Starts from where the fold is now, not from an end: reopened at 0.6, the chat runs from 0.6
    // back to 0 without a jump.
    m_chatFold->setStartValue(m_chatFoldValue);
    m_chatFold->setEndValue(collapsed ? 1.0 : 0.0);
    ThemeLook::animate(m_chatFold);
    // With animations switched off the final value is set directly, so the layout below does not
    // depend on animation steps.
    if (!ThemeLook::animationsEnabled())
        m_chatFoldValue = collapsed ? 1.0 : 0.0;
    // Swaps panel and strip at once; only their size follows the animation.
    layoutMain();
}

void VoiceRoomPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The veil is outside the layouts, so it has to follow the page's size here.
    m_ended->setGeometry(rect());
    layoutMain();
}

// Only watches: the event is passed on to the base class and not swallowed.
bool VoiceRoomPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_main && event->type() == QEvent::Resize)
        layoutMain();
    return QWidget::eventFilter(watched, event);
}

void VoiceRoomPage::layoutMain()
{
    const int w = m_main->width();
    const int h = m_main->height();
    // Measured on the page, not on the main area, so the breakpoint applies to the full width.
    const bool wide = VoiceRoomLayout::wide(width());
    m_chat->setVisible(!m_chatCollapsed);
    m_stripH->setVisible(m_chatCollapsed && !wide);
    m_stripV->setVisible(m_chatCollapsed && wide);
    // The banner floats over the seat grid: while it shows, the grid starts
    // below it so that it hides no seat.
    const QSize banner = m_banner->sizeHint();
    const int bannerTop = LiveStyle::VoiceRoom::kBannerTop;
    // isVisibleTo() is used because isVisible() is false for everything while the page itself is
    // not on screen yet. The grid moves down by the part of the banner that reaches past
    // kSeatGridTop, and not at all when the banner ends above it.
    const int gridTop = m_banner->isVisibleTo(this)
                            ? std::max(0, bannerTop + banner.height() + LiveStyle::VoiceRoom::kBannerGap - LiveStyle::VoiceRoom::kSeatGridTop)
                            : 0;
    int gridWidth = w;
    if (wide) {
        // Goes evenly between the two widths: a fold of 0 gives the full chat, 1 the strip, and
        // 0.5 the width halfway between.
        const int chatWidth = int(std::lround(LiveStyle::VoiceRoom::kChatWidth
                                              + (LiveStyle::VoiceRoom::kChatStripWidth - LiveStyle::VoiceRoom::kChatWidth) * m_chatFoldValue));
        // The gap goes as soon as the chat is folded, not gradually with the width.
        const int gap = m_chatCollapsed ? 0 : LiveStyle::VoiceRoom::kChatGap;
        gridWidth = w - chatWidth - gap - LiveStyle::VoiceRoom::kChatInset;
        m_grid->setGeometry(0, gridTop, gridWidth, h - gridTop);
        const QRect chat(w - chatWidth - LiveStyle::VoiceRoom::kChatInset, LiveStyle::VoiceRoom::kChatTop, chatWidth, h - 2 * LiveStyle::VoiceRoom::kChatTop);
        m_chat->setGeometry(chat);
        // Panel and strip share one rectangle, as only one of them is visible at a time.
        m_stripV->setGeometry(chat);
    } else {
        // Below the breakpoint the open chat takes a share of the height, so it grows and shrinks
        // with the window; the fold then moves it towards the strip's height.
        const qreal open = h * LiveStyle::VoiceRoom::kChatShare;
        const int chatHeight = int(std::lround(open + (LiveStyle::VoiceRoom::kChatStripHeight - open) * m_chatFoldValue));
        // In a low window the chat and the banner can need more than there is; the grid then gets
        // no height instead of a negative one.
        m_grid->setGeometry(0, gridTop, w, std::max(0, h - chatHeight - gridTop));
        const QRect chat(LiveStyle::VoiceRoom::kChatInset, h - chatHeight, w - 2 * LiveStyle::VoiceRoom::kChatInset,
                         chatHeight - LiveStyle::VoiceRoom::kChatBottom);
        m_chat->setGeometry(chat);
        m_stripH->setGeometry(chat);
    }
    m_overlay->setGeometry(m_main->rect());
    // Raised before the banner, so gift effects pass over seats and chat while the banner stays on
    // top of them.
    m_overlay->raise();
    // Centred over the seats (beside the chat column when it is wide).
    m_banner->setGeometry((gridWidth - banner.width()) / 2, bannerTop, banner.width(), banner.height());
    m_banner->raise();
}

// Sets every part of the page from the model's present state, for each change and each tick. It
// can run at any time, so it keeps no memory of the previous state and must not depend on how
// often it is called.
void VoiceRoomPage::refresh()
{
    VoiceRoomModel &m = *m_model;
    const auto &snap = m.snapshot();
    const MeetingSummary &meeting = m.meeting();
    // The snapshot's name comes first, then the title from the meeting summary, and the id when
    // both are empty.
    QString title = snap && !snap->meetingName.isEmpty() ? snap->meetingName : meeting.title;
    if (title.isEmpty())
        title = meeting.id;
    m_title->setText(title);
    m_subtitle->setText(meeting.id);
    const bool host = m.isHost();
    const bool live = snap && snap->isLive();
    m_livePill->setVisible(host);
    m_hostBadge->setVisible(host);
    m_livePill->setText(AppStrings::s(live ? QStringLiteral("live.stopLive") : QStringLiteral("live.startLive")));
    m_livePill->setIconName(live ? QStringLiteral("stop") : QStringLiteral("play_arrow"));
    m_livePill->setDanger(live);
    // Busy blocks a second click while the service is still starting or stopping the live.
    m_livePill->setEnabled(!m.busy());
    m_livePill->updateGeometry();

    // Loading is tested first, and a failure clears it, so a retry shows the entering view and not
    // the old error.
    if (m.loading())
        m_states->setCurrentIndex(0);
    else if (m.error()) {
        m_error->setText(*m.error());
        m_states->setCurrentIndex(1);
    } else {
        m_states->setCurrentIndex(2);
    }

    // Chips.
    const QString scheduleIcon = QStringLiteral("schedule");
    // Gold marks a meeting that is still to come; once it is live, or no longer upcoming, the chip
    // is muted.
    m_chipList[0]->set(scheduleIcon, roomScheduleLabel(meeting, live), meeting.isUpcoming() && !live ? RoomTone::gold() : RoomTone::muted());
    m_chipList[1]->set(QStringLiteral("headset"),
                       AppStrings::f(QStringLiteral("live.audienceCount"),
                                     {{QStringLiteral("n"), QString::number(snap ? snap->listenerCount : 0)}}),
                       RoomTone::muted());
    // Three states in one chip: live now, ended during this visit, or not live. The model tells
    // the last two apart.
    if (live)
        m_chipList[2]->set({}, AppStrings::s(QStringLiteral("live.liveNow")), RoomTone::red(), true);
    else
        m_chipList[2]->set(QStringLiteral("radio"),
                           AppStrings::s(m.liveEnded() ? QStringLiteral("live.liveEnded") : QStringLiteral("live.notLive")),
                           RoomTone::muted());
    const qint64 coins = snap ? snap->totalGiftCoins : 0;
    // The gift chip stays away at zero coins, also while there is no snapshot.
    m_chipList[3]->setVisible(coins > 0);
    m_chipList[3]->set(QStringLiteral("card_giftcard"),
                       AppStrings::f(QStringLiteral("live.giftFlow"), {{QStringLiteral("n"), QString::number(coins)}}),
                       RoomTone::gold());
    // Shown to the host alone: the count is used for both this chip and the strip of requests
    // below.
    const int pending = snap ? int(snap->pendingRequests.size()) : 0;
    m_chipList[4]->setVisible(host && pending > 0);
    m_chipList[4]->set(QStringLiteral("pan_tool"),
                       AppStrings::f(QStringLiteral("live.pendingCount"), {{QStringLiteral("n"), QString::number(pending)}}),
                       RoomTone::pink());
    m_chipList[5]->setVisible(snap && snap->chatMuted);
    m_chipList[5]->set(QStringLiteral("speaker_notes_off"), AppStrings::s(QStringLiteral("live.mutedNow")), RoomTone::red());
    m_connected->setText(AppStrings::s(m.rtc().isConnected() ? QStringLiteral("live.connected")
                                                             : QStringLiteral("live.notConnected")));

    // Requests (host).
    while (QLayoutItem *item = m_requestRow->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    m_requests->setVisible(host && pending > 0);
    if (host && snap) {
        for (const SpeakerRequest &r : snap->pendingRequests) {
            // A missing nickname and an empty one are treated alike: the user id is shown.
            const QString name = r.nickname.value_or(QString()).isEmpty() ? r.userId : *r.nickname;
            auto *avatar = new LiveAvatar(LiveStyle::VoiceRoom::kRequestAvatar, m_requests);
            avatar->setObjectName(QStringLiteral("voice-room-request-avatar"));
            avatar->setFallbackColors(fixedColor(RoomTone::surface()), fixedColor(RoomTone::muted()));
            avatar->set({}, r.userId, {}); // a person icon while the picture is missing
            m_requestRow->addWidget(avatar);
            m_requestRow->addSpacing(LiveStyle::VoiceRoom::kRequestNameGap);
            auto *label = voiceRoomPageLabel(name, LiveStyle::VoiceRoom::kRequestName, m_requests);
            m_requestRow->addWidget(label);
            m_requestRow->addSpacing(LiveStyle::VoiceRoom::kRequestNameGap);
            auto *accept = new RoomPillButton(AppStrings::s(QStringLiteral("common.accept")), QString(), m_requests);
            accept->setObjectName(QStringLiteral("voice-room-request-accept"));
            accept->setCompact(true);
            // The id is copied into the handler, since `r` belongs to a snapshot that the next
            // refresh can replace.
            connect(accept, &QAbstractButton::clicked, this, [this, id = r.userId]() { m_model->approve(id); });
            auto *reject = new RoomPillButton(AppStrings::s(QStringLiteral("common.reject")), QString(), m_requests);
            reject->setCompact(true);
            reject->setGhost(true);
            connect(reject, &QAbstractButton::clicked, this, [this, id = r.userId]() { m_model->reject(id); });
            m_requestRow->addWidget(accept);
            m_requestRow->addSpacing(LiveStyle::VoiceRoom::kRequestButtonsGap);
            m_requestRow->addWidget(reject);
            m_requestRow->addSpacing(LiveStyle::VoiceRoom::kRequestsGap);
        }
        m_requestRow->addStretch(1);
    }

    // Seats and chat.
    m_grid->setSeats(VoiceRoomLayout::seatSlots(snap, host, m.userId(), m.nickname(), m.micEnabled()),
                     m.rtc().speakingUserIds(), host, m.userId());
    m_chat->setMessages(snap ? snap->messages : QList<VoiceRoomMessage>{}, m.userId());
    // The same answer gives both the hint and whether the input is closed; a message being sent is
    // passed on separately.
    const auto hint = VoiceRoomLayout::chatHint(m.scheduleEnded(), snap && snap->chatMuted, host);
    m_chat->setInput(hint.key, hint.disabled, m.sendingChat());
    m_stripH->setCount(snap ? int(snap->messages.size()) : 0);

    // Banner.
    std::optional<VoiceRoomLayout::Banner> banner;
    // Takes the place of the connection banner: with no media server no audio room is joined, so
    // its connection state would tell the user nothing. While the entering or failed view shows,
    // there is no banner at all.
    if (!m.loading() && !m.error() && m.mediaUnavailable())
        banner = VoiceRoomLayout::Banner{AppStrings::s(QStringLiteral("live.mediaUnavailable")), RoomTone::muted(), false};
    else if (!m.loading() && !m.error())
        banner = VoiceRoomLayout::statusBanner({m.rtc().connectionState(), m.onSeat(), host, live, m.liveEnded(),
                                                m.rtc().remoteAudioTrackCount()});
    // Has to be set before layoutMain() at the end, which reads the banner's visibility to place
    // the grid.
    m_banner->setVisible(banner.has_value());
    if (banner)
        m_banner->set(banner->text, banner->color, banner->loading);

    // Bottom bar.
    const bool seated = m.onSeat();
    if (seated) {
        // The icon and tone show the microphone's state, the label what a click does.
        m_mic->set(m.micEnabled() ? QStringLiteral("mic") : QStringLiteral("mic_off"),
                   AppStrings::s(m.micEnabled() ? QStringLiteral("live.mute") : QStringLiteral("live.unmute")),
                   m.micEnabled() ? RoomControlButton::Tone::Idle : RoomControlButton::Tone::Muted);
    } else {
        // Without a seat the button is about the request, and its icon is a raised hand in both
        // cases.
        const bool pendingMine = snap && snap->myRequestStatus == QStringLiteral("pending");
        m_mic->set(QStringLiteral("pan_tool"),
                   AppStrings::s(pendingMine ? QStringLiteral("live.cancelRequest") : QStringLiteral("live.requestSeat")),
                   RoomControlButton::Tone::Idle);
    }
    m_mic->setEnabled(!m.busy());
    // Told only while the host holds this page, so that a page whose open was refused does not
    // change another room's state. A viewer without a seat counts as muted.
    if (m_host && m_host->roomPage() == this)
        m_host->setMicMuted(!(seated && m.micEnabled()));
    // The host gets no such button and leaves through the hang-up.
    m_leaveSeat->setVisible(seated && !host);
    m_leaveSeat->setEnabled(!m.busy());
    const bool ended = m.scheduleEnded();
    // The veil leaves the widgets beneath it in place, so the bar is disabled as well, which also
    // keeps the keyboard out.
    m_bottom->setEnabled(!ended);
    m_ended->setVisible(ended);
    // Off while leaving is under way, as that waits for several answers from the service.
    m_endedBack->setEnabled(!m.exiting());
    if (ended)
        m_ended->raise();
    // Comes last because the banner's text and visibility, set above, decide where the grid
    // starts.
    layoutMain();
    update();
}

// The page tone lies under everything, and it is also what the blurred header picks up as its
// backdrop.
void VoiceRoomPage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor::fromRgba(RoomTone::page()));
}

// Asks first and leaves only on a clear yes: a dialog closed without an answer gives no value and
// counts as no. The page may be deleted while the dialog is open, hence the check on `self`.
QCoro::Task<void> VoiceRoomPage::confirmExit()
{
    QPointer<VoiceRoomPage> self(this);
    AppConfirmOptions options;
    options.confirmLabel = AppStrings::s(QStringLiteral("call.hangup"));
    options.tone = AppConfirmTone::Danger;
    const QString title = AppStrings::s(QStringLiteral("live.leaveTitle"));
    const QString message = AppStrings::s(QStringLiteral("live.leaveHint"));
    const std::optional<bool> ok = co_await showAppConfirmDialog(this, title, message, options);
    if (self && ok.value_or(false))
        co_await m_model->exit();
}

void VoiceRoomPage::manageSeat(const VoiceRoomSeat &seat)
{
    QPointer<VoiceRoomPage> self(this);
    // The seat is copied into both callbacks, because they run later, when the grid's reference
    // may no longer hold. Muting goes straight to the model; removing someone asks once more in
    // kickSeat().
    openSeatManageDialog(
        this, seat,
        [self, seat]() {
            if (self)
                self->m_model->hostMute(seat);
        },
        [self, seat]() {
            if (self)
                self->kickSeat(seat);
        });
}

// Takes the seat by value, since it is needed again after the dialog has been answered.
QCoro::Task<void> VoiceRoomPage::kickSeat(VoiceRoomSeat seat)
{
    QPointer<VoiceRoomPage> self(this);
    const QString name = seat.nickname.value_or(QString()).isEmpty() ? seat.userId : *seat.nickname;
    AppConfirmOptions options;
    options.confirmLabel = AppStrings::s(QStringLiteral("live.kick"));
    options.tone = AppConfirmTone::Danger;
    const QString title = AppStrings::s(QStringLiteral("live.kickTitle"));
    const QString message = AppStrings::f(QStringLiteral("live.kickHint"), {{QStringLiteral("name"), name}});
    // As when leaving, only an explicit yes goes on, and the page must still exist.
    const std::optional<bool> ok = co_await showAppConfirmDialog(this, title, message, options);
    if (self && ok.value_or(false))
        co_await m_model->hostKick(seat);
}

QCoro::Task<void> VoiceRoomPage::sendChat()
{
    QPointer<VoiceRoomPage> self(this);
    const QString text = m_chat->input()->text();
    const bool sent = co_await m_model->sendChat(text);
    // When sending fails the text stays in the input, so that the user can try again without
    // typing it anew.
    if (self && sent) {
        m_chat->input()->clear();
        m_chat->scrollToEnd(); // the own message shows at the end
    }
}

void VoiceRoomPage::showGiftSheet()
{
    // The session decides whether the sheet may open; when it refuses, the click has no effect
    // here.
    if (!m_model->session().mayOpenGiftSheet())
        return;
    showLiveRoomGiftSheet(this, m_model);
}

// Reached from the audience chip as well as from the bottom bar. The panel gets the model, through
// which it can also offer seat invites to a host.
void VoiceRoomPage::showListeners()
{
    showLiveRoomAudiencePanel(this, m_model);
}
