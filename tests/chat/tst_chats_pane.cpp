// The conversation list: time texts around midnight and daylight-saving
// changes, preview and badge precedence, the list in the session's order,
// the offline banner, the row menu, and the create-group dialog and flow.
#include "app/chat/conversations/chats_pane.h"
#include "app/chat/conversations/conversation_list_model.h"
#include "app/chat/conversations/conversation_tile.h"
#include "app/chat/conversations/create_group_dialog.h"
#include "app/core/l10n/app_strings.h"
#include "app/ui/app_button.h"
#include "app/ui/app_confirm_dialog.h"
#include "app/ui/app_label.h"
#include "app/ui/app_popup.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/theme_look.h"
#include "chat/fake_chats_port.h"
#include "testutil/test_main.h"
#include "testutil/waited_for.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace tst_chats_pane {

namespace {

// Reads the text as local time with zero seconds. Text in another form gives an invalid QDateTime.
QDateTime at(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Builds a list entry with its preview text derived from the title. The pinned flag only sets
// alwaysTop; it moves nothing, so a slot has to list its entries in the order it wants to see.
Conversation conversation(const QString &id, const QString &title, const QString &time, bool pinned = false,
                          int alarmType = AlarmType::Single)
{
    Conversation c;
    c.alarmType = alarmType;
    c.dataId = id;
    c.title = title;
    c.lastContent = QStringLiteral("hello ") + title;
    c.updatedAt = at(time);
    c.alwaysTop = pinned;
    return c;
}

FriendEntity friendNamed(const QString &uid, const QString &name)
{
    FriendEntity f;
    f.userUid = uid;
    f.nickname = name;
    return f;
}

// Runs the dialog and stores its answer in *out. The outer optional stays empty until the dialog
// is closed; the inner one is empty when it was cancelled. Callers drop the returned task, and the
// coroutine goes on by itself, so *out and the context must outlive the dialog. The friends are
// taken by value because a reference could dangle once the coroutine is suspended.
QCoro::Task<void> pickFriends(QWidget *context, QList<FriendEntity> friends,
                              std::optional<std::optional<QList<FriendEntity>>> *out)
{
    *out = co_await showCreateGroupDialog(context, std::move(friends), QStringLiteral("me"));
}

} // namespace

// Tests the pane against a fake port that holds the list, titles, drafts and link state and
// records what the pane asks for. A slot fills the port, calls showPane() and then works through
// clicks and signals. After a later change to the port it must emit the matching signal, as the
// pane cannot see the change otherwise. The slots for time texts, previews and the dialog need no
// pane and leave m_pane empty.
class TestChatsPane : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Declared before the pane, which holds on to the port by reference and so has to be destroyed
    // first.
    std::unique_ptr<FakeChatsPort> m_port;
    std::unique_ptr<ChatsPane> m_pane;

    // The pane, shown; false (the test failed there) when it never was.
    [[nodiscard]] bool showPane()
    {
        // The pane reads the port while it is being set up, so the slot fills in its list and link
        // state before this call.
        m_pane = std::make_unique<ChatsPane>(*m_port);
        m_pane->resize(320, 640);
        m_pane->show();
        QApplication::setActiveWindow(m_pane.get());
        return qv::test::waitedFor(QTest::qWaitForWindowExposed(m_pane.get()),
                                   QStringLiteral("the chats pane to be exposed"));
    }
    // visualRect() is given in the viewport's coordinates, so the click goes to the viewport and
    // not to the list itself. The row must be laid out and in view.
    void rightClickRow(int row)
    {
        QListView *list = m_pane->list();
        const QPoint point = list->visualRect(list->model()->index(row, 0)).center();
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, point);
    }
    // Null while no menu is open, so callers wait for it with QTRY_VERIFY before they use it.
    AppPopupMenu *menu() const { return m_pane->findChild<AppPopupMenu *>(); }
    AppConfirmDialog *confirm() const { return m_pane->findChild<AppConfirmDialog *>(); }
    // Gives an empty string while no bar is shown, which lets QTRY_COMPARE call it repeatedly
    // until the text appears.
    QString snack() const
    {
        AppSnackBar *bar = m_pane->findChild<AppSnackBar *>();
        return bar ? bar->text() : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        AppStrings::setLanguage(QStringLiteral("en"));
        ThemeLook::setAnimationsEnabled(false);
    }
    // Each slot gets a port of its own, but the directory belongs to the whole run, so the
    // preferences path is the same for all of them.
    void init() { m_port = std::make_unique<FakeChatsPort>(m_dir.filePath(QStringLiteral("prefs.json"))); }
    void cleanup()
    {
        m_pane.reset();
        m_port.reset();
    }

    void formatTime_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("expected");
        // The current time is passed as text, the message time as a QDateTime, because the first
        // rows need an epoch value and an invalid one that the text form cannot express.
        const auto row = [](const char *name, const char *now, const QDateTime &time, const char *expected) {
            QTest::newRow(name) << QString::fromLatin1(now) << time << QString::fromLatin1(expected);
        };
        row("no time", "2026-05-10 12:00", QDateTime::fromMSecsSinceEpoch(0), "");
        row("invalid time", "2026-05-10 12:00", QDateTime(), "");
        row("midnight today", "2026-05-10 00:01", at("2026-05-10 00:00"), "00:00");
        // Two minutes apart, yet "Yesterday": the days are counted by calendar date, not by
        // elapsed hours.
        row("a minute before midnight", "2026-05-10 00:01", at("2026-05-09 23:59"), "Yesterday");
        row("six days", "2026-05-10 12:00", at("2026-05-04 08:00"), "Monday");
        // Only 6 days and 31 minutes have passed, but the dates are seven days apart, so the
        // weekday gives way to the date. A weekday here would be ambiguous, being the same as
        // today's.
        row("seven days", "2026-05-10 00:30", at("2026-05-03 23:59"), "5/3");
        // 29 March: clocks go forward. Seven calendar days are 167 hours.
        row("a week across the spring change", "2026-03-30 00:30", at("2026-03-23 00:45"), "3/23");
        row("yesterday across the spring change", "2026-03-30 00:10", at("2026-03-29 00:20"), "Yesterday");
        // 25 October: clocks go back. Six calendar days are 169 hours here.
        row("six days across the autumn change", "2026-10-31 23:30", at("2026-10-25 23:15"), "Sunday");
        // The weekday rule comes before the year rule: two days back is "Wednesday" even though
        // the year has changed. The next row, 13 days back, is past the weekday range and shows
        // the year.
        row("weekday of last year", "2026-01-02 10:00", at("2025-12-31 09:00"), "Wednesday");
        row("last year", "2026-01-02 10:00", at("2025-12-20 09:00"), "2025/12/20");
        row("this year, not padded", "2026-05-10 12:00", at("2026-03-07 09:00"), "3/7");
        // Two days ahead must not be taken for a recent day, so it gets the plain date and no
        // weekday.
        row("ahead of our clock", "2026-05-10 12:00", at("2026-05-12 09:00"), "5/12");
    }
    void formatTime()
    {
        QFETCH(QString, now);
        QFETCH(QDateTime, time);
        QFETCH(QString, expected);
        QCOMPARE(ConversationTile::formatTime(time, at(now)), expected);
    }

    void previewAndBadges_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<bool>("atMe");
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("unread");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("badge"); // "bell", "bell+dot", a count or ""
        // The order of precedence is draft, mention, last message: with a draft and a mention both
        // set, only the draft shows. A mention changes the prefix alone and leaves the message
        // text after it.
        QTest::newRow("draft over mention") << "see you" << true << "hi" << 0 << false << "[Draft] " << "see you" << "";
        QTest::newRow("draft with an emoji code") << "ok[/可爱]" << false << "hi" << 0 << false << "[Draft] "
                                                  << QStringLiteral("ok\U0001F60A") << "";
        QTest::newRow("mention") << "" << true << "hi" << 2 << false << "[You were mentioned] " << "hi" << "2";
        QTest::newRow("mention, no message") << "" << true << "" << 0 << false << "[You were mentioned] "
                                             << "No messages" << "";
        QTest::newRow("plain") << "" << false << "hi" << 99 << false << "" << "hi" << "99";
        QTest::newRow("empty") << "" << false << "" << 0 << false << "" << "No messages" << "";
        // 99 is the last count shown as a number; from 100 on the badge reads "99+".
        QTest::newRow("100 unread") << "" << false << "hi" << 100 << false << "" << "hi" << "99+";
        // Muting replaces the count with a bell, and a dot beside it is all that tells of unread
        // messages, however many there are.
        QTest::newRow("muted with unread") << "" << false << "hi" << 100 << true << "" << "hi" << "bell+dot";
        QTest::newRow("muted, all read") << "" << false << "hi" << 0 << true << "" << "hi" << "bell";
        QTest::newRow("stored in the other language") << "" << false << "[图片]" << 0 << false << "" << "[Image]" << "";
        QTest::newRow("emoji code of an old row") << "" << false << "ok[/可爱]" << 0 << false << ""
                                                  << QStringLiteral("ok\U0001F60A") << "";
    }
    void previewAndBadges()
    {
        QFETCH(QString, draft);
        QFETCH(bool, atMe);
        QFETCH(QString, last);
        QFETCH(int, unread);
        QFETCH(bool, muted);
        ConversationTileData tile;
        tile.conversation.lastContent = last;
        tile.conversation.unread = unread;
        // An unset draft means there is none, so the empty text in the table is not passed on as a
        // draft.
        if (!draft.isEmpty())
            tile.draft = draft;
        tile.atMe = atMe;
        tile.muted = muted;
        const ConversationTile::Preview preview = ConversationTile::previewOf(tile);
        QTEST(preview.prefix, "prefix");
        QTEST(preview.text, "text");
        const ConversationTile::Badges badges = ConversationTile::badgesOf(tile.conversation, muted);
        // Folds the three badge fields into one word for the table. The word drops the count when
        // there is a bell, so the line after it checks separately that the two do not occur
        // together.
        const QString badge = badges.bell ? (badges.dot ? QStringLiteral("bell+dot") : QStringLiteral("bell"))
                                          : badges.count;
        QVERIFY(!(badges.bell && !badges.count.isEmpty()));
        QTEST(badge, "badge");
    }

    // The row paints its stored preview in the language of the moment: a
    // switch changes it without touching the stored row.
    void previewFollowsALanguageSwitch()
    {
        ConversationTileData tile;
        tile.title = QStringLiteral("Bob");
        tile.conversation.lastContent = QStringLiteral("[文件] a.pdf");
        // Paints the tile anew on each call and returns the texts that were drawn, collected
        // through the last argument. The tile is captured by reference, so both calls paint the
        // same stored row.
        const auto painted = [&tile]() {
            QImage image(320, 72, QImage::Format_ARGB32);
            QPainter p(&image);
            QList<ConversationTile::PaintedText> texts;
            ConversationTile::paint(p, image.rect(), tile, 0, QDateTime::currentDateTime(), nullptr, &texts);
            QStringList shown;
            for (const ConversationTile::PaintedText &t : texts)
                shown << t.text;
            return shown;
        };
        // Chinese comes first and English last, which leaves the language as initTestCase() set it
        // for the slots that follow.
        AppStrings::setLanguage(QStringLiteral("zh"));
        QVERIFY2(painted().contains(QStringLiteral("[文件] a.pdf")), qPrintable(painted().join(u'|')));
        AppStrings::setLanguage(QStringLiteral("en"));
        QVERIFY2(painted().contains(QStringLiteral("[File] a.pdf")), qPrintable(painted().join(u'|')));
        // The translation happens while painting; the stored text must still be the one that was
        // put in.
        QCOMPARE(tile.conversation.lastContent, QStringLiteral("[文件] a.pdf"));
    }

    void listFollowsTheSession()
    {
        // A pinned conversation with an old message stays above a newer one:
        // the pane keeps the session's order.
        m_port->list = {conversation(QStringLiteral("old"), QStringLiteral("Old"), QStringLiteral("2025-01-01 10:00"), true),
                        conversation(QStringLiteral("new"), QStringLiteral("New"), QStringLiteral("2026-05-10 10:00"))};
        // Title, draft and mute are kept beside the list under a key that includes the id. The
        // tiles have to join them to the right conversation, and this title must win over the
        // conversation's own "New".
        m_port->titles.insert(FakeChatsPort::keyOf(4, QStringLiteral("new")), QStringLiteral("Remark"));
        m_port->drafts.insert(FakeChatsPort::keyOf(4, QStringLiteral("old")), QStringLiteral("later"));
        m_port->muted.insert(FakeChatsPort::keyOf(4, QStringLiteral("new")));
        QVERIFY(showPane());
        ChatsPane &pane = *m_pane;
        ConversationListModel *model = pane.model();
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->tileAt(0).conversation.dataId, QStringLiteral("old"));
        QCOMPARE(model->tileAt(0).draft, std::optional<QString>(QStringLiteral("later")));
        QCOMPARE(model->tileAt(1).title, QStringLiteral("Remark"));
        QVERIFY(model->tileAt(1).muted);
        QVERIFY(pane.list()->isVisible());

        // Selection is by alarm type and id: a group with the peer's id is another row.
        Conversation group = conversation(QStringLiteral("new"), QStringLiteral("G"), QStringLiteral("2026-05-10 09:00"),
                                          false, AlarmType::Group);
        m_port->list.append(group);
        // Appending to the port's list shows nothing by itself; this signal makes the pane read it
        // again.
        m_port->emitChanged();
        pane.setSelected(group);
        QCOMPARE(model->rowCount(), 3);
        // Row 1 has the same id "new" as the selected group. A comparison by id alone would mark
        // both rows.
        QVERIFY(!model->tileAt(1).selected);
        QVERIFY(model->tileAt(2).selected);

        QSignalSpy opened(&pane, &ChatsPane::openConversation);
        QListView *list = pane.list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model->index(1)).center());
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().value<Conversation>().dataId, QStringLiteral("new"));

        m_port->list.clear();
        m_port->emitChanged();
        // An empty list swaps the view for the placeholder, so exactly one of the two is visible.
        QVERIFY(pane.findChild<QWidget *>(QStringLiteral("chatsEmpty"))->isVisible());
        QVERIFY(!pane.list()->isVisible());
    }

    // The keyboard reaches the list and the header buttons with Tab (a click
    // leaves the focus where it was); the arrows move along the rows and Enter
    // opens the one the keyboard is on.
    void keyboardOpensARow()
    {
        m_port->list = {conversation(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("2026-05-10 10:00")),
                        conversation(QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("2026-05-10 09:00"))};
        QVERIFY(showPane());
        ChatsPane &pane = *m_pane;
        QListView *list = pane.list();
        for (const char *name : {"chatsNewGroup", "chatsRefresh"})
            QCOMPARE(pane.findChild<QWidget *>(QLatin1String(name))->focusPolicy(), Qt::TabFocus);
        QCOMPARE(list->focusPolicy(), Qt::TabFocus);
        QSignalSpy opened(&pane, &ChatsPane::openConversation);
        // Gaining the focus by Tab makes the first row current, so a single Down leads to the
        // second row, "b".
        list->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(list->hasFocus());
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().value<Conversation>().dataId, QStringLiteral("b"));
    }

    void offlineBanner()
    {
        // The link state is set before the pane is shown, so the banner has to be right without
        // any signal.
        m_port->online = false;
        m_port->isConnecting = true;
        QVERIFY(showPane());
        ChatsPane &pane = *m_pane;
        QWidget *banner = pane.banner();
        QVERIFY(banner->isVisible());
        QTest::mouseClick(banner, Qt::LeftButton);
        QCOMPARE(m_port->reconnects, 0); // connecting: not clickable

        m_port->isConnecting = false;
        m_port->error = QStringLiteral("link refused");
        // Connecting has ended, and the pane learns of it through this signal; without it the
        // banner would still ignore clicks.
        m_port->emitLinkChanged();
        QTest::mouseClick(banner, Qt::LeftButton);
        QCOMPARE(m_port->reconnects, 1);
        QTRY_COMPARE(snack(), QStringLiteral("link refused"));

        // No signal follows this change, so the pane must look up the error anew for each attempt.
        // With none given it shows its fixed text.
        m_port->error.reset();
        QTest::mouseClick(banner, Qt::LeftButton);
        QCOMPARE(m_port->reconnects, 2);
        QTRY_COMPARE(snack(), AppStrings::s(QStringLiteral("shell.connectFailed")));

        m_port->online = true;
        m_port->emitLinkChanged();
        QVERIFY(!banner->isVisible());
    }

    void tileMenu()
    {
        // Alice is pinned and Bob is not, so the first menu entry reads "Unpin" for one and "Pin"
        // for the other. Both go through the same entry, index 0.
        m_port->list = {conversation(QStringLiteral("a"), QStringLiteral("Alice"), QStringLiteral("2026-05-10 10:00"), true),
                        conversation(QStringLiteral("b"), QStringLiteral("Bob"), QStringLiteral("2026-05-10 09:00"))};
        QVERIFY(showPane());

        rightClickRow(0);
        QTRY_VERIFY(menu());
        QCOMPARE(menu()->items().at(0).label, QStringLiteral("Unpin"));
        menu()->choose(0);
        QTRY_COMPARE(m_port->pinned.size(), 1);
        QCOMPARE(m_port->pinned.first().dataId, QStringLiteral("a"));

        rightClickRow(1);
        QTRY_VERIFY(menu());
        QCOMPARE(menu()->items().at(0).label, QStringLiteral("Pin"));
        QCOMPARE(menu()->items().at(1).label, QStringLiteral("Delete chat"));
        menu()->choose(1);
        QTRY_VERIFY(confirm());
        // The question names the chat in quotes, so the user can see which one would be deleted.
        QVERIFY(confirm()->findChild<AppLabel *>(QStringLiteral("app-confirm-message"))->plainText().contains(u"\"Bob\""));
        confirm()->cancelButton()->click();
        // The first question must be gone before the next one is opened, or confirm() could find
        // the old one.
        QTRY_VERIFY(!confirm());
        QVERIFY(m_port->deleted.isEmpty());

        rightClickRow(1);
        QTRY_VERIFY(menu());
        menu()->choose(1);
        QTRY_VERIFY(confirm());
        confirm()->confirmButton()->click();
        QTRY_COMPARE(m_port->deleted.size(), 1);
        QCOMPARE(m_port->deleted.first().dataId, QStringLiteral("b"));
        // Still one entry from the start of the slot: neither the cancelled nor the confirmed
        // deletion touched the pin.
        QVERIFY(m_port->pinned.size() == 1);
    }

    void createGroupDialog()
    {
        QWidget window;
        window.resize(600, 700);
        window.show();
        const QList<FriendEntity> friends = {friendNamed(QStringLiteral("u1"), QStringLiteral("Anna")),
                                             friendNamed(QStringLiteral("u2"), QStringLiteral("Ben")),
                                             friendNamed(QStringLiteral("me"), QStringLiteral("Myself")),
                                             friendNamed(QStringLiteral("u3"), QStringLiteral("anne"))};
        // Has to outlive both dialogs, since pickFriends() writes its answer through the pointer
        // later.
        std::optional<std::optional<QList<FriendEntity>>> result;
        pickFriends(&window, friends, &result);
        // Found without waiting, because the coroutine runs up to its first suspension within the
        // call and the dialog is up by then.
        auto *panel = window.findChild<CreateGroupPanel *>();
        QVERIFY(panel);
        QCOMPARE(panel->shown().size(), 3); // not the signed-in user
        // The keyboard is in the search field: what is typed filters the list.
        QTRY_COMPARE(window.focusWidget(), static_cast<QWidget *>(panel->searchField()));
        // The keys go to whichever widget has the focus, not to the field by name. The filter
        // would not react if the focus were elsewhere.
        QTest::keyClicks(window.focusWidget(), QStringLiteral("Ben"));
        QCOMPARE(panel->shown().size(), 1);
        panel->searchField()->clear();
        QVERIFY(!panel->confirmButton()->isEnabled());

        // Case-sensitive, trimmed filter; nothing left shows the empty text.
        panel->searchField()->setText(QStringLiteral(" Ann "));
        // " Ann " is trimmed to "Ann", which matches "Anna" but not "anne".
        QCOMPARE(panel->shown().size(), 1);
        QCOMPARE(panel->shown().first().userUid, QStringLiteral("u1"));
        panel->searchField()->setText(QStringLiteral("zz"));
        QVERIFY(panel->emptyLabel()->isVisible());
        QVERIFY(!panel->list()->isVisible());
        panel->searchField()->clear();

        // Ticked Ben then Anna: returned in friend-list order.
        QListView *list = panel->list();
        // The shown rows are Anna, Ben and anne, so row 1 is Ben.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
        QVERIFY(panel->confirmButton()->isEnabled());
        QCOMPARE(panel->confirmButton()->labelText(), QStringLiteral("OK (1)"));
        // u1 is ticked, while u3 is ticked and unticked again; together with Ben that makes the
        // two counted in the label below.
        panel->toggle(QStringLiteral("u1"));
        panel->toggle(QStringLiteral("u3"));
        panel->toggle(QStringLiteral("u3"));
        QCOMPARE(panel->confirmButton()->labelText(), QStringLiteral("OK (2)"));
        panel->confirmButton()->click();
        QTRY_VERIFY(result.has_value());
        QVERIFY(result->has_value());
        QCOMPARE((*result)->size(), 2);
        // Ben was ticked first, yet Anna comes first in the answer, as in the list of friends.
        QCOMPARE((*result)->at(0).userUid, QStringLiteral("u1"));
        QCOMPARE((*result)->at(1).userUid, QStringLiteral("u2"));

        // Cancel gives none.
        result.reset();
        // The old answer was cleared beforehand, or the wait below would end at once on the result
        // of the first dialog.
        pickFriends(&window, friends, &result);
        QTRY_VERIFY(window.findChild<CreateGroupPanel *>());
        window.findChild<CreateGroupPanel *>()->cancelButton()->click();
        QTRY_VERIFY(result.has_value());
        // The outer optional is set and the inner one is empty: the dialog was answered, with no
        // selection.
        QVERIFY(!result->has_value());
    }

    void createGroupFlow()
    {
        m_port->friendList = {friendNamed(QStringLiteral("u1"), QStringLiteral("Anna"))};
        QVERIFY(showPane());
        ChatsPane &pane = *m_pane;
        QSignalSpy opened(&pane, &ChatsPane::openConversation);

        // Failure: the session's error, else the fixed text.
        pane.createGroup();
        QTRY_VERIFY(pane.findChild<CreateGroupPanel *>());
        auto *panel = pane.findChild<CreateGroupPanel *>();
        panel->toggle(QStringLiteral("u1"));
        panel->confirmButton()->click();
        // The port counts attempts, so the failed one is recorded too. No error text was set on
        // it, which leads to the fixed message.
        QTRY_COMPARE(m_port->created.size(), 1);
        QTRY_COMPARE(snack(), QStringLiteral("Could not create the group"));
        QCOMPARE(opened.size(), 0);

        // Success opens the group's conversation.
        m_port->createResult = conversation(QStringLiteral("g1"), QStringLiteral("Team"), QStringLiteral("2026-05-10 10:00"),
                                            false, AlarmType::Group);
        // The first dialog must be gone, or findChild() could return its panel again instead of
        // the new one.
        QTRY_VERIFY(!pane.findChild<CreateGroupPanel *>());
        pane.createGroup();
        QTRY_VERIFY(pane.findChild<CreateGroupPanel *>());
        // The earlier pointer belonged to the closed dialog and has to be looked up afresh.
        panel = pane.findChild<CreateGroupPanel *>();
        panel->toggle(QStringLiteral("u1"));
        panel->confirmButton()->click();
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().value<Conversation>().dataId, QStringLiteral("g1"));
        QCOMPARE(m_port->created.size(), 2);

        // Cancelled: nothing is created.
        QTRY_VERIFY(!pane.findChild<CreateGroupPanel *>());
        pane.createGroup();
        QTRY_VERIFY(pane.findChild<CreateGroupPanel *>());
        pane.findChild<CreateGroupPanel *>()->cancelButton()->click();
        // Nothing is expected to happen, so there is no condition to wait for; the fixed pause
        // gives a wrong request time to reach the port. The count stays at two, one failed attempt
        // and one successful.
        QTest::qWait(50);
        QCOMPARE(m_port->created.size(), 2);
    }
};

QV_TEST_MAIN(TestChatsPane)

} // namespace tst_chats_pane

#include "tst_chats_pane.moc"
