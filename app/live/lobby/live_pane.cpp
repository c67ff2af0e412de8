/*
 * Shows the lobby of live meetings and leads the user from it into a room. load() fetches the
 * meetings, and rebuild() turns the shared state (m_items, m_loading, m_error, m_mine) into either
 * a message page or a grid of cards; code that changes this state calls rebuild() afterwards. Card
 * clicks and the join dialog both end in enterMeeting(), which checks status and password before
 * it opens a room page in the host. Much of the work is coroutines that can outlive the pane, so
 * they hold a QPointer and test it after waiting, and a generation counter discards results of
 * outdated loads.
 */
#include "app/live/lobby/live_pane.h"

#include "app/core/l10n/app_strings.h"
#include "app/live/live_style.h"
#include "app/live/lobby/live_create_dialog.h"
#include "app/live/lobby/live_password_dialog.h"
#include "app/live/common/meeting_room_host.h"
#include "app/live/video_room/video_live_room_page.h"
#include "app/live/voice_room/voice_room_page.h"
#include "app/live/common/vr_breathing_dot.h"
#include "app/ui/app_button.h"
#include "app/ui/app_confirm_dialog.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_label.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/app_text_field.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/page_tones.h"
#include "app/ui/theme_look.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>

namespace {

QString livePaneText(const char *key)
{
    return AppStrings::s(QString::fromLatin1(key));
}

// A text of the string table, read again when the language changes.
std::function<QString()> livePaneKeyText(const char *key)
{
    // The key is copied into the closure, so the returned function does not depend on the caller's
    // pointer and looks the text up at each call.
    return [k = QString::fromLatin1(key)]() { return AppStrings::s(k); };
}

// One meeting: type and status badges on a cover, the title, the schedule
// and the host; a click enters, the host's close control deletes.
class LiveCard : public AppTapArea
{
public:
    LiveCard(MeetingSummary meeting, bool own, QWidget *parent) : AppTapArea(parent), m_meeting(std::move(meeting)), m_own(own)
    {
        setObjectName(QStringLiteral("live-card-") + m_meeting.id);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setMinimumSize(LiveStyle::Lobby::kCardMinimum);
        connect(this, &QAbstractButton::clicked, this, [this] { activate(); });
        // paintContent reads the theme colours while painting, so a repaint is all that is needed
        // here.
        ThemeLook::follow(this, [this]() { update(); });
    }
    // Both callbacks are set by rebuild() after construction. activate() tests them before
    // calling, so a card without them is still valid.
    std::function<void()> onEnter;
    std::function<void()> onDelete;
    const MeetingSummary &meeting() const { return m_meeting; }
    // Tiles are a fixed share wider than they are tall.
    static int heightFor(int width) { return qRound(width / LiveStyle::Lobby::kCardAspect); }
    // Used for both painting and hit testing, so the drawn control and the clickable area cannot
    // drift apart. With a side of 24 and an inset of 8, a card 300 wide has it from x = 268 to
    // 292.
    QRectF deleteRect() const
    {
        const qreal side = LiveStyle::Lobby::kDeleteSide;
        return QRectF(width() - side - LiveStyle::Lobby::kDeleteInset, LiveStyle::Lobby::kDeleteInset, side, side);
    }

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        AppTapArea::resizeEvent(e);
        // The column sets the width; the height follows it.
        const int h = heightFor(width());
        // Setting the height causes another resize event; the check ends that loop once both
        // limits already equal the wanted height.
        if (minimumHeight() != h || maximumHeight() != h)
            setFixedHeight(h);
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        // clicked carries no position, so the press point is kept here for activate() to use on
        // release.
        m_pressAt = e->position();
        AppTapArea::mousePressEvent(e);
    }
    void paintContent(QPainter &p) override
    {
        // The half-pixel inset puts the one-pixel border on pixel centres, where it is drawn
        // sharp, and keeps it inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath card;
        card.addRoundedRect(box, LiveStyle::Lobby::kCardRadius, LiveStyle::Lobby::kCardRadius);
        QColor bg = ThemeLook::color(&AppTheme::cardBg);
        if (underMouse())
            bg = bg.lighter(AppTheme::isDark() ? LiveStyle::Lobby::kCardHoverDark : LiveStyle::Lobby::kCardHoverLight);
        p.fillPath(card, bg);
        p.setPen(QPen(ThemeLook::color(&AppTheme::cardBorder), 1));
        p.drawPath(card);
        const bool video = m_meeting.isVideoLive();
        const QColor accent = QColor::fromRgba(video ? RoomTone::pink() : RoomTone::violet());
        // Cover.
        QPainterPath cover;
        const QRectF coverRect(box.left(), box.top(), box.width(), box.height() * LiveStyle::Lobby::kCoverShare);
        cover.addRoundedRect(coverRect, LiveStyle::Lobby::kCardRadius, LiveStyle::Lobby::kCardRadius);
        QLinearGradient g(coverRect.topLeft(), coverRect.bottomRight());
        g.setColorAt(0, accent.darker(LiveStyle::Lobby::kCoverShade));
        g.setColorAt(1, accent);
        p.fillPath(cover, g);
        p.setFont(LiveStyle::Lobby::kBadgeText.font());
        const qreal badge = LiveStyle::Lobby::kBadgeHeight;
        const qreal inset = LiveStyle::Lobby::kBadgeInset;
        const qreal icon = LiveStyle::Lobby::kBadgeIcon;
        const qreal iconInset = LiveStyle::Lobby::kBadgeIconInset;
        const qreal iconTop = (badge - icon) / 2;
        const QString type = livePaneText(video ? "live.videoLive" : "live.voiceRoom");
        // The 30 extra pixels are 24 before the text, for the icon, and 6 after it: a text 50 wide
        // gives a badge of 80 with the text from 24 to 74.
        const QRectF typeBadge(coverRect.left() + inset, coverRect.top() + inset,
                               p.fontMetrics().horizontalAdvance(type) + 30, badge);
        QPainterPath tb;
        tb.addRoundedRect(typeBadge, badge / 2, badge / 2);
        p.fillPath(tb, QColor::fromRgba(RoomTone::coverBadge()));
        AppIcons::paintNamed(p, QRectF(typeBadge.left() + iconInset, typeBadge.top() + iconTop, icon, icon),
                             video ? QStringLiteral("videocam") : QStringLiteral("mic"), QColor::fromRgba(RoomTone::onStage()));
        p.setPen(QColor::fromRgba(RoomTone::onStage()));
        p.drawText(typeBadge.adjusted(24, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, type);
        const MeetingSummary::Status status = m_meeting.computedStatus();
        const QString statusText = livePaneText(status == MeetingSummary::Ongoing  ? "live.ongoing"
                                     : status == MeetingSummary::Ended ? "live.ended"
                                                                        : "live.notStarted");
        const qreal sw = p.fontMetrics().horizontalAdvance(statusText) + 28;
        // While the close control is visible the badge moves left by the control's side and inset,
        // so the two do not overlap. The width again pads the text: 22 in front and 6 behind make
        // 28.
        const QRectF statusBadge(coverRect.right() - sw - (m_own && underMouse() ? LiveStyle::Lobby::kDeleteSide + LiveStyle::Lobby::kDeleteInset + inset : inset), coverRect.top() + inset, sw,
                                 badge);
        QPainterPath sb;
        sb.addRoundedRect(statusBadge, badge / 2, badge / 2);
        p.fillPath(sb, QColor::fromRgba(RoomTone::coverStatus()));
        if (status == MeetingSummary::Ongoing) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(RoomTone::liveGreen()));
            p.drawEllipse(QPointF(statusBadge.left() + 12, statusBadge.center().y()), 3.5, 3.5);
        } else {
            AppIcons::paintNamed(p, QRectF(statusBadge.left() + iconInset, statusBadge.top() + iconTop, icon, icon),
                                 status == MeetingSummary::Ended ? QStringLiteral("history") : QStringLiteral("schedule"),
                                 QColor::fromRgba(RoomTone::onStage()));
        }
        p.setPen(QColor::fromRgba(RoomTone::onStage()));
        p.drawText(statusBadge.adjusted(22, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, statusText);
        if (m_own && underMouse()) {
            QPainterPath del;
            del.addEllipse(deleteRect());
            p.fillPath(del, QColor::fromRgba(RoomTone::coverDelete()));
            AppIcons::paintNamed(p, deleteRect().adjusted(5, 5, -5, -5), QStringLiteral("close"), QColor::fromRgba(RoomTone::onStage()));
        }
        // Texts.
        const qreal left = box.left() + LiveStyle::Lobby::kTextInset;
        const qreal line = LiveStyle::Lobby::kCardLineHeight;
        qreal y = coverRect.bottom() + LiveStyle::Lobby::kTextGap;
        p.setFont(LiveStyle::Lobby::kCardTitle.font());
        p.setPen(LiveStyle::Lobby::kCardTitle.ink());
        // A meeting without a title is shown by its id, as in the room title and the delete
        // question.
        const QString title = m_meeting.title.isEmpty() ? m_meeting.id : m_meeting.title;
        const qreal titleWidth = box.width() - 2 * LiveStyle::Lobby::kTextInset;
        p.drawText(QRectF(left, y, titleWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(title, Qt::ElideRight, int(titleWidth)));
        y += LiveStyle::Lobby::kCardTitleLine;
        p.setFont(LiveStyle::Lobby::kCardLine.font());
        QColor dim = LiveStyle::Lobby::kCardLine.ink();
        if (status == MeetingSummary::Ended)
            dim.setAlphaF(LiveStyle::Lobby::kEndedLineAlpha);
        const qreal lineIcon = LiveStyle::Lobby::kCardLineIcon;
        AppIcons::paintNamed(p, QRectF(left, y + (line - lineIcon) / 2, lineIcon, lineIcon), QStringLiteral("schedule"), dim);
        p.setPen(dim);
        // The text starts 32 in, past the clock icon, and is 44 narrower than the card, which
        // leaves 12 free at the right. It is elided to that same width.
        p.drawText(QRectF(box.left() + 32, y, box.width() - 44, line), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(meetingScheduleLabel(m_meeting), Qt::ElideRight, int(box.width() - 44)));
        y += LiveStyle::Lobby::kScheduleLine;
        const QRectF avatar(left, y, LiveStyle::Lobby::kHostAvatar, LiveStyle::Lobby::kHostAvatar);
        p.setPen(Qt::NoPen);
        p.setBrush(ThemeLook::color(&AppTheme::skeleton));
        p.drawEllipse(avatar);
        AppIcons::paintNamed(p, avatar.adjusted(3, 3, -3, -3), QStringLiteral("person"), dim);
        p.setPen(LiveStyle::Lobby::kCardLine.ink());
        const QString host = AppStrings::f(QStringLiteral("live.host"),
                                           {{QStringLiteral("name"), m_meeting.hostName.isEmpty() ? m_meeting.hostId
                                                                                                   : m_meeting.hostName}});
        p.drawText(QRectF(avatar.right() + 6, y, box.width() - 50, line), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(host, Qt::ElideRight, int(box.width() - 50)));
    }

private:
    // A click on the host's close control deletes the meeting; elsewhere,
    // and from the keyboard, it enters.
    void activate()
    {
        // Taking the point also clears it, so a later keyboard click finds none and enters instead
        // of reusing an old position over the close control. The tests for m_own and underMouse
        // match the condition under which paintContent draws the control.
        const std::optional<QPointF> at = std::exchange(m_pressAt, std::nullopt);
        if (m_own && at && underMouse() && deleteRect().contains(*at) && onDelete)
            onDelete();
        else if (onEnter)
            onEnter();
    }

    std::optional<QPointF> m_pressAt; // where the click's press began
    MeetingSummary m_meeting;
    bool m_own;
};

// One of the two filter tabs: the current one filled with the accent.
AppButton *liveFilterTab(const QString &text, QWidget *parent)
{
    // The tab is checkable, so a click flips its own state, even on the tab that is already
    // current. The setMine() and rebuild() that follow put the right pair of states back.
    auto *tab = new AppButton(LiveStyle::Lobby::kFilterTab, [text] { return text; }, parent);
    tab->setCheckedStyle(LiveStyle::Lobby::kFilterTabCurrent);
    tab->setCheckable(true);
    tab->setHorizontalPadding(LiveStyle::Lobby::kFilterTabPadding);
    tab->setMinimumExtent(QSize(0, LiveStyle::Lobby::kFilterTabHeight));
    return tab;
}

} // namespace

// With loadNow false nothing is fetched here; the list then comes from a later load() or from
// showItemsForDisplay(). The lobby service is a child of the pane and is also lent to the create
// dialog.
LivePane::LivePane(LivePaneUser user, MeetingRoomHostController *host, RtcRoomFactory rooms, QWidget *parent,
                   QString apiBase, bool loadNow)
    : QWidget(parent)
    , m_user(std::move(user))
    , m_host(host)
    , m_rooms(std::move(rooms))
    , m_apiBase(apiBase)
    , m_lobby(new MeetingLobbyService(apiBase, this))
{
    setObjectName(QStringLiteral("live-pane"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(buildHeader());
    m_body = new QStackedWidget(this);
    // 0 message (loading, error, empty), 1 list
    m_body->addWidget(buildMessagePage());
    m_body->addWidget(buildListPage());
    column->addWidget(m_body, 1);
    // rebuild() touches the tabs, the message label and the scroll area, so it can run only after
    // both pages are built. The pages' order of insertion matters as well, because rebuild()
    // selects them by index.
    rebuild();
    if (loadNow)
        load();
}

// The titles, then quick start, join, create and refresh.
QHBoxLayout *LivePane::buildHeader()
{
    auto *header = new QHBoxLayout;
    header->setContentsMargins(LiveStyle::Lobby::kHeaderPadding);
    auto *titles = new QVBoxLayout;
    auto *title = new QLabel(livePaneText("live.title"), this);
    title->setFont(LiveStyle::Lobby::kTitle.font());
    auto *subtitle = new QLabel(livePaneText("live.subtitle"), this);
    subtitle->setFont(LiveStyle::Lobby::kSubtitle.font());
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    auto *quick = new AppButton(AppButton::Kind::Text, livePaneKeyText("live.quick"), this);
    quick->setObjectName(QStringLiteral("live-quick"));
    // Quick start is the create dialog with its name already filled in; the create button opens
    // the same dialog with an empty one.
    connect(quick, &QAbstractButton::clicked, this, [this]() { showCreateDialog(livePaneText("live.quick")); });
    auto *join = new AppButton(AppButton::Kind::Text, livePaneKeyText("live.join"), this);
    join->setObjectName(QStringLiteral("live-join"));
    connect(join, &QAbstractButton::clicked, this, &LivePane::showJoinDialog);
    auto *create = new AppButton(AppButton::Kind::Filled, livePaneKeyText("live.create"), this);
    create->setObjectName(QStringLiteral("live-create"));
    connect(create, &QAbstractButton::clicked, this, [this]() { showCreateDialog({}); });
    auto *refresh = new AppButton(AppButton::Kind::Text, [] { return QString(); }, this);
    refresh->setObjectName(QStringLiteral("live-refresh"));
    refresh->setIcon(0xf00e9);
    refresh->setMinimumExtent(LiveStyle::Lobby::kRefreshButton);
    refresh->setToolTip(livePaneText("live.refresh"));
    connect(refresh, &QAbstractButton::clicked, this, [this]() { load(); });
    for (QWidget *w : {static_cast<QWidget *>(quick), static_cast<QWidget *>(join), static_cast<QWidget *>(create),
                       static_cast<QWidget *>(refresh)})
        header->addWidget(w);
    return header;
}

// Loading, a failure with "Retry", or no meeting at all.
QWidget *LivePane::buildMessagePage()
{
    auto *messagePage = new QWidget(this);
    auto *mc = new QVBoxLayout(messagePage);
    mc->addStretch(1);
    m_message = new QLabel(messagePage);
    // The label also shows the error text of a failed load, which has to appear literally and not
    // be read as rich text.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setObjectName(QStringLiteral("live-message"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    mc->addWidget(m_message);
    auto *retry = new AppButton(AppButton::Kind::Text, livePaneKeyText("common.retry"), messagePage);
    retry->setObjectName(QStringLiteral("live-retry"));
    connect(retry, &QAbstractButton::clicked, this, [this]() { load(); });
    mc->addWidget(retry, 0, Qt::AlignHCenter);
    mc->addStretch(1);
    return messagePage;
}

// The filter tabs over the grid of cards (or the filter's empty text).
QWidget *LivePane::buildListPage()
{
    auto *listPage = new QWidget(this);
    auto *lc = new QVBoxLayout(listPage);
    lc->setContentsMargins(LiveStyle::Lobby::kListPadding);
    m_filter = new QWidget(listPage);
    auto *fr = new QHBoxLayout(m_filter);
    fr->setContentsMargins(0, 0, 0, 0);
    auto *all = liveFilterTab(livePaneText("live.allMeetings"), m_filter);
    auto *mine = liveFilterTab(livePaneText("live.myMeetings"), m_filter);
    all->setObjectName(QStringLiteral("live-filter-all"));
    mine->setObjectName(QStringLiteral("live-filter-mine"));
    m_allTab = all;
    m_mineTab = mine;
    connect(all, &QAbstractButton::clicked, this, [this]() { setMine(false); });
    connect(mine, &QAbstractButton::clicked, this, [this]() { setMine(true); });
    fr->addWidget(all);
    fr->addWidget(mine);
    fr->addStretch(1);
    lc->addWidget(m_filter);
    m_scroll = new QScrollArea(listPage);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    lc->addWidget(m_scroll, 1);
    // Shares the space under the tabs with the scroll area; rebuild() shows one of the two and
    // hides the other.
    m_filterEmpty = new QLabel(listPage);
    m_filterEmpty->setAlignment(Qt::AlignCenter);
    m_filterEmpty->setWordWrap(true);
    lc->addWidget(m_filterEmpty, 1);
    return listPage;
}

// Shows the given meetings without asking the service. Raising the generation makes a load() still
// in flight drop its result, which would otherwise overwrite these items. Unlike load(), it does
// not filter by type and does not emit loaded.
void LivePane::showItemsForDisplay(QList<MeetingSummary> items)
{
    ++m_generation;
    m_items = std::move(items);
    m_loading = false;
    m_error.reset();
    rebuild();
}

QString LivePane::normalizedMeetingId(const QString &typed)
{
    // Removes blanks everywhere and not just at the ends, so a pasted "123 456 789" becomes
    // "123456789". Other characters stay as typed.
    return QString(typed).remove(QRegularExpression(QStringLiteral("\\s+")));
}

// The two filters overlap: a public meeting hosted by the user passes both. A non-public one
// passes only the "mine" filter, whoever hosts it, so that tab can hold meetings the user does not
// host.
QList<MeetingSummary> LivePane::visibleItems(const QList<MeetingSummary> &items, bool mine, const QString &myId)
{
    QList<MeetingSummary> out;
    for (const MeetingSummary &m : items) {
        if (mine ? (m.hostId == myId || !m.showToPublic) : m.showToPublic)
            out.append(m);
    }
    return out;
}

// Returns the string key of the reason, or nullopt when entry is allowed. An ended meeting is
// closed to everyone, its host included; one that has not started admits the host alone. The time
// is a parameter, so the answer depends only on the arguments.
std::optional<QString> LivePane::enterRefusal(const MeetingSummary &meeting, const QString &myId, qint64 nowMs)
{
    const MeetingSummary::Status status = meeting.computedStatus(nowMs);
    if (status == MeetingSummary::Ended)
        return QStringLiteral("live.endedSnack");
    if (status == MeetingSummary::Upcoming && meeting.hostId != myId)
        return QStringLiteral("live.notStartedHostOnly");
    return std::nullopt;
}

// Filters the items already held, without a new request.
void LivePane::setMine(bool mine)
{
    m_mine = mine;
    rebuild();
}

QCoro::Task<void> LivePane::load()
{
    QPointer<LivePane> self(this);
    // Each load takes the next number and compares it after the wait. If load 5 is still waiting
    // when load 6 starts, the answer to 5 is dropped whatever order the two arrive in, and 6 alone
    // ends the loading state and emits loaded.
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_error.reset();
    rebuild();
    const QString me = m_user.id;
    const auto result = co_await m_lobby->meetings(me);
    // The pane is tested first, because m_generation belongs to it and must not be read once it is
    // gone.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    if (!result.ok()) {
        // The previous items stay in m_items, but rebuild() shows the error in their place until
        // another load() or showItemsForDisplay() clears it.
        m_error = result.error();
    } else {
        m_items.clear();
        for (const MeetingSummary &m : *result) {
            // Meetings of other types are left out. An empty type is accepted and treated as a
            // voice room, both on the card and in enterMeeting().
            if (m.isVoiceRoom() || m.isVideoLive() || m.type.isEmpty())
                m_items.append(m);
        }
    }
    rebuild();
    emit loaded();
}

// The number of columns at which no tile has to be wider than kCardMaxWidth. With assumed values
// of 40 for the sides, 10 for the gap and 300 for the card, a width of 1000 gives (1000 - 40 + 10)
// / 310 = 3 by integer division, plus 1 is 4; each tile then gets (960 - 30) / 4 = 232, where
// three columns would need 313.
int LivePane::columnsFor(int width)
{
    const int gap = LiveStyle::Lobby::kGridSpacing;
    return std::max(1, (std::max(width, LiveStyle::Lobby::kGridMinWidth) - LiveStyle::Lobby::kGridSides + gap) / (LiveStyle::Lobby::kCardMaxWidth + gap)
                           + 1);
}

// Cards are recreated only when the number of columns changes. Between two such widths the layout
// stretches the tiles, and each card corrects its own height.
void LivePane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The grid follows the pane's width once it holds cards.
    if (m_columns > 0 && columnsFor(width()) != m_columns)
        rebuild();
}

void LivePane::rebuild()
{
    // Done before the early return below, so the tabs follow m_mine even while the message page is
    // up.
    m_allTab->setChecked(!m_mine);
    m_mineTab->setChecked(m_mine);
    if (m_loading || m_error || m_items.isEmpty()) {
        // Zero tells resizeEvent() that there is no grid to rebuild.
        m_columns = 0;
        m_body->setCurrentIndex(0);
        m_message->setText(m_loading ? livePaneText("common.loading")
                           : m_error ? livePaneText("live.loadFailed") + QStringLiteral("\n") + *m_error
                                     : livePaneText("live.empty") + QStringLiteral("\n") + livePaneText("live.emptyHint"));
        // The button is looked up by the object name given in buildMessagePage(), so the two
        // strings must stay equal. It appears for a failure alone, not while loading or for an
        // empty lobby.
        findChild<QWidget *>(QStringLiteral("live-retry"))->setVisible(!m_loading && m_error);
        return;
    }
    m_body->setCurrentIndex(1);
    const QList<MeetingSummary> visible = visibleItems(m_items, m_mine, m_user.id);
    m_scroll->setVisible(!visible.isEmpty());
    m_filterEmpty->setVisible(visible.isEmpty());
    m_filterEmpty->setText(m_mine ? livePaneText("live.emptyMine") + QStringLiteral("\n") + livePaneText("live.emptyMineHint")
                                  : livePaneText("live.emptyPublic") + QStringLiteral("\n") + livePaneText("live.emptyPublicHint"));
    // The grid is built afresh each time, without a parent; setWidget at the end gives it to the
    // scroll area.
    auto *grid = new QWidget;
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(LiveStyle::Lobby::kGridPadding);
    layout->setSpacing(LiveStyle::Lobby::kGridSpacing);
    // The same function is used in resizeEvent(), so the stored number compares correctly later.
    // The width estimate that follows is clamped, which requires the card's minimum width not to
    // exceed its maximum.
    const int columns = columnsFor(width());
    m_columns = columns;
    // The tiles' width at the pane's width, until the grid gives them theirs.
    const int tileWidth = std::clamp((std::max(width(), LiveStyle::Lobby::kGridMinWidth) - LiveStyle::Lobby::kGridSides
                                      - LiveStyle::Lobby::kGridSpacing * (columns - 1))
                                         / columns,
                                     LiveStyle::Lobby::kCardMinimum.width(), LiveStyle::Lobby::kCardMaxWidth);
    for (int i = 0; i < visible.size(); ++i) {
        // The close control depends on hosting and not on the current tab, so another host's
        // meeting under "mine" has none.
        auto *card = new LiveCard(visible[i], visible[i].hostId == m_user.id, grid);
        card->setMaximumWidth(LiveStyle::Lobby::kCardMaxWidth);
        card->setFixedHeight(LiveCard::heightFor(tileWidth));
        // The meeting is captured by value, since `visible` ends with this call and m_items may be
        // replaced while the card is still shown.
        card->onEnter = [this, m = visible[i]]() { enterMeeting(m); };
        card->onDelete = [this, m = visible[i]]() { confirmDelete(m); };
        // Fills row by row: with 3 columns, card 4 (counted from 0) lands in row 1, column 1.
        layout->addWidget(card, i / columns, i % columns);
    }
    // Every column takes its share even when fewer cards than columns fill it,
    // so a short row keeps the tiles' width and starts at the left.
    for (int c = 0; c < columns; ++c)
        layout->setColumnStretch(c, 1);
    // An empty row below the cards takes the spare height, so they stay at the top. Seven cards in
    // 3 columns end in row 2, and row 3 stretches.
    layout->setRowStretch(int(visible.size()) / columns + 1, 1);
    // The scroll area deletes its former widget here, and with it the old cards and their
    // callbacks.
    m_scroll->setWidget(grid);
}

// The meeting is taken by value because the coroutine can wait on the password prompt; a reference
// into a card's callback would dangle if a rebuild deleted that card meanwhile.
QCoro::Task<void> LivePane::enterMeeting(MeetingSummary meeting)
{
    // Checked against the clock at the moment of entry, because the status painted on the card may
    // be out of date by then.
    if (const auto refusal = enterRefusal(meeting, m_user.id, QDateTime::currentMSecsSinceEpoch())) {
        AppSnackBar::show(this, AppStrings::s(*refusal));
        co_return;
    }
    if (meeting.requirePassword && !meeting.password.isEmpty() && meeting.hostId != m_user.id) {
        QPointer<LivePane> guard(this);
        // The host is not asked. The pane can be destroyed while the prompt is open, so the guard
        // is tested before any member is used again; a prompt that does not match ends the attempt
        // without a message here.
        const bool matched = co_await askRoomPassword(this, meeting.password);
        if (!guard || !matched)
            co_return;
    }
    if (!m_host)
        co_return;
    const QString title = meeting.title.isEmpty() ? meeting.id : meeting.title;
    const QString avatar = m_user.avatarUrl ? m_user.avatarUrl(m_user.id) : QString();
    if (meeting.isVideoLive()) {
        auto *page = new VideoLiveRoomPage(meeting, m_user.id, m_user.nickname, avatar, m_host, m_rooms, nullptr, m_apiBase);
        // The page is created without a parent. If the host refuses it, it still belongs to this
        // function and is released here; start() runs only after the host has accepted it.
        if (!m_host->open(page, title, true)) {
            page->deleteLater();
            AppSnackBar::show(this, livePaneText("live.restoreFirst"));
            co_return;
        }
        page->start();
        co_return;
    }
    // Whatever is not a video live lands here, including meetings with an empty type.
    auto *page = new VoiceRoomPage(meeting, m_user.id, m_user.nickname, avatar, m_host, m_rooms, nullptr, m_apiBase);
    if (!m_host->open(page, title, false)) {
        page->deleteLater();
        AppSnackBar::show(this, livePaneText("live.restoreFirst"));
        co_return;
    }
    page->start();
    co_return;
}

void LivePane::showJoinDialog()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("live-join-dialog"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(LiveStyle::Lobby::kJoinPadding);
    column->setSpacing(LiveStyle::Lobby::kJoinSpacing);
    column->addWidget(AppLabel::key(QStringLiteral("live.joinHint"), LiveStyle::Lobby::kJoinHint));
    column->addWidget(AppLabel::key(QStringLiteral("live.meetingId"), LiveStyle::Lobby::kJoinLabel));
    auto *field = new AppTextField({}, body);
    field->setObjectName(QStringLiteral("live-join-field"));
    field->setPlaceholderText(livePaneText("live.meetingIdHint"));
    // This only suggests a keyboard to input methods; it does not reject letters typed or pasted
    // into the field.
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(field);
    auto *cancel = new AppButton(AppButton::Kind::Text, livePaneKeyText("common.cancel"));
    auto *join = new AppButton(AppButton::Kind::Filled, livePaneKeyText("common.join"));
    join->setObjectName(QStringLiteral("live-join-confirm"));
    ProfileChromeDialogFrame *frame =
        ProfileChromeDialogFrame::open(this, livePaneText("live.joinTitle"), body, LiveStyle::Lobby::kJoinDialogWidth, 0,
                                       {cancel, join});
    connect(cancel, &QAbstractButton::clicked, frame, &ProfileChromeDialogFrame::closeDialog);
    // The dialog stays open while the number is looked up: a number that finds
    // no meeting can be corrected instead of typed again.
    QPointer<LivePane> self(this);
    QPointer<ProfileChromeDialogFrame> dialog(frame);
    const auto accept = [self, dialog, field, join, cancel]() {
        // Enter in the field arrives by the same path as the button, so the busy test is what
        // stops a second lookup while the first one is running.
        if (!self || !dialog || dialog->isClosed() || join->isBusy())
            return;
        // The inner lambda captures nothing and gets everything as parameters. Parameters are
        // copied into the coroutine's frame, whereas captures would live in the temporary lambda
        // object, which is gone once the coroutine first suspends.
        [](QPointer<LivePane> self, QPointer<ProfileChromeDialogFrame> dialog, AppTextField *field, AppButton *join,
           AppButton *cancel) -> QCoro::Task<void> {
            join->setBusy(true);
            join->setEnabled(false);
            cancel->setEnabled(false);
            const std::optional<MeetingSummary> meeting = co_await self->lookUpMeeting(field->text());
            // The field and the buttons are plain pointers, so the dialog has to be tested before
            // they are touched again after the wait. A dialog closed in the meantime drops the
            // answer, and no room is entered.
            if (!dialog || dialog->isClosed())
                co_return;
            join->setBusy(false);
            join->setEnabled(true);
            cancel->setEnabled(true);
            if (!meeting || !self) {
                // lookUpMeeting() has already told the user the reason; selecting the text lets
                // the next keystroke replace it.
                field->setFocus();
                field->selectAll();
                co_return;
            }
            // The dialog closes first, so a refusal or the password prompt from enterMeeting()
            // does not come up with the join dialog still open.
            dialog->closeDialog();
            co_await self->enterMeeting(*meeting);
        }(self, dialog, field, join, cancel);
    };
    connect(join, &QAbstractButton::clicked, frame, accept);
    connect(field, &AppTextField::submitted, frame, accept);
    field->setFocus();
}

// Returns the meeting, or nullopt after showing the reason in a snack bar, so callers need no
// message of their own. If the pane is gone after the wait, nothing is shown.
QCoro::Task<std::optional<MeetingSummary>> LivePane::lookUpMeeting(QString typed)
{
    QPointer<LivePane> self(this);
    const QString id = normalizedMeetingId(typed);
    if (id.isEmpty()) {
        AppSnackBar::show(this, livePaneText("live.needMeetingId"));
        co_return std::nullopt;
    }
    const MeetingFetchResult result = co_await m_lobby->meeting(id);
    if (!self)
        co_return std::nullopt;
    // Tested before the result's contents, so that a failed connection is not reported as a number
    // without a meeting.
    if (result.networkError) {
        AppSnackBar::show(this, livePaneText("live.networkError"));
        co_return std::nullopt;
    }
    // A reply marked as found but lacking a meeting, or holding one with an empty id, also counts
    // as not found.
    if (!result.found || !result.meeting || result.meeting->id.isEmpty()) {
        AppSnackBar::show(this, livePaneText("live.notFound"));
        co_return std::nullopt;
    }
    co_return result.meeting;
}

// The way in by number without the dialog: the same lookup and entry checks, but a failure leaves
// nothing open to correct.
QCoro::Task<void> LivePane::joinById(QString typed)
{
    QPointer<LivePane> self(this);
    const std::optional<MeetingSummary> meeting = co_await lookUpMeeting(std::move(typed));
    if (self && meeting)
        co_await enterMeeting(*meeting);
}

QCoro::Task<void> LivePane::confirmDelete(MeetingSummary meeting)
{
    QPointer<LivePane> self(this);
    AppConfirmOptions options;
    options.confirmLabel = livePaneText("common.delete");
    options.tone = AppConfirmTone::Danger;
    const QString title = livePaneText("live.deleteTitle");
    const QString message = AppStrings::f(QStringLiteral("live.deleteConfirm"),
                                          {{QStringLiteral("name"), meeting.title.isEmpty() ? meeting.id : meeting.title}});
    // An answer of nullopt counts as no, so the meeting is removed only after an explicit yes.
    const std::optional<bool> ok = co_await showAppConfirmDialog(this, title, message, options);
    if (!self || !ok.value_or(false))
        co_return;
    const QString id = meeting.id;
    const QString me = m_user.id;
    const bool deleted = co_await m_lobby->remove(id, me);
    if (!self)
        co_return;
    AppSnackBar::show(this, livePaneText(deleted ? "live.deleted" : "live.deleteFailed"));
    // The card is not taken out locally; the list is fetched again. After a failed removal the
    // shown list stays as it was.
    if (deleted)
        co_await load();
}

void LivePane::showCreateDialog(const QString &initialName)
{
    auto *dialog = LiveCreateDialog::open(this, m_user, m_lobby, initialName);
    // The pane is the connection's context, so the handler is dropped with it. The new meeting
    // shows up through a fresh load and is not inserted by hand.
    connect(dialog, &LiveCreateDialog::created, this, [this]() {
        AppSnackBar::show(this, livePaneText("live.created"));
        load();
    });
}
