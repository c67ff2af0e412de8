/*
 * Shows the received friend requests on one of three stack pages: skeleton rows while loading, an
 * empty notice, or a card of request tiles. The constructor builds the pages and starts load,
 * which fetches the requests through FriendService and stores them with the earlier seen mark.
 * rebuild then picks the page and makes the tiles afresh from m_requests. The tile buttons call
 * process, which sends the answer, drops the sender's row on success and, after an acceptance,
 * waits for the roster to list the new friend. Any change to m_requests, m_loading or
 * m_seenWatermark needs a rebuild to become visible.
 */
#include "app/social/profile/friend_requests_panel.h"

#include "app/core/l10n/app_strings.h"
#include "app/social/profile/friend_service.h"
#include "app/social/profile/profile_port.h"
#include "app/social/profile/profile_style.h"
#include "app/social/profile/profile_widgets.h"
#include "app/ui/app_button.h"
#include "app/ui/app_label.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/empty_state.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/profile_chrome_widgets.h"
#include "app/ui/user_avatar.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
} // namespace

namespace {

constexpr uint kIconPeople = 0xEF7E;

// Taking a plain C string lets callers choose between two keys with a conditional, as process
// does. The key is read as Latin-1.
QString friendRequestsPanelText(const char *key)
{
    return AppStrings::s(QLatin1String(key));
}

// A divider indented 72.
class RowDivider : public QWidget
{
public:
    RowDivider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The line starts at x = 72 and runs to the right edge, so a 360 wide row gets 288 pixels
        // of it. The colour is looked up while painting, so a repaint is enough after a theme
        // change.
        p.fillRect(QRect(72, 0, width() - 72, 1), ThemeLook::color(&AppTheme::listRowSep));
    }
};

// The red "new" dot over the avatar's top-right corner.
class NewDot : public QWidget
{
public:
    // The dot sits in no layout: its size is fixed here and buildAvatar places it by hand.
    explicit NewDot(QWidget *parent) : QWidget(parent) { setFixedSize(ProfileStyle::Requests::kNewDot, ProfileStyle::Requests::kNewDot); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Without this the default pen would draw an outline around the red disc.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(ProfileStyle::Requests::kNewDotRed));
        p.drawEllipse(QRectF(rect()));
    }
};

// A request row with a hover colour.
class RequestTile : public QWidget
{
public:
    // With this attribute Qt reports hovering to the widget, and the enter and leave handlers
    // below ask for the repaint that adds or removes the colour.
    RequestTile() { setAttribute(Qt::WA_Hover); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Nothing is drawn while the mouse is elsewhere, so the surface of the card stays visible
        // behind the row.
        if (!underMouse())
            return;
        QPainter p(this);
        p.fillRect(rect(), ThemeLook::color(&AppTheme::listRowHover));
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
};

// A placeholder with the padding, spacing and avatar size of a real tile, so the content moves
// little when the list replaces it. It has no parent yet; the layout it is added to gives it one.
QWidget *skeletonRow()
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(ProfileStyle::Requests::kTilePadding);
    line->setSpacing(ProfileStyle::Requests::kTileSpacing);
    line->addWidget(new SkeletonBox(ProfileStyle::Requests::kAvatar, ProfileStyle::Requests::kAvatar, ProfileStyle::Requests::kAvatar / 2));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(ProfileStyle::Requests::kSkeletonSpacing);
    texts->addWidget(new SkeletonBox(120, 12, 4));
    texts->addWidget(new SkeletonBox(180, 10, 4));
    line->addLayout(texts);
    line->addStretch(1);
    return row;
}

} // namespace

// The three pages are added in the order loading, empty, list, and rebuild selects them by the
// indexes 0, 1 and 2, so the order here and the numbers there must change together. The service is
// a child of the panel and is destroyed with it.
FriendRequestsPanel::FriendRequestsPanel(ProfilePort &session, QWidget *parent)
    : QWidget(parent), m_session(&session), m_friends(new FriendService(session, this))
{
    setObjectName(QStringLiteral("friend-requests-panel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new ProfileChromeTitleBar(friendRequestsPanelText("req.title")));
    auto *content = new QWidget;
    auto *padded = new QVBoxLayout(content);
    padded->setContentsMargins(ProfileStyle::Requests::kPadding);
    m_stack = new QStackedWidget;
    padded->addWidget(m_stack);
    outer->addWidget(content, 1);

    auto *loading = new QWidget;
    auto *skeletons = new QVBoxLayout(loading);
    skeletons->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 3; ++i)
        skeletons->addWidget(skeletonRow());
    skeletons->addStretch(1);
    m_stack->addWidget(loading);

    auto *empty = new EmptyState(kIconPeople, [] { return AppStrings::s(QStringLiteral("req.empty")); },
                                 EmptyStateOptions{[] { return AppStrings::s(QStringLiteral("req.emptyHint")); }});
    empty->setObjectName(QStringLiteral("friend-requests-empty"));
    m_stack->addWidget(empty);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and the holder below are both kept from filling their background, so what lies
    // behind the scroll area shows around the card.
    scroll->viewport()->setAutoFillBackground(false);
    auto *holder = new QWidget;
    auto *holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(0, 0, 0, 0);
    // The card lies in a holder with a stretch under it. The holder fills the viewport, while the
    // card stays as high as its rows even when there is only one.
    auto *card = new ChromeCardSurface;
    card->setObjectName(QStringLiteral("friend-requests-list"));
    m_list = new QVBoxLayout(card);
    m_list->setContentsMargins(ProfileStyle::Requests::kListPadding);
    m_list->setSpacing(0);
    holderColumn->addWidget(card);
    holderColumn->addStretch(1);
    scroll->setWidget(holder);
    // This has to follow setWidget, because QScrollArea switches the background filling of its
    // widget on there.
    holder->setAutoFillBackground(false);
    m_stack->addWidget(scroll);

    ThemeLook::follow(this, [this] { update(); });
    // The first rebuild shows the skeletons, since m_loading starts out true. load then runs up to
    // its first wait before the constructor returns, and goes on later by itself.
    rebuild();
    load();
}

QString FriendRequestsPanel::state() const
{
    // Loading wins over the contents, as in rebuild: a fixture with two requests and loading set
    // is still "loading".
    return m_loading ? QStringLiteral("loading") : m_requests.isEmpty() ? QStringLiteral("empty") : QStringLiteral("list");
}

QString FriendRequestsPanel::formatTime(qint64 ms)
{
    // Zero or less counts as no time, and buildSide then leaves the label out. A value of 86400000
    // reads "1970-01-02 02:00" where local time is two hours ahead of UTC.
    if (ms <= 0)
        return {};
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

void FriendRequestsPanel::setFixture(QList<FriendRequestEntity> requests, qint64 seenWatermark, bool loading)
{
    // The constructor has already started a load. This flag makes its late answer drop out instead
    // of overwriting the values set here.
    m_fixture = true;
    m_requests = std::move(requests);
    m_seenWatermark = seenWatermark;
    m_loading = loading;
    rebuild();
}

QCoro::Task<void> FriendRequestsPanel::load()
{
    const QString uid = m_session ? m_session->myUid() : QString();
    // Signed out, there is nothing to wait for: the empty page appears at once and loaded is
    // emitted before load returns, which during construction means before the constructor ends.
    if (uid.isEmpty()) {
        m_loading = false;
        rebuild();
        emit loaded();
        co_return;
    }
    QPointer<FriendRequestsPanel> guard(this);
    const FriendService::Requests answer = co_await m_friends->requests();
    // The panel may have been closed during the wait, so the guard is tested before any member is
    // touched.
    if (!guard || m_fixture)
        co_return;
    // The mark has to be in place before rebuild, because isNew compares each request with it.
    m_seenWatermark = answer.seenWatermark;
    m_requests = answer.requests;
    m_loading = false;
    rebuild();
    emit loaded();
}

// The request is taken by value, as rebuild discards the button whose handler holds the caller's
// copy. Everything that touches the panel happens before the only wait, which is the last step, so
// no guard is needed here.
QCoro::Task<void> FriendRequestsPanel::process(FriendRequestEntity request, bool agree)
{
    const std::optional<int> code = m_friends->answerRequest(request, agree);
    if (!code)
        co_return;
    // A non-zero code leaves the row in place, so the user can answer again.
    if (*code != 0) {
        AppSnackBar::show(this, AppStrings::f(QStringLiteral("req.failed"), {{QStringLiteral("code"), QString::number(*code)}}));
        co_return;
    }
    // Removal goes by the sender, so several requests from one user disappear together.
    m_requests.removeIf([&request](const FriendRequestEntity &r) { return r.userUid == request.userUid; });
    rebuild();
    AppSnackBar::show(this, friendRequestsPanelText(agree ? "req.accepted" : "req.rejected"));
    if (agree)
        co_await m_friends->refreshRosterUntilFriend(request.userUid);
}

void FriendRequestsPanel::rebuild()
{
    m_stack->setCurrentIndex(m_loading ? 0 : m_requests.isEmpty() ? 1 : 2);
    // process can get here from a button's own click, so the old tiles must not be deleted on the
    // spot. They are hidden at once, to keep them from showing among the new rows, and deleted
    // when control is back in the event loop. The layout item itself belongs to this code after
    // takeAt.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const QString token = m_session && m_session->user() ? m_session->user()->token : QString();
    for (qsizetype i = 0; i < m_requests.size(); ++i) {
        // Dividers go only between rows: three requests give two of them.
        if (i > 0)
            m_list->addWidget(new RowDivider);
        m_list->addWidget(buildTile(m_requests[i], token));
    }
}

// One request: the avatar, the name and message, and at the right the time
// over the two buttons.
QWidget *FriendRequestsPanel::buildTile(const FriendRequestEntity &r, const QString &token)
{
    auto *tile = new RequestTile;
    tile->setObjectName(QStringLiteral("friend-request-") + r.userUid);
    auto *line = new QHBoxLayout(tile);
    line->setContentsMargins(ProfileStyle::Requests::kTilePadding);
    line->setSpacing(ProfileStyle::Requests::kTileSpacing);
    line->addWidget(buildAvatar(r, token), 0, Qt::AlignTop);
    line->addLayout(buildTexts(r), 1);
    line->addLayout(buildSide(r));
    return tile;
}

// The sender's avatar, with a dot on it while the request is new.
QWidget *FriendRequestsPanel::buildAvatar(const FriendRequestEntity &r, const QString &token)
{
    const int avatar = ProfileStyle::Requests::kAvatar;
    auto *avatarBox = new QWidget;
    avatarBox->setFixedSize(avatar, avatar);
    UserAvatarInfo info;
    info.id = r.userUid;
    info.name = r.nickname;
    info.size = avatar;
    info.circle = true;
    info.authToken = token;
    (new UserAvatar(info, avatarBox))->setGeometry(0, 0, avatar, avatar);
    // The comparison is strict: with a watermark of 1000, a request of time 1001 gets the dot and
    // one of time 1000 does not.
    if (isNew(r)) {
        // Created after the avatar, the dot is stacked above it, and the move puts it flush with
        // the right and top edges.
        auto *dot = new NewDot(avatarBox);
        dot->setObjectName(QStringLiteral("friend-request-new"));
        dot->move(avatar - ProfileStyle::Requests::kNewDot, 0);
    }
    return avatarBox;
}

QLayout *FriendRequestsPanel::buildTexts(const FriendRequestEntity &r)
{
    auto *texts = new QVBoxLayout;
    texts->setSpacing(ProfileStyle::Requests::kTextSpacing);
    texts->addWidget(new ChromeText(r.nickname.isEmpty() ? friendRequestsPanelText("common.unknownUser") : r.nickname,
                                    ProfileStyle::Requests::kName));
    texts->addWidget(new ChromeText(friendRequestsPanelText("req.wantsToAdd"), ProfileStyle::Requests::kText));
    if (!r.message.isEmpty()) {
        // The extra gap belongs to the message, so a request without one ends right after the
        // fixed line.
        texts->addSpacing(ProfileStyle::Requests::kMessageGap);
        texts->addWidget(new ChromeText(r.message, ProfileStyle::Requests::kText));
    }
    return texts;
}

QLayout *FriendRequestsPanel::buildSide(const FriendRequestEntity &r)
{
    QPointer<FriendRequestsPanel> self(this);
    auto *side = new QVBoxLayout;
    side->setSpacing(ProfileStyle::Requests::kSideSpacing);
    const QString time = formatTime(r.time);
    if (!time.isEmpty()) {
        auto *stamp = AppLabel::plain(time, ProfileStyle::Requests::kTime);
        stamp->setAlignment(Qt::AlignRight);
        side->addWidget(stamp);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(ProfileStyle::Requests::kButtonSpacing);
    auto *accept = new AppButton(AppButton::Kind::Filled, [] { return AppStrings::s(QStringLiteral("common.accept")); });
    accept->setObjectName(QStringLiteral("friend-request-accept"));
    accept->setBackground(&AppTheme::filledButtonBg);
    accept->setMinimumExtent(QSize(0, ProfileStyle::Requests::kButtonHeight));
    accept->setHorizontalPadding(ProfileStyle::Requests::kAcceptPadding);
    accept->setTextSize(ProfileStyle::Requests::kButtonText);
    // The handler keeps its own copy of the request, since the list entry may be gone by the time
    // of the click. The returned task is dropped, but the coroutine still runs to its end.
    QObject::connect(accept, &QAbstractButton::clicked, this, [self, r] {
        if (self)
            self->process(r, true);
    });
    auto *reject = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("common.reject")); });
    reject->setObjectName(QStringLiteral("friend-request-reject"));
    reject->setMinimumExtent(QSize(0, ProfileStyle::Requests::kButtonHeight));
    reject->setHorizontalPadding(ProfileStyle::Requests::kRejectPadding);
    reject->setTextSize(ProfileStyle::Requests::kButtonText);
    QObject::connect(reject, &QAbstractButton::clicked, this, [self, r] {
        if (self)
            self->process(r, false);
    });
    buttons->addStretch(1);
    buttons->addWidget(accept);
    buttons->addWidget(reject);
    side->addLayout(buttons);
    return side;
}

ProfileChromeDialogFrame *showFriendRequestsDialog(QWidget *context, ProfilePort &session)
{
    // The panel is constructed, and its load begun, before openPanel receives it.
    return ProfileWidgets::openPanel(context, new FriendRequestsPanel(session), 400, 520);
}
