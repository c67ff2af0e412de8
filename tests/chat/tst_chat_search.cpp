// The chat history search: one query per pause in typing, Enter at once, the
// stale result dropped, recent searches, the scope of a query, grouped and
// highlighted results, and opening a hit.
#include "app/chat/search/chat_search_dialog.h"
#include "app/chat/search/chat_search_panel.h"
#include "app/chat/search/chat_search_results.h"
#include "app/chat/search/chat_search_text.h"
#include "app/chat/search/recent_searches.h"
#include "app/core/l10n/app_strings.h"
#include "app/ui/app_label.h"
#include "app/ui/theme_look.h"
#include "chat/fake_chats_port.h"
#include "testutil/test_main.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace tst_chat_search {

namespace {

using Ranges = QList<std::pair<int, int>>;

// Builds a hit as the fake port would return it. The chat type is derived from the alarm type:
// Group gives Group, and any other value gives Single. An empty nick leaves nickName as it was
// constructed, so a hit without a sender name can be told from one that has it.
ChatSearchHit hit(const QString &fingerprint, int alarmType, const QString &dataId, const QString &title,
                  const QString &content, bool outgoing = false, const QString &nick = {})
{
    ChatSearchHit h;
    h.alarmType = alarmType;
    h.dataId = dataId;
    h.title = title;
    h.message.fingerprint = fingerprint;
    h.message.content = content;
    h.message.isOutgoing = outgoing;
    h.message.chatType = alarmType == AlarmType::Group ? ChatType::Group : ChatType::Single;
    if (!nick.isEmpty())
        h.message.nickName = nick;
    h.message.time = QDateTime::currentDateTime();
    return h;
}

} // namespace

// Drives the real search panel against a fake port that records each query and answers from a
// replaceable function. A slot sets up the port first, then calls open(), acts through the field
// or the list, and compares the recorded queries, the panel's state and the stored recent
// searches. Checks made with QCOMPARE right after an action demand an immediate effect; those made
// with QTRY_ macros let the event loop run until the effect shows.
class TestChatSearch : public QObject
{
    Q_OBJECT

private:
    // The three fields depend on each other in this order: the port keeps its preferences in a
    // file inside the directory, and the panel in the window works on the port by reference.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeChatsPort> m_port;
    std::unique_ptr<QWidget> m_window;

    // Shows the search in a new window and returns its panel, which lives inside that window.
    // Without a scope the search covers all conversations. Calling it again replaces m_window, so
    // the earlier window and the panel pointer taken from it are gone. What the panel reads while
    // opening must be set on the port before the call.
    ChatSearchPanel *open(std::optional<Conversation> scope = std::nullopt, ChatSearchLocate onLocate = {})
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(700, 760);
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        return showChatSearchDialog(m_window.get(), *m_port, std::move(onLocate), std::move(scope));
    }
    // Reads the preferences directly, not the panel's list, so a check on it proves that the terms
    // were really stored.
    QStringList storedRecent() const { return m_port->prefs.getStringList(RecentSearches::kKey); }

private slots:
    void initTestCase()
    {
        // Several slots compare English texts word for word, so the language is fixed here, once
        // for the whole run.
        AppStrings::setLanguage(QStringLiteral("en"));
        ThemeLook::setAnimationsEnabled(false);
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_port = std::make_unique<FakeChatsPort>(m_dir->filePath(QStringLiteral("prefs.json")));
        // The default answer is one hit whose fingerprint carries the query, such as "fp-abc" for
        // "abc". A result on show can thus be traced to the query that produced it. Slots that
        // need other hits replace this function before they search.
        m_port->answer = [](const FakeChatsPort::Query &q) {
            return QList<ChatSearchHit>{hit(QStringLiteral("fp-") + q.text, AlarmType::Single, QStringLiteral("p1"),
                                            QStringLiteral("Pat"), QStringLiteral("about ") + q.text)};
        };
    }
    void cleanup()
    {
        // Torn down against the order of creation: the window goes first because its panel still
        // refers to the port, and the directory last because the port's file lies in it.
        m_window.reset();
        m_port.reset();
        m_dir.reset();
    }

    void typingRunsOneQueryPerPause()
    {
        ChatSearchPanel *panel = open();
        QCOMPARE(panel->view(), ChatSearchPanel::View::RecentEmpty);
        QTest::keyClicks(panel->field(), QStringLiteral("abc"));
        // Three keys have been typed, yet nothing has been sent; the running timer is what will
        // start the search.
        QCOMPARE(m_port->queries.size(), 0);
        QVERIFY(panel->debounceTimer().isActive());
        QCOMPARE(panel->debounceTimer().interval(), 260);
        QTRY_COMPARE(m_port->queries.size(), 1);
        QCOMPARE(m_port->queries.first().text, QStringLiteral("abc"));
        // The long limits only matter on a slow machine, as the wait ends as soon as the condition
        // holds.
        QTRY_COMPARE_WITH_TIMEOUT(panel->view(), ChatSearchPanel::View::Results, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(panel->countLabel()->plainText(), QStringLiteral("1 matching message"), 30000);
        QVERIFY(!panel->debounceTimer().isActive()); // no second query to come
        QCOMPARE(m_port->queries.size(), 1);
        QVERIFY(storedRecent().isEmpty()); // typing alone remembers nothing

        // Clearing the field shows the start page again, not "no results".
        panel->field()->clear();
        QCOMPARE(panel->view(), ChatSearchPanel::View::RecentEmpty);
        QVERIFY(!panel->debounceTimer().isActive());

        // Blank text does not search.
        QTest::keyClicks(panel->field(), QStringLiteral("   "));
        // The field holds three blanks here, so the test is on the trimmed text, not on whether
        // the field is empty.
        QVERIFY(!panel->debounceTimer().isActive());
        QCOMPARE(m_port->queries.size(), 1);
    }

    void enterSearchesAtOnceAndRemembers()
    {
        ChatSearchPanel *panel = open();
        QTest::keyClicks(panel->field(), QStringLiteral("  hello "));
        QTest::keyClick(panel->field(), Qt::Key_Return);
        // Nothing is waited for between the key and these checks: Enter has to send the query
        // itself and stop the timer, or the same text would be searched a second time after the
        // pause. The blanks around the word are gone from both the query and the stored term.
        QVERIFY(!panel->debounceTimer().isActive());
        QCOMPARE(m_port->queries.size(), 1);
        QCOMPARE(m_port->queries.first().text, QStringLiteral("hello"));
        QCOMPARE(storedRecent(), QStringList{QStringLiteral("hello")});
        QTRY_VERIFY(panel->searched());
        QCOMPARE(panel->lastQuery(), QStringLiteral("hello"));
    }

    // While the search index is being filled the panel says so, follows
    // the progress, and hides the line once it is done.
    void indexingProgressShown()
    {
        // Set before opening, so the line must be there from the start. An empty indexPercent
        // stands for an index that is not being filled, which is why the reset further down hides
        // the line.
        m_port->indexPercent = 40;
        ChatSearchPanel *panel = open();
        QVERIFY(panel->indexingLabel()->isVisible());
        QVERIFY(panel->indexingLabel()->plainText().contains(QStringLiteral("(40%)")));
        m_port->indexPercent = 85;
        QTRY_VERIFY(panel->indexingLabel()->plainText().contains(QStringLiteral("(85%)")));
        m_port->indexPercent.reset();
        QTRY_VERIFY(!panel->indexingLabel()->isVisible());
    }

    void staleResultIsDropped()
    {
        ChatSearchPanel *panel = open();
        // A held query stays unanswered until release() is called with the same text. This lets
        // the answer for "ab" arrive after the one for "abc".
        m_port->held.insert(QStringLiteral("ab"));
        panel->field()->setText(QStringLiteral("ab"));
        // The first query must be under way before the text changes; otherwise the pause would
        // simply start again and just one query would be sent.
        QTRY_COMPARE(m_port->queries.size(), 1);
        QVERIFY(panel->searching());

        panel->field()->setText(QStringLiteral("abc"));
        QTRY_COMPARE(m_port->queries.size(), 2);
        QTRY_COMPARE(panel->lastQuery(), QStringLiteral("abc"));
        m_port->release(QStringLiteral("ab"));
        // Since nothing should change, there is no condition to wait for. The short fixed wait
        // gives the late answer time to be delivered and, if it were accepted, to show up in the
        // checks below.
        QTest::qWait(20);
        QCOMPARE(panel->lastQuery(), QStringLiteral("abc"));
        QCOMPARE(panel->hits().size(), 1);
        QCOMPARE(panel->hits().first().message.fingerprint, QStringLiteral("fp-abc"));
        QCOMPARE(panel->resultsModel()->query(), QStringLiteral("abc"));

        // A search overtaken by clearing the field leaves the start page.
        m_port->held.insert(QStringLiteral("xy"));
        panel->field()->setText(QStringLiteral("xy"));
        QTRY_COMPARE(m_port->queries.size(), 3);
        panel->field()->clear();
        m_port->release(QStringLiteral("xy"));
        QTest::qWait(20);
        // Neither flag may stay set: the overtaken search counts as neither finished nor running,
        // even though its answer has come in by now.
        QVERIFY(!panel->searched());
        QVERIFY(!panel->searching());
        QCOMPARE(panel->view(), ChatSearchPanel::View::RecentEmpty);
    }

    void failedSearchShowsNoResults()
    {
        // A failed search still has to end: it counts as searched, the busy state is cleared, and
        // the page is the same as for a search without hits.
        m_port->failSearch = true;
        ChatSearchPanel *panel = open();
        panel->field()->setText(QStringLiteral("x"));
        QTest::keyClick(panel->field(), Qt::Key_Return);
        QTRY_VERIFY(panel->searched());
        QVERIFY(!panel->searching());
        QCOMPARE(panel->view(), ChatSearchPanel::View::NoResults);
    }

    void recentSearches()
    {
        RecentSearches recent(m_port->prefs);
        // Written past RecentSearches on purpose, to show that load() itself leaves out empty and
        // blank entries already in the store.
        m_port->prefs.setStringList(RecentSearches::kKey, {QString(), QStringLiteral("  "), QStringLiteral("kept")});
        QCOMPARE(recent.load(), QStringList{QStringLiteral("kept")});

        for (int i = 1; i <= 11; ++i)
            recent.remember(QStringLiteral("t%1").arg(i));
        // After t1 to t11 the ten places hold t11 down to t2, so "kept" and t1 have dropped out.
        // Remembering " t5 " trims it and moves the existing entry to the front, giving t5, t11,
        // t10, t9, t8, t7, t6, t4, t3, t2: still ten, with t2 last.
        QStringList list = recent.remember(QStringLiteral("  t5 "));
        QCOMPARE(list.size(), 10);
        QCOMPARE(list.first(), QStringLiteral("t5"));
        QCOMPARE(list.count(QStringLiteral("t5")), 1);
        QVERIFY(!list.contains(QStringLiteral("kept"))); // pushed out: the oldest
        QVERIFY(!list.contains(QStringLiteral("t1")));
        QCOMPARE(list.last(), QStringLiteral("t2"));
        // A blank term changes nothing and returns the current list.
        QCOMPARE(recent.remember(QStringLiteral("   ")), list);
        QCOMPARE(storedRecent(), list);

        // The panel: the list, one removed, a term tapped, all cleared.
        ChatSearchPanel *panel = open();
        QCOMPARE(panel->view(), ChatSearchPanel::View::Recent);
        panel->removeRecent(QStringLiteral("t11"));
        QVERIFY(!storedRecent().contains(QStringLiteral("t11")));
        QCOMPARE(panel->recent().size(), 9);

        // The row buttons are waited for until their number matches the nine terms left after t11
        // was removed.
        QTRY_COMPARE(panel->findChildren<QAbstractButton *>(QStringLiteral("chatSearchRecentRow")).size(), 9);
        auto *row = panel->findChildren<QAbstractButton *>(QStringLiteral("chatSearchRecentRow")).at(3);
        // The term is copied before the click, because the click changes the recent list and the
        // button may not outlive that.
        const QString term = row->text();
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(40, row->height() / 2));
        QCOMPARE(panel->field()->text(), term);
        QCOMPARE(panel->field()->cursorPosition(), int(term.size()));
        QCOMPARE(m_port->queries.size(), 1); // at once, not after the pause
        QCOMPARE(storedRecent().first(), term);

        // The tapped term filled the field, so it is emptied first to bring back the start page
        // with its button for clearing.
        panel->field()->clear();
        panel->findChild<QAbstractButton *>(QStringLiteral("chatSearchClearRecent"))->click();
        // Clearing removes the key itself; an empty list stored under it would still be a valid
        // value.
        QVERIFY(!m_port->prefs.value(RecentSearches::kKey).isValid());
        QCOMPARE(panel->view(), ChatSearchPanel::View::RecentEmpty);
    }

    void scopeOfTheQuery_data()
    {
        QTest::addColumn<int>("alarmType");
        QTest::addColumn<bool>("scoped");
        QTest::addColumn<int>("chatType");
        QTest::addColumn<QString>("hint");
        // In this table -1 stands for a query without a chat type, matching value_or(-1) in the
        // slot below.
        QTest::newRow("all conversations") << 0 << false << -1 << "Search chat history";
        QTest::newRow("one friend") << int(AlarmType::Single) << true << 0 << "Search chat with \"Pat\"";
        QTest::newRow("one group") << int(AlarmType::Group) << true << 2 << "Search chat with \"Pat\"";
    }
    void scopeOfTheQuery()
    {
        QFETCH(int, alarmType);
        QFETCH(bool, scoped);
        QFETCH(int, chatType);
        std::optional<Conversation> scope;
        if (scoped) {
            Conversation c;
            c.alarmType = alarmType;
            c.dataId = QStringLiteral("p1");
            c.title = QStringLiteral("Pat");
            scope = c;
        }
        ChatSearchPanel *panel = open(scope);
        QTEST(panel->field()->placeholderText(), "hint");
        panel->field()->setText(QStringLiteral("q"));
        QTest::keyClick(panel->field(), Qt::Key_Return);
        QCOMPARE(m_port->queries.size(), 1);
        const FakeChatsPort::Query &q = m_port->queries.first();
        // The peer and the chat type go together: a search over all conversations sets neither, a
        // scoped one sets both. The id alone would not do, since a friend and a group can share
        // it.
        QCOMPARE(q.peerId.has_value(), scoped);
        QCOMPARE(q.chatType.value_or(-1), chatType);
        if (scoped)
            QCOMPARE(*q.peerId, QStringLiteral("p1"));
    }

    void highlight_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("query");
        QTest::addColumn<Ranges>("ranges");
        // A range is a start and a length. In "a cat And A" the letter stands at 0, 3, 6 and 10,
        // whatever its case.
        QTest::newRow("both cases") << "a cat And A" << "A" << Ranges{{0, 1}, {3, 1}, {6, 1}, {10, 1}};
        // After a match the search goes on behind it, so "aaaa" gives 0 and 2, not 0, 1 and 2.
        QTest::newRow("no overlap") << "aaaa" << "aa" << Ranges{{0, 2}, {2, 2}};
        QTest::newRow("literal wildcards") << "50% off_now, 50 pct" << "%" << Ranges{{2, 1}};
        QTest::newRow("underscore") << "a_b ab" << "_" << Ranges{{1, 1}};
        // An empty query would match at every position, so it has to give no ranges at all.
        QTest::newRow("empty query") << "abc" << "" << Ranges{};
        // U+0130 lower-cases to two characters: positions stay those of the content.
        QTest::newRow("longer lower case") << QStringLiteral("\u0130\u0130\u0130 abc") << "ABC" << Ranges{{4, 3}};
        QTest::newRow("not found") << "hello" << "xyz" << Ranges{};
    }
    void highlight()
    {
        QFETCH(QString, content);
        QFETCH(QString, query);
        // In the U+0130 row "abc" starts at 7 in the lower-cased text (3 * 2 + 1) but at 4 in the
        // content (3 + 1); the ranges must use the latter.
        QTEST(ChatSearchText::highlightRanges(content, query), "ranges");
    }

    void resultTimes()
    {
        // The current time is passed in, so the results do not depend on the day the test runs.
        const QDateTime now = QDateTime::fromString(QStringLiteral("2026-05-10 12:00"), Qt::ISODate);
        const auto t = [](const char *s) { return QDateTime::fromString(QString::fromLatin1(s), Qt::ISODate); };
        QCOMPARE(ChatSearchText::formatTime(QDateTime::fromMSecsSinceEpoch(0), now), QString());
        QCOMPARE(ChatSearchText::formatTime(t("2026-05-10 00:05"), now), QStringLiteral("00:05"));
        // Only about twelve hours lie between the two times, but the calendar day differs, and
        // that is what adds the date.
        QCOMPARE(ChatSearchText::formatTime(t("2026-05-09 23:59"), now), QStringLiteral("5/9 23:59"));
        QCOMPARE(ChatSearchText::formatTime(t("2025-12-31 23:59"), now), QStringLiteral("2025/12/31"));
    }

    void groupedResults()
    {
        // The two hits of the group "g" are separated by another conversation, so the model has to
        // collect them. Groups appear in the order of their first hit, and hits keep their order
        // inside a group.
        m_port->answer = [](const FakeChatsPort::Query &) {
            return QList<ChatSearchHit>{
                hit(QStringLiteral("1"), AlarmType::Group, QStringLiteral("g"), QStringLiteral("Team"), QStringLiteral("x"),
                    false, QStringLiteral("Kim")),
                hit(QStringLiteral("2"), AlarmType::Single, QStringLiteral("p"), QStringLiteral("Pat"), QStringLiteral("x")),
                hit(QStringLiteral("3"), AlarmType::Group, QStringLiteral("g"), QStringLiteral("Team"), QStringLiteral("x"),
                    true, QStringLiteral("Me")),
                // Same id, other kind: a conversation of its own.
                hit(QStringLiteral("4"), AlarmType::Single, QStringLiteral("g"), QString(), QStringLiteral("x")),
            };
        };
        ChatSearchPanel *panel = open();
        panel->field()->setText(QStringLiteral("x"));
        QTest::keyClick(panel->field(), Qt::Key_Return);
        QTRY_VERIFY(panel->searched());
        QCOMPARE(panel->countLabel()->plainText(), QStringLiteral("4 matching messages"));
        ChatSearchResultsModel *model = panel->resultsModel();
        QStringList rows;
        for (int i = 0; i < model->rowCount(); ++i) {
            const auto &row = model->rowAt(i);
            // Flattens the rows to text: a header as it stands, a hit as its fingerprint and
            // title, for example "1=Team · Kim". The outgoing hit 3 shows no nick although it has
            // one, and the group without a title falls back to the bare count.
            rows << (row.header ? row.text : row.hit.message.fingerprint + u'=' + ChatSearchText::titleOf(row.hit));
        }
        QCOMPARE(rows, (QStringList{QStringLiteral("Team (2)"), QStringLiteral("1=Team · Kim"), QStringLiteral("3=Team"),
                                    QStringLiteral("Pat (1)"), QStringLiteral("2=Pat"), QStringLiteral("1 matching message"),
                                    QStringLiteral("4=")}));
    }

    void openingAHit()
    {
        // The title and the unread count differ from what a conversation made from the hit would
        // have, so comparing the whole object shows which of the two was handed over.
        Conversation live;
        live.alarmType = AlarmType::Single;
        live.dataId = QStringLiteral("p1");
        live.title = QStringLiteral("Pat (live)");
        live.unread = 3;
        m_port->list = {live};
        m_port->answer = [](const FakeChatsPort::Query &) {
            return QList<ChatSearchHit>{
                hit(QStringLiteral("fp-live"), AlarmType::Single, QStringLiteral("p1"), QStringLiteral("Pat"), QStringLiteral("hi")),
                hit(QStringLiteral("fp-gone"), AlarmType::Group, QStringLiteral("g9"), QStringLiteral("Old group"),
                    QStringLiteral("hi"))};
        };
        QList<std::pair<Conversation, QString>> located;
        const auto onLocate = [&located](const Conversation &c, const QString &fp) { located.append({c, fp}); };

        // Rows 0 and 2 are the headers of the two conversations, so the hits are at 1 and 3.
        for (int row : {1, 3}) {
            ChatSearchPanel *panel = open(std::nullopt, onLocate);
            // Typed without Enter, because Enter would store the term and the last check of this
            // slot would prove nothing.
            QTest::keyClicks(panel->field(), QStringLiteral("hi"));
            QTRY_VERIFY(panel->searched());
            QListView *list = panel->resultsList();
            QTRY_VERIFY(list->visualRect(list->model()->index(row, 0)).isValid());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
            // Opening a hit also closes the search; the panel must vanish from the window before
            // the next round replaces it.
            QTRY_VERIFY(!m_window->findChild<ChatSearchPanel *>());
        }
        QCOMPARE(located.size(), 2);
        QCOMPARE(located.at(0).first, live); // the session's own conversation
        QCOMPARE(located.at(0).second, QStringLiteral("fp-live"));
        QCOMPARE(located.at(1).first.alarmType, int(AlarmType::Group)); // made from the hit
        QCOMPARE(located.at(1).first.dataId, QStringLiteral("g9"));
        QCOMPARE(located.at(1).first.title, QStringLiteral("Old group"));
        QCOMPARE(located.at(1).second, QStringLiteral("fp-gone"));
        // Both rounds used the same term, and it is stored once.
        QCOMPARE(storedRecent(), QStringList{QStringLiteral("hi")}); // the query is remembered on opening
    }
};

QV_TEST_MAIN(TestChatSearch)

} // namespace tst_chat_search

#include "tst_chat_search.moc"
