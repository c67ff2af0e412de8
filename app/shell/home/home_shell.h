#pragma once

// The signed-in workspace: the navigation rail (avatar, seven destinations,
// connection, settings and log-out buttons) and the page of the chosen
// destination; Chats is the conversation list beside the open conversation. A
// running meeting lies over the whole shell, or shrinks to a pill in the
// bottom-right corner.
//
// Every destination's page is made in one place, pageFor(): by the page of
// the window's HomeShellHooks for it, else by defaultPage()
// (home_shell_pages.cpp): the page of its area, or a placeholder until the
// area has one.
//
// Main thread.

#include "app/core/models/friend_entity.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/theme_look.h"
#include "app/shell/home/home_shell_state.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>

class AppNavRail;
class QHBoxLayout;
class SessionPort;
class ShellRailButton;
class UserAvatar;
class WindowContext;

// What the shell needs of the meeting subsystem: the meeting page while a
// meeting runs, whether it is minimised, and the pill shown then. The calls
// side keeps one per main window (window.set<ShellMeetingHost>(...)).
class ShellMeetingHost : public QObject
{
    Q_OBJECT
public:
    // The running meeting's page (the shell shows it over everything), or null.
    virtual QWidget *meetingPage() const = 0;
    virtual bool minimized() const = 0;
    // A new pill for the minimised meeting (owned by the caller).
    virtual QWidget *createMinimizedPill() = 0;

signals:
    void changed();
};

struct HomeShellHooks;

class HomeShell : public QWidget
{
    Q_OBJECT
public:
    enum class Destination { ChatList, Chat, Contacts, Live, Moments, Apps, Assets, Favorites, Settings };

    // What a page factory gets. The chat list follows shell->selectionChanged()
    // and selects with selectConversation(); the chat page reads the shell's
    // state (selected conversation, locateFingerprint) once when made.
    struct PageArgs
    {
        HomeShell *shell = nullptr;
        WindowContext *window = nullptr;
        SessionPort *session = nullptr;
    };
    using PageFactory = std::function<QWidget *(const PageArgs &)>;

    // Follows the hooks of `window` (none without a window).
    HomeShell(WindowContext *window, SessionPort *session, QWidget *parent = nullptr);
    ~HomeShell() override;

    // The hooks in force: the window's, or those given with useHooks().
    const HomeShellHooks &hooks() const;
    // A shell without a window (tests) uses `own` instead; pages already
    // made stay.
    void useHooks(HomeShellHooks own);

    const HomeShellState &state() const { return m_state; }
    int tab() const { return m_state.tab(); }
    // The rail's action (gear button: ShellTab::Settings).
    void selectTab(int tab);
    // The chat list's selection (the tab stays).
    void selectConversation(const Conversation &conversation);
    // Chats with `conversation` open (contacts, profile dialogs).
    void openConversation(const Conversation &conversation);
    void locateMessage(const Conversation &conversation, const QString &fingerprint);
    void showFriendProfile(const FriendEntity &friendEntity);
    void openFriendConversation(const FriendEntity &friendEntity);

    AppNavRail *rail() const { return m_rail; }
    // The destination's page as shown, its key ("tab-chats", ...) and, in
    // Chats, the right side (empty state or chat page, object name
    // "chat-<key>").
    QWidget *destinationPage() const { return m_page; }
    QString destinationKey() const { return m_pageKey; }
    QWidget *chatArea() const { return m_chatArea; }
    ShellRailButton *connectionButton() const { return m_connection; }
    ShellRailButton *settingsButton() const { return m_settings; }
    ShellRailButton *logoutButton() const { return m_logout; }
    QWidget *meetingPill() const { return m_pill; }

signals:
    // The open conversation or its record changed.
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *pageFor(Destination destination);
    static QWidget *defaultPage(Destination destination, const PageArgs &args);
    void showDestination();
    void showChatArea();
    void onSessionChanged();
    void followMeeting();
    void placeOverlays();
    void connectionClicked();
    QCoro::Task<void> runReconnect();
    QCoro::Task<void> runOpenFriendConversation(FriendEntity friendEntity);

    QPointer<WindowContext> m_window;
    QPointer<SessionPort> m_session;
    std::unique_ptr<HomeShellHooks> m_ownHooks;
    QPointer<ShellMeetingHost> m_meeting;
    HomeShellState m_state;
    AppNavRail *m_rail = nullptr;
    UserAvatar *m_avatar = nullptr;
    ShellRailButton *m_connection = nullptr;
    ShellRailButton *m_settings = nullptr;
    ShellRailButton *m_logout = nullptr;
    QHBoxLayout *m_row = nullptr;
    QWidget *m_page = nullptr;
    QString m_pageKey;
    QHBoxLayout *m_chatRow = nullptr;
    QWidget *m_chatArea = nullptr;
    QString m_chatKey;
    QPointer<QWidget> m_meetingPage;
    QWidget *m_pill = nullptr;
};

// What the home shell opens of other features: the profile dialogs, the
// moments count, and pages that replace a destination's own. The shell sets
// them on the window's context; empty functions do nothing (a count of 0).
struct HomeShellHooks
{
    std::function<void(QWidget *context)> showMyProfile;
    std::function<void(QWidget *context, const FriendEntity &friendEntity,
                       std::function<void(const FriendEntity &)> onOpenConversation)>
        showFriendProfile;
    std::function<int(WindowContext *window)> momentsUnread;
    // Calls `onChange` whenever the window's moments count changes, for as
    // long as `receiver` lives.
    std::function<void(WindowContext *window, QObject *receiver, std::function<void()> onChange)> followMoments;
    // A page made here (when it makes one) stands in for the destination's own.
    std::map<HomeShell::Destination, HomeShell::PageFactory> pages;
};

// A footer button of the rail: an icon (or a busy ring) with a tooltip.
class ShellRailButton : public AppTapArea
{
    Q_OBJECT
public:
    ShellRailButton(uint icon, int iconSize, QWidget *parent = nullptr);

    void setIcon(uint icon, ColorRef color);
    uint icon() const { return m_icon; }
    QRgb color() const { return m_color ? m_color() : 0; }
    // Disabled with an 18 × 18 ring instead of the icon.
    void setBusy(bool busy);
    bool busy() const { return m_busy; }

    QSize sizeHint() const override { return {40, 36}; }

protected:
    void paintContent(QPainter &p) override;

private:
    uint m_icon;
    int m_iconSize;
    ColorRef m_color;
    bool m_busy = false;
    QWidget *m_ring;
};
