// The home shell: its tab rules and the Chats badge without widgets, then the
// shell over a scripted session (destinations, the chat area, locating, the
// connection button), and the splash's reduced motion.
#include "app/core/l10n/app_strings.h"
#include "app/core/theme/theme_controller.h"
#include "app/shell/home/home_shell.h"
#include "app/shell/home/home_shell_state.h"
#include "app/shell/login/splash_page.h"
#include "app/ui/app_nav_rail.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/theme_look.h"
#include "login_shell_fakes.h"
#include "platform/preference_store.h"
#include "testutil/test_main.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace tst_home_shell {

namespace {

// A page that remembers what the shell told it when it was made.
class ProbePage : public QWidget
{
public:
    // Copied once, when the page is made. It does not follow later changes, so it tells which
    // conversation the page was opened for.
    QString conversation;
    // Unset when the chat was opened without a message to locate, which is different from an empty
    // fingerprint.
    std::optional<QString> fingerprint;
};

} // namespace

class TestHomeShell : public QObject
{
    Q_OBJECT

private:
    // Counts over the whole life of the test object and is not reset, so a test has to compare it
    // with a value taken beforehand.
    int m_chatPagesMade = 0;

    // A probe page stands in for the chat page.
    HomeShellHooks chatProbe()
    {
        HomeShellHooks hooks;
        // The conversation is dereferenced without a check, which holds because the shell asks for
        // a chat page when one is selected. The lambda keeps this, so a shell using it must not
        // outlive the test object.
        hooks.pages[HomeShell::Destination::Chat] = [this](const HomeShell::PageArgs &args) {
            ++m_chatPagesMade;
            auto *page = new ProbePage;
            page->conversation = args.shell->state().selectedConversation()->dataId;
            page->fingerprint = args.shell->state().locateFingerprint();
            return page;
        };
        return hooks;
    }

private slots:
    void initTestCase()
    {
        ThemeLook::setAnimationsEnabled(false);
        AppStrings::setLanguage(QStringLiteral("en"));
    }

    void tabRules_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("keepsConversation");
        QTest::addColumn<bool>("opensMoments");
        QTest::addColumn<bool>("refreshesRoster");
        QTest::addColumn<QString>("key");
        // The tab column is an int and not a ShellTab so that a number outside the enum can be
        // tried as well, as the last row does.
        QTest::newRow("chats") << int(ShellTab::Chats) << true << false << true << "tab-chats";
        QTest::newRow("contacts") << int(ShellTab::Contacts) << true << false << true << "tab-contacts";
        QTest::newRow("live clears") << int(ShellTab::Live) << false << false << false << "tab-live";
        // The tab itself still moves to Moments and the open conversation is kept; opening the
        // window is an extra effect reported beside that.
        QTest::newRow("moments opens its window") << int(ShellTab::Moments) << true << true << false << "tab-moments";
        QTest::newRow("apps") << int(ShellTab::Apps) << true << false << false << "tab-dapp";
        QTest::newRow("assets") << int(ShellTab::Assets) << true << false << false << "tab-assets";
        QTest::newRow("favorites") << int(ShellTab::Favorites) << true << false << false << "tab-favorites";
        QTest::newRow("settings") << int(ShellTab::Settings) << true << false << false << "tab-settings";
        // The fallback concerns the page key alone. Number 42 shows the Live page but keeps the
        // conversation, so clearing is tied to the Live tab's own number and not to the page
        // shown.
        QTest::newRow("other numbers show live") << 42 << true << false << false << "tab-live";
    }
    void tabRules()
    {
        QFETCH(int, tab);
        HomeShellState state;
        // A conversation is selected first; without one, a tab that clears the selection and a tab
        // that keeps it would look the same.
        state.selectConversation(fakeConversation(QStringLiteral("u1"), 0));
        // The state carries nothing out itself. It returns what the caller has to do, which is why
        // these rules can be tested without widgets or windows.
        const HomeShellState::SelectEffects effects = state.select(tab);
        QFETCH(bool, keepsConversation);
        QFETCH(bool, opensMoments);
        QFETCH(bool, refreshesRoster);
        QFETCH(QString, key);
        QCOMPARE(state.tab(), tab);
        QCOMPARE(state.selectedConversation().has_value(), keepsConversation);
        QCOMPARE(effects.openMomentsWindow, opensMoments);
        QCOMPARE(effects.refreshRosterProfiles, refreshesRoster);
        QCOMPARE(HomeShellState::pageKey(tab), key);
    }

    void selectionAndLocate()
    {
        HomeShellState state;
        QVERIFY(state.chatPageKey().isEmpty());
        state.select(ShellTab::Contacts);
        Conversation group = fakeConversation(QStringLiteral("g1"), 0);
        group.alarmType = AlarmType::Group;
        // Locating starts from Contacts here, to show that it selects the conversation and moves
        // to the Chats tab in one step.
        state.locateMessage(group, QStringLiteral("fp1"));
        QCOMPARE(state.tab(), int(ShellTab::Chats));
        const QString first = state.chatPageKey();
        // The key is the conversation's kind, its data id and a counter, joined by underscores.
        // The first locate brings the counter to 1, so group g1 gives the kind followed by
        // "_g1_1".
        QCOMPARE(first, QString::number(AlarmType::Group) + QStringLiteral("_g1_1"));
        // Locating the same message twice must give a new key. With an unchanged key the open page
        // would be kept, and the second request would have no visible effect.
        state.locateMessage(group, QStringLiteral("fp1"));
        QVERIFY(state.chatPageKey() != first);
        QCOMPARE(state.locateFingerprint(), std::optional<QString>(QStringLiteral("fp1")));

        // Choosing the located chat again in the list opens a fresh page at
        // its newest messages; choosing it once more keeps that page.
        const QString located = state.chatPageKey();
        state.selectConversation(group);
        QVERIFY(!state.locateFingerprint());
        const QString newest = state.chatPageKey();
        QVERIFY(newest != located);
        state.selectConversation(group);
        QCOMPARE(state.chatPageKey(), newest);

        // Choosing another conversation forgets the message to locate.
        state.selectConversation(fakeConversation(QStringLiteral("u2"), 0));
        QVERIFY(!state.locateFingerprint());

        // The session's newer record replaces the open one; a removed one stays.
        QVERIFY(state.refreshSelection({fakeConversation(QStringLiteral("u2"), 5, QStringLiteral("New title"))}));
        // refreshSelection answers whether the open record changed. The same record again gives
        // false, and so does a list without the conversation, which leaves the last known title
        // and unread count in place.
        QCOMPARE(state.selectedConversation()->unread, 5);
        QVERIFY(!state.refreshSelection({fakeConversation(QStringLiteral("u2"), 5, QStringLiteral("New title"))}));
        QVERIFY(!state.refreshSelection({}));
        QCOMPARE(state.selectedConversation()->title, QStringLiteral("New title"));
        // Same data id, other kind: not the same conversation.
        Conversation otherKind = fakeConversation(QStringLiteral("u2"), 9);
        // The unread count is 9 here against 5 in the open record, so a match by data id alone
        // would take this one over and return true. Kind and id have to agree together.
        otherKind.alarmType = AlarmType::Group;
        QVERIFY(!state.refreshSelection({otherKind}));
    }

    void chatsBadge_data()
    {
        QTest::addColumn<QList<int>>("unread");
        QTest::addColumn<QStringList>("muted");
        QTest::addColumn<int>("sum");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << QList<int>{} << QStringList{} << 0 << "";
        // The conversations are named c0, c1 and c2 after their place in the list. With 3, 4 and 5
        // unread and c1 muted, the sum is 3 + 5 = 8.
        QTest::newRow("muted left out") << QList<int>{3, 4, 5} << QStringList{QStringLiteral("c1")} << 8 << "8";
        QTest::newRow("99") << QList<int>{90, 9} << QStringList{} << 99 << "99";
        // The sum itself stays 100; it is shortened when it is turned into text. 99 is the last
        // number shown in full.
        QTest::newRow("100 shows 99+") << QList<int>{100} << QStringList{} << 100 << "99+";
        QTest::newRow("all muted") << QList<int>{7} << QStringList{QStringLiteral("c0")} << 0 << "";
    }
    void chatsBadge()
    {
        QFETCH(QList<int>, unread);
        QFETCH(QStringList, muted);
        QList<Conversation> list;
        for (int i = 0; i < unread.size(); ++i)
            list << fakeConversation(QStringLiteral("c%1").arg(i), unread.at(i));
        // The callback is given the conversation's kind and its id and says whether it is muted.
        // The kind is left unused here because the ids are unique within this list.
        const int total = HomeShellState::sumVisibleChatUnread(
            list, [&](int, const QString &id) { return muted.contains(id); });
        QFETCH(int, sum);
        QFETCH(QString, shown);
        QCOMPARE(total, sum);
        QCOMPARE(NavRailEntry::badgeText(sum), shown);

        // The shell's rail shows the same.
        FakeLoginSession session;
        // The session is filled before the shell is built, and no notification follows, so the
        // badge must already be right when the constructor returns. The rail entry holds the plain
        // sum, not the shortened text.
        session.list = list;
        session.muted = QSet<QString>(muted.begin(), muted.end());
        HomeShell shell(nullptr, &session);
        QCOMPARE(shell.rail()->entry(ShellTab::Chats)->item().badge, sum);
    }

    void destinationsAndChatArea()
    {
        FakeLoginSession session;
        session.list = {fakeConversation(QStringLiteral("u1"), 2, QStringLiteral("Mira"))};
        HomeShell shell(nullptr, &session);
        // The hook has to be in place before a conversation is selected, because the page is made
        // at that moment and the casts to ProbePage below rely on it.
        shell.useHooks(chatProbe());
        shell.resize(1000, 700);
        shell.show();
        QCOMPARE(shell.destinationKey(), QStringLiteral("tab-chats"));
        QCOMPARE(shell.chatArea()->objectName(), QStringLiteral("shell-empty"));

        QSignalSpy selections(&shell, &HomeShell::selectionChanged);
        shell.selectConversation(session.list.first());
        // The object name is "chat-" followed by the state's page key: kind, data id and locate
        // counter. The counter is still 0 because nothing has been located yet.
        QCOMPARE(shell.chatArea()->objectName(), QStringLiteral("chat-4_u1_0"));
        // ProbePage has no Q_OBJECT macro, so qobject_cast cannot be used on it. The static_cast
        // is valid because the hook makes every chat page in this test.
        QCOMPARE(static_cast<ProbePage *>(shell.chatArea())->conversation, QStringLiteral("u1"));
        QCOMPARE(selections.count(), 1);

        // A new record of the open conversation keeps the chat page.
        QWidget *page = shell.chatArea();
        session.list = {fakeConversation(QStringLiteral("u1"), 0, QStringLiteral("Mira"))};
        session.notify();
        QCOMPARE(shell.state().selectedConversation()->unread, 0);
        // The pointers are compared, so a page rebuilt with the same content would fail. The page
        // stays because its key has no part that depends on the unread count, while
        // selectionChanged still goes out a second time.
        QCOMPARE(shell.chatArea(), page);
        QCOMPARE(selections.count(), 2);

        // Live closes it; back in Chats the empty state shows.
        shell.selectTab(ShellTab::Live);
        QCOMPARE(shell.destinationKey(), QStringLiteral("tab-live"));
        QVERIFY(!shell.chatArea());
        shell.selectTab(ShellTab::Chats);
        QCOMPARE(shell.chatArea()->objectName(), QStringLiteral("shell-empty"));
        // Starting on Chats and going to Live have refreshed nothing. The one refresh comes from
        // selecting Chats again, in line with the table in tabRules.
        QCOMPARE(session.profileRefreshes, 1);

        // The gear shows Settings with no rail entry selected.
        shell.settingsButton()->click();
        QCOMPARE(shell.tab(), int(ShellTab::Settings));
        QCOMPARE(shell.destinationKey(), QStringLiteral("tab-settings"));
        // Settings is reached from the button and has no entry to highlight, so the rail reports
        // -1 and the gear takes the active colour instead.
        QCOMPARE(shell.rail()->selectedIndex(), -1);
        QCOMPARE(shell.settingsButton()->color(), AppTheme::navRailIconActive());

        // Locating from elsewhere opens Chats at the message, a new page each time.
        const int before = m_chatPagesMade;
        // Live had cleared the selection, so locating has to select the conversation again by
        // itself, besides changing the tab and passing on the fingerprint.
        shell.locateMessage(session.list.first(), QStringLiteral("fp9"));
        QCOMPARE(shell.destinationKey(), QStringLiteral("tab-chats"));
        QCOMPARE(static_cast<ProbePage *>(shell.chatArea())->fingerprint, std::optional<QString>(QStringLiteral("fp9")));
        shell.locateMessage(session.list.first(), QStringLiteral("fp9"));
        QCOMPARE(m_chatPagesMade, before + 2);
        // Two locates have brought the counter at the end of the key from 0 to 2. Each new key
        // made the shell build a page, which the count above confirms.
        QCOMPARE(shell.chatArea()->objectName(), QStringLiteral("chat-4_u1_2"));

        shell.logoutButton()->click();
        QCOMPARE(session.logouts, 1);
    }

    void connectionButton()
    {
        FakeLoginSession session;
        session.online = true;
        HomeShell shell(nullptr, &session);
        shell.resize(1000, 700);
        shell.show();
        ShellRailButton *button = shell.connectionButton();
        QCOMPARE(button->icon(), 0xEF5Fu);
        QCOMPARE(button->color(), 0xFF34C759u);
        QCOMPARE(button->toolTip(), QStringLiteral("Connected"));
        // While connected, a click refreshes the roster; a reconnect is asked for when the session
        // is offline. The two counters tell the cases apart.
        button->click();
        QCOMPARE(session.rosterRefreshes, 1);
        QCOMPARE(session.reconnects, 0);

        // The session is still online here, yet the busy state wins: it decides the tooltip and
        // makes the click do nothing, so a second reconnect cannot be started over a running one.
        session.busyReconnecting = true;
        session.notify();
        QVERIFY(button->busy());
        QCOMPARE(button->toolTip(), QStringLiteral("Connecting…"));
        button->click();
        QCOMPARE(session.reconnects, 0);

        session.busyReconnecting = false;
        session.online = false;
        session.notify();
        QCOMPARE(button->icon(), 0xE173u);
        QCOMPARE(button->toolTip(), QStringLiteral("Messaging offline"));
        button->click();
        // The reconnect is asked for within the click, so it is counted at once. The message has
        // to wait until the attempt has ended, hence the waiting check after it.
        QCOMPARE(session.reconnects, 1);
        QTRY_VERIFY(shell.findChild<AppSnackBar *>());
        QCOMPARE(shell.findChild<AppSnackBar *>()->text(), QStringLiteral("Connection failed. Please try again."));
    }

    // A sheet opened from the connection mark gives the focus back to it on
    // Escape; the mark shows its ring only when the sheet was opened from the
    // keyboard, never after a click.
    void connectionMarkAfterASheet_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("mouse") << false;
        QTest::newRow("keyboard") << true;
    }

    void connectionMarkAfterASheet()
    {
        QFETCH(bool, byKeyboard);
        FakeLoginSession session;
        session.online = true;
        HomeShell shell(nullptr, &session);
        shell.resize(1000, 700);
        shell.show();
        shell.activateWindow();
        // QApplication::focusWidget() is null unless one of the application's windows is active,
        // so the focus checks below mean nothing before this wait has succeeded.
        QVERIFY(QTest::qWaitForWindowActive(&shell));
        auto *mark = shell.findChild<ShellRailButton *>(QStringLiteral("shell-connection"));
        auto *settings = shell.findChild<ShellRailButton *>(QStringLiteral("shell-settings"));
        QVERIFY(mark && settings);
        connect(mark, &QAbstractButton::clicked, &shell, [&shell] {
            ProfileChromeDialogFrame::open(&shell, QStringLiteral("Connection"), new QWidget, 300, 200);
        });
        if (byKeyboard) {
            // The focus is put on the gear and then moved with Backtab, because it is the key
            // press that makes the mark's focus a keyboard focus. This relies on the mark standing
            // right before the gear in the tab order.
            settings->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(settings, Qt::Key_Backtab);
            QCOMPARE(QApplication::focusWidget(), mark);
            QVERIFY(mark->hasKeyboardFocus());
            QTest::keyClick(mark, Qt::Key_Return);
        } else {
            QTest::mouseClick(mark, Qt::LeftButton);
        }
        QTRY_VERIFY(shell.findChild<ProfileChromeDialogFrame *>());
        // The key goes to whichever widget has the focus, as a real key press would. The sheet
        // must therefore have taken the focus when it opened.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // The closed sheet is deleted on the next turn of events: only that
        // runs here, so nothing else moves the focus in between.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!shell.findChild<ProfileChromeDialogFrame *>());
        QCOMPARE(QApplication::focusWidget(), mark);
        // After a mouse click the mark has the focus back but shows no ring; after the keyboard
        // path it has both. Restoring the focus must therefore keep the way it was first gained.
        QCOMPARE(mark->hasKeyboardFocus(), byKeyboard);
    }

    void reconnectEndingAfterTheShellShowsNothing()
    {
        FakeLoginSession session;
        // Makes the reconnect wait at the session's gate, so that the shell can be destroyed while
        // the attempt it started is still running.
        session.holdReconnect = true;
        session.error = QStringLiteral("Server down");
        auto shell = std::make_unique<HomeShell>(nullptr, &session);
        shell->connectionButton()->click();
        QCOMPARE(session.reconnects, 1);
        // The order matters: the shell goes first and the gate opens afterwards. The code that
        // waits for the reconnect is then resumed with its shell gone and must touch nothing of
        // it.
        shell.reset();
        session.gate.open();
        QTest::qWait(10);
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<AppSnackBar *>(w));
    }

    void splashWithReducedMotion()
    {
        QTemporaryDir dir;
        PreferenceStore store(dir.filePath(QStringLiteral("prefs.json")));
        ThemeController theme(store);
        theme.load();
        // The preference file is new and empty of settings, so this is the default: motion is not
        // reduced until it is asked for.
        QVERIFY(!theme.reduceMotion());
        theme.setReduceMotion(true);

        // Animations are allowed globally here, so the stillness checked below can come from the
        // theme's reduced-motion setting and from nothing else.
        ThemeLook::setAnimationsEnabled(true);
        SplashPage splash(QStringLiteral("Starting"), &theme);
        splash.resize(800, 600);
        splash.show();
        QTRY_COMPARE(splash.introValue(), 1.0);
        QVERIFY(!splash.progress().running());
        // At rest the bar shows a fixed segment from the left edge, 0.38 of the full width and 2
        // high, so the splash still has a visible bar without movement.
        QCOMPARE(splash.progress().segmentRect(SplashProgress::kWidth),
                 QRectF(0, 0, SplashProgress::kWidth * 0.38, 2));
        splash.setStatus(QStringLiteral("Signing in"));
        // The new text is fully shown at once. With motion allowed, the same call further down
        // leaves the fade below 1.0 right after it.
        QCOMPARE(splash.statusFade(), 1.0);

        // Switched off: the bar sweeps again; on: it stops at once.
        theme.setReduceMotion(false);
        QVERIFY(splash.progress().running());
        splash.setStatus(QStringLiteral("Again"));
        QVERIFY(splash.statusFade() < 1.0);
        theme.setReduceMotion(true);
        QVERIFY(!splash.progress().running());
        // Stopping puts the bar at the fixed value 0.35 instead of leaving it where the sweep
        // happened to be, so the resting picture does not depend on timing.
        QCOMPARE(splash.progress().value(), 0.35);
        ThemeLook::setAnimationsEnabled(false);

        // The setting is kept.
        ThemeController reread(store);
        // A second controller on the same store reads the setting back, although the test made no
        // separate save call: setReduceMotion itself hands the value to the store.
        reread.load();
        QVERIFY(reread.reduceMotion());
    }
};

QV_TEST_MAIN(TestHomeShell)

} // namespace tst_home_shell

#include "tst_home_shell.moc"
