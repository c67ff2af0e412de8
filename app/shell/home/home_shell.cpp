/*
 * Shows the main window's navigation rail, the page of the selected tab and, over both, a running
 * meeting or its small pill. User actions change m_state first; showDestination() and
 * showChatArea() then compare page keys and rebuild just the part whose key differs, and
 * selectionChanged tells listeners. Session news comes in through onSessionChanged(), which
 * refreshes badges, tooltips, connection state and avatar without rebuilding pages. Pages and
 * several actions come from hooks, so other features can supply them. Coroutines and late
 * callbacks hold guarded pointers, as the shell may be destroyed before they resume.
 */
#include "app/shell/home/home_shell.h"

#include "app/shell/home/home_style.h"
#include "app/core/window_hooks.h"
#include "app/core/l10n/app_strings.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_nav_rail.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/empty_state.h"
#include "app/ui/theme_fill.h"
#include "app/ui/user_avatar.h"
#include "app/shell/windows/desktop_windows.h"
#include "app/shell/login/login_page_widgets.h"
#include "app/shell/home/placeholder_page.h"
#include "app/shell/session/session_port.h"
#include "app/shell/settings/settings_page.h"
#include "platform/window_context.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <map>

namespace {

constexpr uint kIconConnected = 0xEF5F;
constexpr uint kIconDisconnected = 0xE173;
constexpr uint kIconSettings = 0xF36E;
constexpr uint kIconLogout = 0xE3B3;
constexpr uint kIconEmptyChat = 0xE155;
constexpr QRgb kOnline = 0xFF34C759;

// The position in this list is the tab number: the rail reports a click as an index that goes
// straight to selectTab(), and badges are set by ShellTab value. A new or moved entry therefore
// needs the same change in ShellTab. Settings has no entry here, as it sits in the footer.
QList<NavRailItem> railItems()
{
    // Gives a function and not a string, so the label is looked up when the rail asks for it and
    // can follow a change of language.
    const auto key = [](const char *k) {
        const QString text = QString::fromLatin1(k);
        return [text] { return AppStrings::s(text); };
    };
    return {
        {0xF62F, 0xF630, key("nav.chats")},   {0xEF7E, 0xF66B, key("nav.contacts")},
        {0xF0ED, 0xF7DA, key("nav.live")},    {0xEF1E, 0xE130, key("nav.moments")},
        {0xEE80, 0xF56D, key("nav.apps")},    {0xEE33, 0xF520, key("nav.assets")},
        {0xF01D1, 0xF01D4, key("nav.favorites")},
    };
}

// A fade-in of `page` over 150 ms (linear).
void fadeIn(QWidget *page)
{
    // Without animations the page must not get the effect at all, or it would stay at opacity 0.
    if (!ThemeLook::animationsEnabled())
        return;
    auto *effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(0);
    page->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", page);
    fade->setDuration(150);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // Removing the effect also deletes it, and the page goes back to being painted directly,
    // without the offscreen step an effect needs.
    QObject::connect(fade, &QAbstractAnimation::finished, page, [page] { page->setGraphicsEffect(nullptr); });
    ThemeLook::animate(fade);
}

// The live tab has no case of its own: it and any unlisted number fall to the default.
HomeShell::Destination destinationOf(int tab)
{
    switch (tab) {
    case ShellTab::Chats:
        return HomeShell::Destination::ChatList;
    case ShellTab::Contacts:
        return HomeShell::Destination::Contacts;
    case ShellTab::Moments:
        return HomeShell::Destination::Moments;
    case ShellTab::Apps:
        return HomeShell::Destination::Apps;
    case ShellTab::Assets:
        return HomeShell::Destination::Assets;
    case ShellTab::Favorites:
        return HomeShell::Destination::Favorites;
    case ShellTab::Settings:
        return HomeShell::Destination::Settings;
    default:
        return HomeShell::Destination::Live;
    }
}

} // namespace

HomeShell::~HomeShell() = default;

// Hooks set with useHooks() win over the window's, and a shell with neither gets an empty set.
// Callers can thus use the reference freely, but must test a single hook before calling it.
const HomeShellHooks &HomeShell::hooks() const
{
    if (m_ownHooks)
        return *m_ownHooks;
    static const HomeShellHooks none;
    return m_window ? hooksOf<HomeShellHooks>(*m_window) : none;
}

// Subscribes to moments again, since the constructor did so through the earlier hooks. The page on
// screen is not rebuilt; new page factories are used from the next page built.
void HomeShell::useHooks(HomeShellHooks own)
{
    m_ownHooks = std::make_unique<HomeShellHooks>(std::move(own));
    if (hooks().followMoments)
        hooks().followMoments(m_window, this, [this] { onSessionChanged(); });
    onSessionChanged();
}

ShellRailButton::ShellRailButton(uint icon, int iconSize, QWidget *parent)
    : AppTapArea(parent)
    , m_icon(icon)
    , m_iconSize(iconSize)
    , m_color(&AppTheme::navRailIcon)
    , m_ring(new AppSpinner(18, 2, &AppTheme::navRailIcon, this))
{
    setFixedSize(ShellStyle::Home::kRailButton);
    // A fixed offset, so it has to be changed together with kRailButton to keep the ring in place.
    m_ring->move(11, 9);
    m_ring->hide();
    ThemeLook::follow(this, [this] { update(); });
}

// `color` is a reference to a theme colour and is resolved at paint time, so the icon follows a
// theme change with a plain repaint.
void ShellRailButton::setIcon(uint icon, ColorRef color)
{
    m_icon = icon;
    m_color = std::move(color);
    update();
}

// The ring takes the icon's place, and the button is disabled so that a second click cannot start
// the same work again.
void ShellRailButton::setBusy(bool busy)
{
    m_busy = busy;
    m_ring->setVisible(busy);
    setEnabled(!busy);
    update();
}

void ShellRailButton::paintContent(QPainter &p)
{
    if (m_busy)
        return;
    // Only an icon in the neutral rail colour lightens. The green of a live connection and the
    // active colour of the settings button differ from it and stay as they are, as they carry a
    // state.
    QColor colour = ThemeLook::color(m_color);
    // Under the pointer or the keyboard's focus, the rail's icon lightens.
    if (hoverLevel() > 0.5 && m_color && colour.rgba() == AppTheme::navRailIcon())
        colour = QColor::fromRgba(AppTheme::navRailIconHover());
    // Dividing by 2.0 keeps half pixels: a 20 px icon in a width of 41 starts at 10.5 and not at
    // 10.
    const QRectF box((width() - m_iconSize) / 2.0, (height() - m_iconSize) / 2.0, m_iconSize, m_iconSize);
    AppIcons::paint(p, box, m_icon, colour);
}

// Both `window` and `session` may be null. The rail, footer and avatar are created before the
// first connection, because the handlers touch them all.
HomeShell::HomeShell(WindowContext *window, SessionPort *session, QWidget *parent)
    : QWidget(parent)
    , m_window(window)
    , m_session(session)
    , m_meeting(window ? window->find<ShellMeetingHost>() : nullptr)
{
    setObjectName(QStringLiteral("home-shell"));

    // Header: the signed-in user's avatar.
    auto *header = new QWidget;
    auto *headerBox = new QHBoxLayout(header);
    headerBox->setContentsMargins(0, 0, 0, 0);
    UserAvatarInfo me;
    me.size = 40;
    m_avatar = new UserAvatar(me);
    m_avatar->setObjectName(QStringLiteral("shell-avatar"));
    m_avatar->setCursor(Qt::PointingHandCursor);
    // The avatar's clicks are caught in eventFilter(), which opens the user's own profile.
    m_avatar->installEventFilter(this);
    headerBox->addWidget(m_avatar, 0, Qt::AlignHCenter);

    // Footer: connection, settings, log out.
    auto *footer = new QWidget;
    auto *footerBox = new QVBoxLayout(footer);
    footerBox->setContentsMargins(0, 0, 0, 0);
    footerBox->setSpacing(ShellStyle::Home::kRailFooterSpacing);
    m_connection = new ShellRailButton(kIconDisconnected, 22);
    m_connection->setObjectName(QStringLiteral("shell-connection"));
    m_settings = new ShellRailButton(kIconSettings, 20);
    m_settings->setObjectName(QStringLiteral("shell-settings"));
    m_logout = new ShellRailButton(kIconLogout, 20);
    m_logout->setObjectName(QStringLiteral("shell-logout"));
    for (ShellRailButton *button : {m_connection, m_settings, m_logout})
        footerBox->addWidget(button, 0, Qt::AlignHCenter);
    connect(m_connection, &ShellRailButton::clicked, this, &HomeShell::connectionClicked);
    connect(m_settings, &ShellRailButton::clicked, this, [this] { selectTab(ShellTab::Settings); });
    connect(m_logout, &ShellRailButton::clicked, this, [this] {
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
        // its handle.
        if (m_session)
            m_session->logout();
    });

    m_rail = new AppNavRail(railItems(), 0, [this](int i) { selectTab(i); }, header, footer);
    m_rail->setObjectName(QStringLiteral("shell-rail"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_row->addWidget(m_rail);

    if (session)
        connect(session, &SessionPort::changed, this, &HomeShell::onSessionChanged);
    if (m_meeting)
        connect(m_meeting, &ShellMeetingHost::changed, this, &HomeShell::followMeeting);
    if (hooks().followMoments)
        hooks().followMoments(window, this, [this] { onSessionChanged(); });
    // Tooltips and the connection icon are set from code, so a change of look runs the whole
    // session refresh and not just a repaint.
    ThemeLook::follow(this, [this] {
        onSessionChanged();
        update();
    });
    // The first page is built before the refresh, and the meeting comes last so that it is laid
    // over that page.
    showDestination();
    onSessionChanged();
    followMeeting();
}

// A factory may return null to decline, and the destination then gets its default page, just as
// when no factory is registered.
QWidget *HomeShell::pageFor(Destination destination)
{
    const PageArgs args{this, m_window, m_session};
    const std::map<Destination, PageFactory> &pages = hooks().pages;
    if (auto it = pages.find(destination); it != pages.end()) {
        if (QWidget *page = it->second(args))
            return page;
    }
    return defaultPage(destination, args);
}

void HomeShell::showDestination()
{
    const QString key = HomeShellState::pageKey(m_state.tab());
    // Selecting the tab already shown keeps its widget, and with it the scroll position and input.
    // The test of m_page lets the first call through.
    if (m_page && key == m_pageKey)
        return;
    if (m_page) {
        m_row->removeWidget(m_page);
        m_page->hide();
        // Deleted later and not at once, because the click that led here may have come from a
        // widget inside this page.
        m_page->deleteLater();
    }
    // The chat area and its row are children of the old page and are deleted with it, so the
    // pointers are cleared here. A null m_chatRow also tells showChatArea() that the chats tab is
    // not shown.
    m_chatArea = nullptr;
    m_chatRow = nullptr;
    m_chatKey.clear();
    m_pageKey = key;
    if (m_state.tab() == ShellTab::Chats) {
        m_page = new QWidget;
        m_chatRow = new QHBoxLayout(m_page);
        m_chatRow->setContentsMargins(0, 0, 0, 0);
        m_chatRow->setSpacing(0);
        QWidget *list = pageFor(Destination::ChatList);
        list->setFixedWidth(ShellStyle::Home::kChatListWidth);
        m_chatRow->addWidget(list);
        auto *divider = new ThemeFill(&AppTheme::listSep);
        divider->setObjectName(QStringLiteral("shell-chat-divider"));
        divider->setFixedWidth(1);
        m_chatRow->addWidget(divider);
        showChatArea();
    } else {
        m_page = pageFor(destinationOf(m_state.tab()));
    }
    // A name given by the page's factory is kept; otherwise the page key serves as its name.
    m_page->setObjectName(m_page->objectName().isEmpty() ? key : m_page->objectName());
    m_page->setProperty("shellKey", key);
    m_row->addWidget(m_page, 1);
    // Settings lies after the rail's own tabs, so it gives -1, which leaves no rail item selected;
    // the settings button is coloured instead.
    m_rail->setSelectedIndex(m_state.tab() < ShellTab::Settings ? m_state.tab() : -1);
    m_settings->setIcon(kIconSettings, m_state.tab() == ShellTab::Settings ? ColorRef(&AppTheme::navRailIconActive)
                                                                           : ColorRef(&AppTheme::navRailIcon));
    fadeIn(m_page);
    // A newly added page is stacked above its older siblings and would cover a meeting, so the
    // overlays are raised again.
    placeOverlays();
}

void HomeShell::showChatArea()
{
    // On other tabs the state may still change its conversation; the area is built when the chats
    // tab is next shown.
    if (!m_chatRow)
        return;
    const QString key = m_state.chatPageKey();
    // The pointer test matters for the empty key. After showDestination() m_chatKey is empty, and
    // with no conversation selected `key` is empty as well, so comparing keys alone would leave
    // the area blank and not build the empty state.
    if (m_chatArea && key == m_chatKey)
        return;
    if (m_chatArea) {
        m_chatRow->removeWidget(m_chatArea);
        m_chatArea->hide();
        m_chatArea->deleteLater();
    }
    m_chatKey = key;
    if (key.isEmpty()) {
        EmptyState::Options options;
        options.hint = [] { return AppStrings::s(QStringLiteral("shell.emptySubtitle")); };
        options.background = &AppTheme::chatBg;
        options.compact = true;
        m_chatArea = new EmptyState(kIconEmptyChat, [] { return AppStrings::s(QStringLiteral("shell.emptyTitle")); },
                                    options);
        m_chatArea->setObjectName(QStringLiteral("shell-empty"));
    } else {
        // The factory gets the shell in its arguments, so the chat page can read the selected
        // conversation from there.
        m_chatArea = pageFor(Destination::Chat);
        m_chatArea->setObjectName(QStringLiteral("chat-") + key);
    }
    m_chatRow->addWidget(m_chatArea, 1);
}

void HomeShell::selectTab(int tab)
{
    // The state decides what the selection sets off besides the page change. Those effects run
    // last, after the pages are in place and listeners have been told.
    const HomeShellState::SelectEffects effects = m_state.select(tab);
    showDestination();
    // Needed as well when the tab stays the same: showDestination() then returns early, while the
    // chat key may have changed.
    showChatArea();
    emit selectionChanged();
    if (effects.openMomentsWindow && m_window) {
        // A window without DesktopWindows just skips this step.
        if (auto *windows = m_window->find<DesktopWindows>())
            windows->openMomentsWindow();
    }
    if (effects.refreshRosterProfiles && m_session)
        m_session->refreshRosterProfiles();
}

// For a choice made within the chat list: it leaves the current tab's page alone.
// openConversation() also brings up the page of the tab the state selects.
void HomeShell::selectConversation(const Conversation &conversation)
{
    m_state.selectConversation(conversation);
    showChatArea();
    emit selectionChanged();
}

void HomeShell::openConversation(const Conversation &conversation)
{
    m_state.openConversation(conversation);
    showDestination();
    showChatArea();
    emit selectionChanged();
}

void HomeShell::locateMessage(const Conversation &conversation, const QString &fingerprint)
{
    m_state.locateMessage(conversation, fingerprint);
    showDestination();
    showChatArea();
    // Emitted even when the chat area was kept, so an open chat page still learns of the message
    // to show.
    emit selectionChanged();
}

void HomeShell::showFriendProfile(const FriendEntity &friendEntity)
{
    if (!hooks().showFriendProfile)
        return;
    // The profile keeps this callback and may call it after the shell is gone.
    QPointer<HomeShell> guard(this);
    hooks().showFriendProfile(this, friendEntity, [guard](const FriendEntity &f) {
        if (guard)
            guard->openFriendConversation(f);
    });
}

void HomeShell::openFriendConversation(const FriendEntity &friendEntity)
{
    runOpenFriendConversation(friendEntity);
}

// Takes the friend by value, since the caller's reference may not last beyond the first
// suspension.
QCoro::Task<void> HomeShell::runOpenFriendConversation(FriendEntity friendEntity)
{
    QPointer<HomeShell> guard(this);
    QPointer<SessionPort> session = m_session;
    if (!session)
        co_return;
    QCoro::Task<std::optional<Conversation>> task = session->ensureFriendConversation(friendEntity);
    const std::optional<Conversation> conversation = co_await task;
    // No conversation means that none could be provided; the shell then stays as it is.
    if (guard && conversation)
        guard->openConversation(*conversation);
}

void HomeShell::onSessionChanged()
{
    // Without a session the rail keeps its initial look, and badges and tooltips are not set.
    if (!m_session)
        return;
    const QList<Conversation> conversations = m_session->conversations();
    QPointer<SessionPort> session = m_session;
    m_rail->setBadge(ShellTab::Chats,
                     HomeShellState::sumVisibleChatUnread(conversations, [session](int alarmType, const QString &id) {
                         // Muted conversations are reported to the sum here; if the session has
                         // gone, a conversation counts as not muted.
                         return session && session->isConversationMuted(alarmType, id);
                     }));
    m_rail->setBadge(ShellTab::Contacts, m_session->unreadFriendRequests());
    m_rail->setBadge(ShellTab::Moments, hooks().momentsUnread ? hooks().momentsUnread(m_window) : 0);

    // Checked before imOnline(), so a reconnection in progress shows the ring whatever the online
    // state says.
    if (m_session->reconnecting()) {
        m_connection->setBusy(true);
        m_connection->setToolTip(AppStrings::s(QStringLiteral("shell.connecting")));
    } else {
        m_connection->setBusy(false);
        const bool online = m_session->imOnline();
        // Online uses a fixed green in every theme; offline uses the neutral rail colour, which
        // also allows the hover effect.
        m_connection->setIcon(online ? kIconConnected : kIconDisconnected,
                              online ? fixedColor(kOnline) : ColorRef(&AppTheme::navRailIcon));
        m_connection->setToolTip(AppStrings::s(online ? QStringLiteral("shell.connected")
                                                      : QStringLiteral("shell.disconnected")));
    }
    m_settings->setToolTip(AppStrings::s(QStringLiteral("nav.settings")));
    m_logout->setToolTip(AppStrings::s(QStringLiteral("shell.logout")));

    // The avatar opens the user's profile once a part provides one.
    m_avatar->setCursor(hooks().showMyProfile ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (const std::optional<UserEntity> user = m_session->user()) {
        // Starts from the avatar's present info so that fields not set here, such as the size of
        // 40, are kept. Without a user the last avatar stays.
        UserAvatarInfo me = m_avatar->info();
        me.id = user->userUid;
        me.name = user->nickname;
        me.authToken = user->token;
        me.avatarFileName = user->userAvatarFileName;
        // This method runs on each session change, so the avatar is touched only when one of the
        // four fields differs. A new token alone counts as a difference.
        if (me.id != m_avatar->info().id || me.name != m_avatar->info().name ||
            me.avatarFileName != m_avatar->info().avatarFileName || me.authToken != m_avatar->info().authToken)
            m_avatar->setInfo(me);
    }

    // The state renews its selected conversation from the fresh list and says whether listeners
    // need to know.
    if (m_state.refreshSelection(conversations))
        emit selectionChanged();
}

// One button with two uses: online it refreshes the roster and offline messages, offline it tries
// to connect.
void HomeShell::connectionClicked()
{
    if (!m_session)
        return;
    if (m_session->imOnline())
        m_session->refreshRosterAndOffline();
    else
        runReconnect();
}

QCoro::Task<void> HomeShell::runReconnect()
{
    QPointer<HomeShell> guard(this);
    QPointer<SessionPort> session = m_session;
    // The caller has just checked the session, and a QCoro coroutine runs straight away up to its
    // first wait, so the pointer still holds here. After the wait it is tested again.
    QCoro::Task<bool> task = session->reconnect();
    const bool ok = co_await task;
    if (ok || !guard)
        co_return;
    // The session's own error text is preferred; a missing or empty one, or a session that has
    // gone, gives the general message.
    const std::optional<QString> error = session ? session->lastError() : std::nullopt;
    AppSnackBar::show(guard, error && !error->isEmpty() ? *error : AppStrings::s(QStringLiteral("shell.connectFailed")));
}

void HomeShell::followMeeting()
{
    QWidget *meeting = m_meeting ? m_meeting->meetingPage() : nullptr;
    // The host owns the choice of page and may swap it or take it away. setParent() hides a
    // widget, so its visibility is set again below.
    if (meeting != m_meetingPage) {
        m_meetingPage = meeting;
        if (meeting)
            meeting->setParent(this);
    }
    const bool minimized = m_meeting && meeting && m_meeting->minimized();
    if (m_meetingPage)
        m_meetingPage->setVisible(!minimized);
    // The pill is created once on becoming minimized. If the host returns null, the next change
    // tries again.
    if (minimized && !m_pill) {
        m_pill = m_meeting->createMinimizedPill();
        if (m_pill) {
            m_pill->setParent(this);
            m_pill->show();
        }
    } else if (!minimized && m_pill) {
        m_pill->deleteLater();
        m_pill = nullptr;
    }
    placeOverlays();
}

// Overlays lie outside the layout, so they are placed by hand after a resize, a page change or a
// meeting change. The pill keeps 16 px from the right and bottom edges: in a shell of 1000 by 700,
// a pill of 200 by 48 goes to x 784 and y 636.
void HomeShell::placeOverlays()
{
    if (m_meetingPage) {
        m_meetingPage->setGeometry(rect());
        m_meetingPage->raise();
    }
    if (m_pill) {
        const QSize size = m_pill->sizeHint();
        m_pill->setGeometry(width() - 16 - size.width(), height() - 16 - size.height(), size.width(), size.height());
        m_pill->raise();
    }
}

void HomeShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

void HomeShell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The colour is read at each paint; the theme callback's update() is what brings a new one to
    // the screen.
    p.fillRect(rect(), QColor::fromRgba(AppTheme::pageGray()));
}

bool HomeShell::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_avatar && event->type() == QEvent::MouseButtonRelease && hooks().showMyProfile)
        hooks().showMyProfile(this);
    // The event is passed on, so the avatar still handles the release itself.
    return QWidget::eventFilter(watched, event);
}
