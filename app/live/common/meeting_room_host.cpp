/*
 * Keeps the state of the one open room and draws the capsule that stands in for it. The controller
 * changes its fields first and then emits changed(); it does not show the page or the pill itself,
 * so listeners must do that from the getters. The pill holds the controller weakly and sends
 * clicks back to it: the capsule calls restore(), the round button hangup(). Hanging up runs the
 * page's own leave action, which is expected to end in close().
 */
#include "app/live/common/meeting_room_host.h"

#include "app/core/l10n/app_strings.h"
#include "app/live/common/live_icon_button.h"
#include "app/live/common/vr_breathing_dot.h"
#include "app/live/live_style.h"
#include "app/ui/app_icons.h"
#include "app/ui/page_tones.h"
#include "app/ui/theme_look.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

MeetingRoomHostController::MeetingRoomHostController(QObject *parent) : QObject(parent) {}

MeetingRoomHostController::~MeetingRoomHostController()
{
    // A page still open goes with the controller; the weak pointer is null if the page was
    // destroyed elsewhere.
    if (m_roomPage)
        m_roomPage->deleteLater();
}

bool MeetingRoomHostController::open(QWidget *page, const QString &title, bool isVideo)
{
    // A minimized room still has its page, so it blocks a second one just as a visible room does.
    if (m_roomPage || !page)
        return false;
    m_roomPage = page;
    m_title = title;
    m_isVideo = isVideo;
    m_minimized = false;
    emit changed();
    return true;
}

void MeetingRoomHostController::setMicMuted(bool muted)
{
    if (m_micMuted == muted)
        return;
    m_micMuted = muted;
    emit micMutedChanged();
}

void MeetingRoomHostController::minimize()
{
    if (!m_roomPage || m_minimized)
        return;
    m_minimized = true;
    emit changed();
}

void MeetingRoomHostController::restore()
{
    if (!m_minimized)
        return;
    m_minimized = false;
    emit changed();
}

void MeetingRoomHostController::close()
{
    if (!m_roomPage)
        return;
    // The page is kept in a local while all state is reset, so listeners of changed() already see
    // no room, and a second close() from one of them returns early. The muted flag is cleared
    // without micMutedChanged().
    QWidget *page = m_roomPage;
    m_roomPage = nullptr;
    m_title.clear();
    m_isVideo = false;
    m_minimized = false;
    m_micMuted = false;
    onHangup = nullptr;
    emit changed();
    page->hide();
    // Deleted later because close() may be called from the page's own code, which still has to
    // return.
    page->deleteLater();
}

QCoro::Task<void> MeetingRoomHostController::hangup()
{
    if (!onHangup)
        co_return;
    // The copy lives in the coroutine's frame, so the function and its captures outlast the wait
    // even though close() sets onHangup to null.
    auto action = onHangup; // the page may clear it while leaving
    co_await action();
}

// --- pill ----------------------------------------------------------------------

MinimizedMeetingPill::MinimizedMeetingPill(MeetingRoomHostController *host, QWidget *parent)
    : AppTapArea(parent), m_host(host)
{
    setObjectName(QStringLiteral("minimized-meeting-pill"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_host)
            m_host->restore();
    });
    setToolTip(AppStrings::s(QStringLiteral("room.backToMeeting")));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(LiveStyle::Common::kPillPadding);
    row->setSpacing(LiveStyle::Common::kPillSpacing);
    auto *column = new QVBoxLayout;
    column->setSpacing(LiveStyle::Common::kPillTextSpacing);
    m_title = new QLabel(host ? host->title() : QString(), this);
    // A title is shown literally, even when it contains markup.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("pill-title"));
    m_title->setFont(LiveStyle::Common::kPillTitle.font());
    m_title->setMaximumWidth(LiveStyle::Common::kPillTitleWidth);
    // Measured after the font is set, since the cut depends on its metrics. The title is read once
    // here; a pill does not follow later title changes.
    m_title->setText(m_title->fontMetrics().elidedText(m_title->text(), Qt::ElideRight, LiveStyle::Common::kPillTitleWidth));
    column->addWidget(m_title);
    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(LiveStyle::Common::kPillStatusSpacing);
    statusRow->addWidget(new VrBreathingDot(LiveStyle::Common::kPillDot, this), 0, Qt::AlignVCenter);
    m_status = new QLabel(AppStrings::s(QStringLiteral("room.meetingLive")), this);
    m_status->setFont(LiveStyle::Common::kPillStatus.font());
    statusRow->addWidget(m_status);
    statusRow->addStretch(1);
    column->addLayout(statusRow);
    row->addLayout(column, 1);
    m_hangup = liveIconButton(QStringLiteral("call_end"), LiveStyle::Common::kPillHangup, &RoomTone::hangup, &RoomTone::onStage, this);
    m_hangup->setObjectName(QStringLiteral("pill-hangup"));
    m_hangup->setToolTip(AppStrings::s(QStringLiteral("call.hangup")));
    row->addWidget(m_hangup, 0, Qt::AlignVCenter);
    // The returned task is dropped: a QCoro task starts at once and runs on without its handle.
    connect(m_hangup, &QAbstractButton::clicked, this, [this]() { runHangup(); });

    ThemeLook::follow(this, [this]() {
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, LiveStyle::Common::kPillTitle.ink());
        m_title->setPalette(pal);
        pal.setColor(QPalette::WindowText, LiveStyle::Common::kPillStatus.ink());
        m_status->setPalette(pal);
        update();
    });
    // Only a repaint is needed, because paintContent() asks iconName() afresh.
    if (host)
        connect(host, &MeetingRoomHostController::micMutedChanged, this, qOverload<>(&QWidget::update));
    resize(sizeHint());
}

QString MinimizedMeetingPill::iconName() const
{
    // The video kind wins over the muted flag, so a video room keeps its camera icon whatever
    // micMuted() says.
    if (m_host && m_host->isVideo())
        return QStringLiteral("videocam");
    return m_host && m_host->micMuted() ? QStringLiteral("mic_off") : QStringLiteral("mic");
}

QSize MinimizedMeetingPill::sizeHint() const
{
    return {AppTapArea::sizeHint().width(), LiveStyle::Common::kPillHeight};
}

void MinimizedMeetingPill::paintContent(QPainter &p)
{
    const qreal shadowRings = LiveStyle::Common::kPillShadow;
    // The capsule is inset by the shadow's width to leave room for the rings inside the widget.
    const QRectF box = QRectF(rect()).adjusted(shadowRings, shadowRings, -shadowRings, -shadowRings);
    // A soft shadow, then the capsule with its thin border.
    for (int i = int(shadowRings); i >= 1; --i) {
        QPainterPath shadow;
        // Each ring is wider than the capsule by i and sits 1 px lower: for i = 2 it reaches 1 px
        // above the capsule and 3 px below. The largest is drawn first and the smaller ones add up
        // towards the edge.
        const QRectF s = box.adjusted(-i, -i + 1, i, i + 1);
        shadow.addRoundedRect(s, s.height() / 2, s.height() / 2);
        p.fillPath(shadow, QColor::fromRgba(RoomTone::shadow()));
    }
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    p.fillPath(capsule, ThemeLook::color(&AppTheme::dialogCardBg));
    p.setPen(QPen(ThemeLook::color(&AppTheme::cardBorder), 1));
    p.drawPath(capsule);
    const bool muted = iconName() == QLatin1String("mic_off");
    const qreal circleSide = LiveStyle::Common::kPillIcon;
    const QRectF iconCircle(box.left() + LiveStyle::Common::kPillIconInset, box.center().y() - circleSide / 2, circleSide, circleSide);
    QPainterPath circle;
    circle.addEllipse(iconCircle);
    QColor accent = muted ? QColor::fromRgba(RoomTone::red()) : ThemeLook::color(&AppTheme::accent);
    // The opaque colour is copied for the icon before the alpha is lowered for the circle behind
    // it.
    const QColor icon = accent;
    accent.setAlpha(LiveStyle::Common::kPillIconTint);
    p.fillPath(circle, accent);
    AppIcons::paintNamed(p, iconCircle.adjusted(8, 8, -8, -8), iconName(), icon);
}

QCoro::Task<void> MinimizedMeetingPill::runHangup()
{
    // The controller is held in a local, and nothing of the pill is used after the wait, as
    // leaving the room may remove the pill meanwhile.
    QPointer<MeetingRoomHostController> host = m_host;
    if (host)
        co_await host->hangup();
}
