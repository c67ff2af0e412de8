/*
 * Tests the contacts page, the row builder beneath it and the hover fade, with the server and the
 * dialogs replaced by fakes. A test fills the fake session, opens the page through the fixture,
 * then clicks, types or changes the roster and compares row keys, the detail panel and the fakes'
 * counters. Data reaches the page by two routes: the roster is read again when the session emits
 * changed(), while friend requests and the read watermark come from coroutine queries. The session
 * must be filled before open(), since the page reads it while opening. Grouping, order and
 * subtitles are also checked on the plain row functions, without a widget.
 */
#include "app/chat/contacts/contacts_list_model.h"
#include "app/chat/contacts/contacts_page.h"
#include "app/chat/contacts/contacts_rows.h"
#include "app/chat/contacts/contacts_port.h"
#include "app/ui/app_image_cache.h"
#include "app/ui/app_label.h"
#include "app/ui/app_popup.h"
#include "app/ui/empty_state.h"
#include "app/ui/theme_look.h"
#include "testutil/test_main.h"

#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <qcoro/qcorosignal.h>

namespace tst_contacts_page {

using ContactsRows::Row;
using ContactsRows::Section;

namespace {

// A remark, when given, becomes the display name: "Zed" with the remark "Boss" is listed as
// "Boss". Leaving out remark or whatsUp keeps the field unset, which the subtitle tests treat as a
// separate case from an empty string.
FriendEntity person(const QString &uid, const QString &nickname, std::optional<QString> remark = std::nullopt,
                    std::optional<QString> whatsUp = std::nullopt)
{
    FriendEntity f;
    f.userUid = uid;
    f.nickname = nickname;
    f.remark = std::move(remark);
    f.whatsUp = std::move(whatsUp);
    return f;
}

// Without an owner the field stays unset; passing QString() instead sets it to an empty string,
// which the ownership test relies on.
GroupEntity team(const QString &gid, const QString &name, std::optional<QString> owner = std::nullopt)
{
    GroupEntity g;
    g.gId = gid;
    g.gName = name;
    g.ownerUid = std::move(owner);
    return g;
}

// Times fall by one from 1000, so request i has the row key "req-r<i>-<1000-i>", for example
// "req-r2-998". Even at n = 120 the oldest time is 881, still above a watermark of 0. Only the
// first request carries a message.
QList<FriendRequestEntity> requestsOf(int n)
{
    QList<FriendRequestEntity> out;
    for (int i = 0; i < n; ++i) // newest first
        out.append(FriendRequestEntity{QStringLiteral("r%1").arg(i), QStringLiteral("Req %1").arg(i),
                                       i == 0 ? QStringLiteral("hi, it's me") : QString(), 1000 - i});
    return out;
}

// Stands in for the signed-in session. QCoro tasks start running when called, so a method that
// just counts and returns is finished by the time the page awaits it; that is why several tests
// compare right after a refresh without waiting. Only a held request query suspends.
class FakeContactsPort : public ContactsPort
{
    Q_OBJECT
public:
    QString uid = QStringLiteral("me");
    QList<FriendEntity> roster;
    QList<GroupEntity> rosterGroups;
    // No value stands for a failed query; an empty list is a successful answer with no requests.
    std::optional<QList<FriendRequestEntity>> requests = QList<FriendRequestEntity>{};
    // No value stands for a failed read. At 0 every request made by requestsOf counts as unread,
    // since the times are positive.
    std::optional<qint64> watermark = 0;
    bool holdRequests = false; // answer only on release()
    int requestQueries = 0;
    int profileRefreshes = 0;
    int fullRefreshes = 0;
    // Conversations asked for, in call order, as "friend:<uid>" or "group:<gid>"; repeated
    // requests are kept as separate entries.
    QStringList ensured;

    // Both lists are replaced before changed() goes out, so a slot that reads them never sees new
    // friends beside old groups. Taking the lists by value also lets a caller pass the current
    // roster back in.
    void setRoster(QList<FriendEntity> friends, QList<GroupEntity> groups)
    {
        roster = std::move(friends);
        rosterGroups = std::move(groups);
        emit changed();
    }

    QString userUid() const override { return uid; }
    QString token() const override { return QStringLiteral("tok"); }
    QList<FriendEntity> friends() const override { return roster; }
    QList<GroupEntity> groups() const override { return rosterGroups; }
    // Counts the call but neither alters the roster nor emits changed(), so rows change only when
    // a test says so.
    QCoro::Task<void> refreshRosterProfiles() override
    {
        ++profileRefreshes;
        co_return;
    }
    QCoro::Task<void> refreshRosterAndOffline() override
    {
        ++fullRefreshes;
        co_return;
    }
    QCoro::Task<Conversation> ensureFriendConversation(FriendEntity f) override
    {
        ensured << QStringLiteral("friend:") + f.userUid;
        Conversation c;
        c.alarmType = 4;
        c.dataId = f.userUid;
        co_return c;
    }
    QCoro::Task<Conversation> ensureGroupConversation(GroupEntity g) override
    {
        ensured << QStringLiteral("group:") + g.gId;
        Conversation c;
        c.alarmType = 9;
        c.dataId = g.gId;
        co_return c;
    }
    // The uid argument is ignored: the same answer is given whoever asks, so dropping an answer
    // meant for another user is left to the page.
    QCoro::Task<std::optional<QList<FriendRequestEntity>>> queryFriendRequests(QString) override
    {
        // Counted before any wait, so a held query already shows in the counter while its answer
        // is still outstanding.
        ++requestQueries;
        if (holdRequests)
            co_await qCoro(this, &FakeContactsPort::released);
        // Read after the wait, so a held query answers with what the field contains at release,
        // not with what it held when asked.
        co_return requests;
    }
    QCoro::Task<std::optional<qint64>> readWatermark(QString) override { co_return watermark; }

signals:
    void released();
};

// Dialogs and panels that only count and record what the page asks.
class FakeProfiles : public ContactsProfiles
{
public:
    int addFriendOpened = 0;
    int requestDialogs = 0;
    // The callbacks let a test act as the panel's buttons. Each new panel overwrites them, so they
    // belong to the one built last; click the row first, then call.
    std::function<void(FriendEntity)> lastOnMessage;
    std::function<void()> lastOnDeleted;
    std::function<void()> lastOnSend;
    std::function<void(QString)> lastOnLocate;

    void showAddFriendDialog(QWidget *) override { ++addFriendOpened; }
    QCoro::Task<void> showFriendRequestsDialog(QWidget *) override
    {
        ++requestDialogs;
        co_return;
    }
    QWidget *friendProfileDetail(const FriendEntity &f, std::function<void(FriendEntity)> onMessage,
                                 std::function<void()> onDeleted, QWidget *parent) override
    {
        lastOnMessage = std::move(onMessage);
        lastOnDeleted = std::move(onDeleted);
        auto *w = new QWidget(parent);
        // The name is copied once, when the widget is made, and never updated here. A renamed
        // friend can therefore show the new name only if the page asks for a new panel. No object
        // name is set, so names such as "detail-2" come from the page.
        w->setProperty("name", f.displayName());
        return w;
    }
    QWidget *groupInfoPanel(const QString &, const QString &name, std::function<void()> onSend,
                            std::function<void(QString)> onLocate, QWidget *parent) override
    {
        lastOnSend = std::move(onSend);
        lastOnLocate = std::move(onLocate);
        auto *w = new QWidget(parent);
        w->setProperty("name", name);
        return w;
    }
};

QStringList keysOf(const QList<Row> &rows)
{
    QStringList out;
    for (const Row &r : rows)
        out << r.key;
    return out;
}

// Holds the fakes and the page for one test. Set the session's fields, call open(), then read rows
// or click by key rather than by position.
struct PageFixture
{
    // Declared before the page so that it is destroyed after it; the page keeps a plain pointer to
    // it.
    FakeContactsPort session;
    // Owned by the page from open() on. The pointer stays usable for reading counters and
    // callbacks, but not after page.reset().
    FakeProfiles *profiles = new FakeProfiles;
    std::unique_ptr<ContactsPage> page;

    // Call once per fixture, because it hands the profiles object over to the page.
    void open()
    {
        page = std::make_unique<ContactsPage>(&session, std::unique_ptr<ContactsProfiles>(profiles));
        page->resize(900, 700);
        page->show();
        // Lets the page handle its pending show and layout events, so that row positions are real
        // before click() asks for them.
        QCoreApplication::processEvents();
    }
    QStringList keys() const { return page->model()->keys(); }
    // Callers use the result at once, so the key must be among the current rows.
    const Row *row(const QString &key) const { return page->model()->rowAt(page->model()->rowOfKey(key)); }
    void click(const QString &key) const
    {
        const int r = page->model()->rowOfKey(key);
        // On a missing key this records the failure and returns from click() alone; the calling
        // test carries on to its next line.
        QVERIFY2(r >= 0, qPrintable(key));
        QListView *list = page->listView();
        // A row outside the viewport has a rectangle the mouse event would miss, so it is scrolled
        // into view before its centre is computed.
        list->scrollTo(page->model()->index(r));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(page->model()->index(r)).center());
    }
};

} // namespace

class TestContactsPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Without animations, state changes show their end value at once and can be compared
        // directly. hoverFadesInAndOut turns them on for a while and off again.
        ThemeLook::setAnimationsEnabled(false);
        ThemeLook::instance().setPlatformDark(false);
        // The language is fixed because many tests compare the English texts.
        ThemeLook::instance().apply(ThemeMode::Light, 1.0, QStringLiteral("en"));
        // Keeps avatars and other pictures from being fetched over the network during the run.
        AppImageCache::manager().setOffline(true);
    }

    void groupingAndOrder()
    {
        // Letters A, B, then "#" for digits, accented letters, CJK and a
        // blank name, each list by its lower-cased name in code-unit order;
        // equal names keep the roster's order (Ann before ann).
        const QList<FriendEntity> friends{
            person("1", "alice"), person("2", "Bob"),   person("3", "张三"), person("4", "3D"),
            person("5", "Émile"), person("6", "   "),  person("7", "bob"),  person("8", "Bea"),
            person("9", "Zed", QStringLiteral("Boss")), person("10", "ann"), person("11", "Ann"),
        };
        QStringList got;
        for (const ContactsRows::LetterGroup &g : ContactsRows::groupFriends(friends)) {
            QStringList names;
            for (const FriendEntity &f : g.friends)
                names << f.userUid;
            got << g.letter + ':' + names.join(',');
        }
        // B sorts as bea, bob, bob, boss: person 9 is placed by the remark "Boss", not by "Zed",
        // and 2 precedes 7 because it comes first in the roster. Under "#" the blank name leads,
        // then "3d", then "émile" (U+00E9), then the CJK name, which has the highest code unit. 10
        // precedes 11 as in the roster, their lower-cased names being equal.
        QCOMPARE(got, (QStringList{"A:1,10,11", "B:8,2,7,9", "#:6,4,5,3"}));

        // By character code "#" would come before "Z", so it needs a case of its own to land after
        // the letters.
        QCOMPARE(ContactsRows::letterCompare("#", "Z"), 1);
        QCOMPARE(ContactsRows::letterCompare("Z", "#"), -1);
        QVERIFY(ContactsRows::letterCompare("A", "B") < 0);
    }

    // The order of choice is a non-empty signature, then the nickname if a non-empty remark
    // differs from it, then nothing. Unset and empty strings give the same result for both fields.
    void subtitles_data()
    {
        QTest::addColumn<std::optional<QString>>("remark");
        QTest::addColumn<std::optional<QString>>("whatsUp");
        QTest::addColumn<QString>("subtitle");
        using S = std::optional<QString>;
        QTest::newRow("remark hides nickname") << S("Boss") << S() << "Nickname: Zed";
        QTest::newRow("signature wins") << S("Boss") << S("on holiday") << "on holiday";
        QTest::newRow("empty signature ignored") << S("Boss") << S("") << "Nickname: Zed";
        QTest::newRow("remark equals nickname") << S("Zed") << S() << "";
        QTest::newRow("empty remark") << S("") << S() << "";
        QTest::newRow("nothing") << S() << S() << "";
    }

    void subtitles()
    {
        QFETCH(std::optional<QString>, remark);
        QFETCH(std::optional<QString>, whatsUp);
        QFETCH(QString, subtitle);
        QCOMPARE(ContactsRows::friendSubtitle(person("9", "Zed", remark, whatsUp)), subtitle);
    }

    void groupedViewRows()
    {
        ContactsRows::State s;
        s.userUid = QStringLiteral("me");
        // Given out of order on purpose: Bob comes before alice here, yet letter A must lead in
        // the rows.
        s.friends = {person("2", "Bob"), person("1", "alice"), person("9", "Zed", QStringLiteral("Boss"))};
        s.groups = {team("g1", "Team", QStringLiteral("me")), team("g2", "Other", QStringLiteral("x"))};
        s.selectedFriendUid = QStringLiteral("9");
        const QList<Row> rows = ContactsRows::build(s);
        // There is no "letter-Z", as the only friend with the nickname Zed is filed under B by
        // remark. Letter headers are rows too, so the indexes checked below count them.
        QCOMPARE(keysOf(rows), (QStringList{"section-0", "no-requests", "section-1", "group-g1", "group-g2",
                                            "section-2", "letter-A", "friend-1", "letter-B", "friend-2", "friend-9",
                                            "footer", "bottom"}));
        QCOMPARE(rows.at(0).text, QStringLiteral("New friends"));
        // The requests header has no count, unlike the headers for groups (row 2) and friends (row
        // 5).
        QVERIFY(!rows.at(0).count);
        QCOMPARE(rows.at(1).text, QStringLiteral("No new friend requests"));
        QCOMPARE(rows.at(2).count, 2);
        QCOMPARE(rows.at(5).count, 3);
        QVERIFY(rows.at(3).owner);
        QVERIFY(!rows.at(4).owner);
        QCOMPARE(rows.at(10).text, QStringLiteral("Boss")); // under B, after Bob
        QCOMPARE(rows.at(10).subtitle, QStringLiteral("Nickname: Zed"));
        QVERIFY(rows.at(10).selected);
        QVERIFY(!rows.at(9).selected);
        QCOMPARE(rows.at(11).text, QStringLiteral("Friends: 3 · Groups: 2"));

        // Without a signed-in user nobody owns a group.
        s.userUid.clear();
        // The owner is now set but empty, and so is the user's uid. A bare comparison of the two
        // would match and mark the group as owned, so an empty uid has to be ruled out first.
        s.groups = {team("g1", "Team", QString())};
        QVERIFY(!ContactsRows::build(s).at(3).owner);
    }

    void requestRowsAndBadge_data()
    {
        QTest::addColumn<int>("requests");
        QTest::addColumn<qint64>("watermark");
        QTest::addColumn<QStringList>("rows"); // between the header and "section-1"
        QTest::addColumn<int>("badge");
        QTest::addColumn<QString>("badgeText");
        QTest::newRow("none") << 0 << qint64(0) << QStringList{"no-requests"} << 0 << "0";
        // Unread means strictly newer than the watermark: with 999, the request at 1000 counts and
        // the one at 999 does not.
        QTest::newRow("two, one unread") << 2 << qint64(999) << QStringList{"req-r0-1000", "req-r1-999"} << 1 << "1";
        // At most five requests are listed; beyond that a "more-requests" row follows. The badge
        // still counts all seven.
        QTest::newRow("seven, all unread")
            << 7 << qint64(0)
            << QStringList{"req-r0-1000", "req-r1-999", "req-r2-998", "req-r3-997", "req-r4-996", "more-requests"} << 7
            << "7";
        QStringList many{"req-r0-1000", "req-r1-999", "req-r2-998", "req-r3-997", "req-r4-996", "more-requests"};
        // Only the badge's text is capped; the number behind it stays 120.
        QTest::newRow("120 unread") << 120 << qint64(0) << many << 120 << "99+";
    }

    void requestRowsAndBadge()
    {
        QFETCH(int, requests);
        QFETCH(qint64, watermark);
        QFETCH(QStringList, rows);
        QFETCH(int, badge);
        QFETCH(QString, badgeText);
        PageFixture fx;
        // One friend is needed, because an empty roster shows the empty state in place of the
        // list.
        fx.session.roster = {person("1", "alice")};
        fx.session.requests = requestsOf(requests);
        fx.session.watermark = watermark;
        fx.open();
        QCOMPARE(fx.session.requestQueries, 1);
        QCOMPARE(fx.page->friendReqUnread(), badge);
        const QStringList keys = fx.keys();
        // Cuts out what lies between the header at 0 and "section-1". With two requests
        // "section-1" is at 3, so mid(1, 2) returns the two request rows.
        QCOMPARE(keys.mid(1, keys.indexOf("section-1") - 1), rows);
        QCOMPARE(fx.row("section-0")->badge, badge);
        QCOMPARE(ContactsRows::badgeText(badge), badgeText);
        if (requests > 5)
            QCOMPARE(fx.row("more-requests")->text, QStringLiteral("See all (%1)").arg(requests));
        if (requests > 0) {
            QCOMPARE(fx.row("req-r0-1000")->subtitle, QStringLiteral("hi, it's me"));
            // A request row and the "See all" entry open the dialog, after
            // which the requests are read again.
            fx.click(rows.last());
            // The last row is "req-r1-999" in the case of two requests and "more-requests" in the
            // larger ones, so both ways of opening the dialog are covered. The second query
            // follows the end of the dialog's task, hence the wait.
            QTRY_COMPARE(fx.session.requestQueries, 2);
            QCOMPARE(fx.profiles->requestDialogs, 1);
        }
    }

    void requestReadsThatFailOrComeLate()
    {
        PageFixture fx;
        fx.session.roster = {person("1", "alice")};
        // Three requests against a watermark of 0 give the list of 3 and the count of 3 that the
        // later steps must leave alone.
        fx.session.requests = requestsOf(3);
        fx.open();
        QCOMPARE(fx.page->friendRequests().size(), 3);

        // A failing query or watermark keeps the previous list and count.
        fx.session.requests.reset();
        fx.page->refreshFriendReqUnread();
        QCOMPARE(fx.page->friendRequests().size(), 3);
        fx.session.requests = requestsOf(1);
        fx.session.watermark.reset();
        // Here the query succeeds with one request and only the watermark fails. The list must
        // still hold three: list and count are taken over together or not at all.
        fx.page->refreshFriendReqUnread();
        QCOMPARE(fx.page->friendRequests().size(), 3);
        QCOMPARE(fx.page->friendReqUnread(), 3);

        // Without a signed-in user nothing is asked.
        fx.session.uid.clear();
        const int queries = fx.session.requestQueries;
        fx.page->refreshFriendReqUnread();
        QCOMPARE(fx.session.requestQueries, queries);

        // An answer for a user who signed out meanwhile is dropped, and so is
        // one that arrives after the page is gone.
        fx.session.uid = QStringLiteral("me");
        // With the watermark readable again and a one-request answer waiting, only the change of
        // user can keep the list at three.
        fx.session.watermark = 0;
        fx.session.holdRequests = true;
        fx.page->refreshFriendReqUnread();
        fx.session.uid = QStringLiteral("other");
        emit fx.session.released();
        QCOMPARE(fx.page->friendRequests().size(), 3);
        fx.session.uid = QStringLiteral("me");
        fx.page->refreshFriendReqUnread();
        // The query is still suspended in the session, which outlives the page, so the release
        // below resumes it with the page already deleted.
        fx.page.reset();
        emit fx.session.released(); // must not touch the deleted page
    }

    void flatSearch()
    {
        PageFixture fx;
        // "ali" finds alice by name, Carl by the uid "u-ali9" and Dora by the nickname Alison,
        // which is not the name displayed. Bob and Boss match nowhere.
        fx.session.roster = {person("1", "alice"), person("2", "Bob"), person("3", "Zed", QStringLiteral("Boss")),
                             person("u-ali9", "Carl"), person("5", "Alison", QStringLiteral("Dora"))};
        fx.session.rosterGroups = {team("g1", "Alibaba fans"), team("gali", "Team"), team("g3", "Other")};
        fx.session.requests = requestsOf(2);
        fx.open();
        fx.click("section-1"); // collapse Groups
        QVERIFY(!fx.page->sectionExpanded(Section::Groups));

        // The spaces and capitals check that the query is trimmed and matched without regard to
        // case; query() keeps the capitals.
        QTest::keyClicks(fx.page->searchField(), QStringLiteral("  ALI "));
        QCOMPARE(fx.page->query(), QStringLiteral("ALI"));
        // Display name, uid, nickname; group name, group id; roster order, flat.
        QCOMPARE(fx.keys(), (QStringList{"title-friends", "search-friend-1", "search-friend-u-ali9", "search-friend-5",
                                         "title-groups", "search-group-g1", "search-group-gali", "bottom"}));
        QCOMPARE(fx.row("title-friends")->text, QStringLiteral("Friends"));
        auto *clear = fx.page->findChild<QWidget *>(QStringLiteral("contacts-search-clear"));
        QVERIFY(clear->isVisible());

        // Typed after what is already there, so the field holds "  ALI zzz" and the query becomes
        // "ALI zzz".
        QTest::keyClicks(fx.page->searchField(), QStringLiteral("zzz"));
        QCOMPARE(fx.keys(), (QStringList{"no-match", "bottom"}));
        QCOMPARE(fx.row("no-match")->text, QStringLiteral("No matches. Try another keyword."));

        // Clearing restores the grouped view with its flags as they were.
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(fx.page->query(), QString());
        QVERIFY(!clear->isVisible());
        QVERIFY(fx.page->model()->rowOfKey("section-0") == 0);
        // Groups was collapsed before the search, so its rows must still be absent although a
        // search result had shown the group.
        QVERIFY(fx.page->model()->rowOfKey("group-g1") < 0);
        QVERIFY(fx.page->model()->rowOfKey("req-r0-1000") > 0);
        QVERIFY(fx.page->model()->rowOfKey("footer") > 0);
    }

    void emptyRosterShowsEmptyStateEvenWhileSearching()
    {
        PageFixture fx;
        fx.open();
        auto *empty = fx.page->findChild<EmptyState *>(QStringLiteral("contacts-empty"));
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->titleLabel()->plainText(), QStringLiteral("No friends yet"));
        QTest::keyClicks(fx.page->searchField(), QStringLiteral("ali"));
        QVERIFY(empty->isVisible());
        QVERIFY(!fx.page->listView()->isVisible());

        // "Refresh contacts" reloads the roster, then the requests.
        const int queries = fx.session.requestQueries;
        // The request count is taken beforehand, since opening the page has already made a query
        // of its own.
        QTest::mouseClick(fx.page->findChild<QWidget *>(QStringLiteral("contacts-refresh")), Qt::LeftButton);
        QTRY_COMPARE(fx.session.requestQueries, queries + 1);
        QCOMPARE(fx.session.fullRefreshes, 1);

        fx.session.setRoster({person("1", "alice")}, {});
        QVERIFY(!empty->isVisible());
        // Row 0 is the "title-friends" heading, so the match is at 1. value() gives an empty
        // string rather than failing hard if the row is absent.
        QCOMPARE(fx.keys().value(1), QStringLiteral("search-friend-1")); // the query is still "ali"
    }

    void selectionFollowsTheRoster()
    {
        PageFixture fx;
        fx.session.roster = {person("1", "alice"), person("2", "Bob")};
        fx.session.rosterGroups = {team("g1", "Team")};
        fx.open();
        QCOMPARE(fx.page->detail()->objectName(), QStringLiteral("contacts-pick"));
        QTRY_COMPARE(fx.session.profileRefreshes, 1); // after the first frame

        fx.click("friend-2");
        QCOMPARE(fx.page->detail()->objectName(), QStringLiteral("detail-2"));
        QVERIFY(fx.row("friend-2")->selected);

        // A group after a friend clears the friend.
        fx.click("group-g1");
        QVERIFY(!fx.page->selectedFriend());
        QCOMPARE(fx.page->detail()->objectName(), QStringLiteral("group-detail-g1"));
        QVERIFY(fx.row("group-g1")->selected);
        QVERIFY(!fx.row("friend-2")->selected);

        // The group leaves the roster: the selection and the panel go.
        fx.session.setRoster(fx.session.roster, {});
        QVERIFY(!fx.page->selectedGroup());
        QCOMPARE(fx.page->detail()->objectName(), QStringLiteral("contacts-pick"));

        // A renamed friend shows the new name at once; a deleted one leaves.
        fx.click("friend-1");
        fx.session.setRoster({person("1", "alice", QStringLiteral("Ali")), person("2", "Bob")}, {});
        QCOMPARE(fx.page->selectedFriend()->displayName(), QStringLiteral("Ali"));
        // The panel is checked as well as the selection: the entity could be fresh while the panel
        // still showed "alice".
        QCOMPARE(fx.page->detail()->property("name").toString(), QStringLiteral("Ali"));
        fx.session.setRoster({person("2", "Bob")}, {});
        QVERIFY(!fx.page->selectedFriend());
        QCOMPARE(fx.page->detail()->objectName(), QStringLiteral("contacts-pick"));

        // The profile's own deletion clears the selection too.
        fx.click("friend-2");
        // Friend 2 is still in the roster at this point, so it is the callback itself that clears
        // the selection, not a roster change.
        fx.profiles->lastOnDeleted();
        QVERIFY(!fx.page->selectedFriend());
        QCOMPARE(fx.page->detail()->objectName(), QStringLiteral("contacts-pick"));
    }

    // Tab reaches the add button and the list; Enter on the row the keyboard
    // is on opens it, as a click does.
    void keyboardOpensARow()
    {
        PageFixture fx;
        fx.session.roster = {person("1", "alice"), person("2", "Bob")};
        fx.open();
        QCOMPARE(fx.page->findChild<QWidget *>(QStringLiteral("contacts-add"))->focusPolicy(), Qt::TabFocus);
        QListView *list = fx.page->listView();
        QCOMPARE(list->focusPolicy(), Qt::TabFocus);
        list->setFocus(Qt::TabFocusReason);
        // Moves the keyboard's current row without a click, so the detail panel below can only
        // come from Enter.
        list->setCurrentIndex(fx.page->model()->index(fx.page->model()->rowOfKey("friend-2")));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(fx.page->detail()->objectName(), QStringLiteral("detail-2"));
    }

    void hoverFadesInAndOut()
    {
        QWidget viewport;
        auto *hover = new ContactsHover(&viewport);
        ThemeLook::setAnimationsEnabled(true);
        hover->setRow(2);
        QVERIFY(hover->amount(2) < 1.0);
        QTRY_COMPARE(hover->amount(2), 1.0);
        // Two rows have an amount at the same time here: 2 on its way down while 3 rises.
        hover->setRow(3);
        QVERIFY(hover->amount(2) > 0.0); // fading out, not cut
        QTRY_COMPARE(hover->amount(2), 0.0);
        QTRY_COMPARE(hover->amount(3), 1.0);
        ThemeLook::setAnimationsEnabled(false);
        // Replaced rows: the row under the pointer at once, nothing else.
        hover->reset(5);
        QCOMPARE(hover->amount(5), 1.0);
        QCOMPARE(hover->amount(3), 0.0);
        // -1 means no row is under the pointer. With animations off again, row 5 drops to 0 at
        // once.
        hover->setRow(-1);
        QCOMPARE(hover->amount(5), 0.0);
    }

    void conversationsOpenFromPanelsAndMenu()
    {
        PageFixture fx;
        fx.session.roster = {person("1", "alice")};
        fx.session.rosterGroups = {team("g1", "Team")};
        fx.open();
        QSignalSpy opened(fx.page.get(), &ContactsPage::openConversation);
        QSignalSpy located(fx.page.get(), &ContactsPage::locateMessage);

        fx.click("friend-1");
        // The page first asks the session for the conversation and then emits openConversation, so
        // the spy is polled.
        fx.profiles->lastOnMessage(fx.session.roster.first());
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(opened.last().first().value<Conversation>().dataId, QStringLiteral("1"));

        fx.click("group-g1");
        fx.profiles->lastOnSend();
        QTRY_COMPARE(opened.size(), 2);
        fx.profiles->lastOnLocate(QStringLiteral("fp9"));
        QTRY_COMPARE(located.size(), 1);
        QCOMPARE(located.last().at(1).toString(), QStringLiteral("fp9"));
        // Locating a message asks for the group's conversation too, which accounts for the second
        // "group:g1".
        QCOMPARE(fx.session.ensured, (QStringList{"friend:1", "group:g1", "group:g1"}));

        // The group menu: "View group" selects, "Message" opens the chat.
        fx.click("friend-1");
        // "view" runs first, starting from a selected friend, so it has to switch the selection to
        // the group. "message" then adds the third opened conversation and must leave the group
        // selected.
        for (const QString &choice : {QStringLiteral("view"), QStringLiteral("message")}) {
            fx.page->showGroupMenu(team("g1", "Team"), fx.page->mapToGlobal(QPoint(100, 100)));
            auto *menu = fx.page->findChild<AppPopupMenu *>();
            QVERIFY(menu);
            QCOMPARE(menu->items().at(0).label, QStringLiteral("Message"));
            QCOMPARE(menu->items().at(1).label, QStringLiteral("View group"));
            menu->choose(choice == u"view" ? 1 : 0);
            // Waits for the menu to be deleted; otherwise findChild in the next round could return
            // the old one.
            QTRY_VERIFY(!fx.page->findChild<AppPopupMenu *>());
        }
        QCOMPARE(fx.page->selectedGroup()->gId, QStringLiteral("g1"));
        QTRY_COMPARE(opened.size(), 3);
        QCOMPARE(opened.last().first().value<Conversation>().dataId, QStringLiteral("g1"));

        QTest::mouseClick(fx.page->findChild<QWidget *>(QStringLiteral("contacts-add")), Qt::LeftButton);
        QCOMPARE(fx.profiles->addFriendOpened, 1);
    }
};

QV_TEST_MAIN(TestContactsPage)

} // namespace tst_contacts_page

#include "tst_contacts_page.moc"
