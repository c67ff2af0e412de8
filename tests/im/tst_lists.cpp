/*
 * Checks the pure list logic of the chat screens: conversation order, title and avatar lookup, "@"
 * parsing and the list of places a message can be forwarded to. The builder functions make small
 * entities with only the fields a case needs, and the test slots pass them straight to the
 * functions under test, with no session, store or server. Each slot builds its own data, so the
 * slots share no state and can run alone or in any order. Several inputs hold duplicate ids or
 * empty names on purpose, because which entry wins is part of what is checked.
 */
#include "app/im/lists/at_mention.h"
#include "app/im/lists/conversation_order.h"
#include "app/im/lists/conversation_title.h"
#include "app/im/lists/forward_targets.h"
#include "app/im/lists/roster_display.h"
#include "testutil/test_main.h"

#include <QTest>

namespace tst_lists {

using OptText = std::optional<QString>;

namespace {

Conversation conv(int alarmType, const QString &id, qint64 ms, bool top = false, const QString &title = {})
{
    Conversation c;
    c.alarmType = alarmType;
    c.dataId = id;
    c.title = title;
    c.updatedAt = dateTimeFromMs(ms);
    c.alwaysTop = top;
    return c;
}

// Remark and avatar default to no value, which is a different input from an empty string; the
// avatar and title tests use both.
FriendEntity friendOf(const QString &uid, const QString &nick, const OptText &remark = {},
                      const OptText &avatar = {})
{
    FriendEntity f;
    f.userUid = uid;
    f.nickname = nick;
    f.remark = remark;
    f.userAvatarFileName = avatar;
    return f;
}

GroupEntity groupOf(const QString &id, const QString &name)
{
    GroupEntity g;
    g.gId = id;
    g.gName = name;
    return g;
}

// Flattens each item to "section|title", for example "1|Bob", so one list comparison checks the
// grouping, the order and the shown title together.
QStringList describe(const QList<ForwardTargetItem> &items)
{
    QStringList out;
    for (const auto &item : items)
        out.append(QString::number(int(item.section)) + QLatin1Char('|') + item.conversation.title);
    return out;
}

} // namespace

// Qt Test runs the private slots, and a slot ending in _data supplies the rows for the slot of the
// same name. Q_OBJECT in a .cpp file needs the moc include at the end.
class TstLists : public QObject
{
    Q_OBJECT

private slots:
    void conversationOrder()
    {
        QList<Conversation> list{conv(4, "old", 10), conv(4, "pinned-old", 1, true), conv(9, "new", 30),
                                 conv(4, "pinned-new", 5, true)};
        sortConversations(list);
        QStringList ids;
        for (const auto &c : list)
            ids.append(c.dataId);
        // Pinning outranks time: pinned-new at 5 ms comes before the unpinned entry at 30 ms.
        // Within each part the newest is first, 5 before 1 and 30 before 10.
        QCOMPARE(ids, (QStringList{"pinned-new", "pinned-old", "new", "old"}));
        QCOMPARE(compareConversations(conv(4, "a", 1, true), conv(4, "b", 99)), -1);
        QCOMPARE(compareConversations(conv(4, "a", 99), conv(4, "b", 1, true)), 1);
        // Equal pin state and time compare as 0 although the ids differ, so the id is no
        // tie-breaker.
        QCOMPARE(compareConversations(conv(4, "a", 5), conv(4, "b", 5)), 0);
    }

    void titleResolution_data()
    {
        QTest::addColumn<OptText>("stored");
        QTest::addColumn<QString>("incoming");
        QTest::addColumn<OptText>("roster");
        QTest::addColumn<QString>("title");
        // The id passed to resolve is "u123", so an incoming title equal to it counts as no name
        // and the stored "Alice" stays.
        QTest::addRow("id does not replace a name") << OptText("Alice") << "u123" << OptText() << "Alice";
        QTest::addRow("name replaces an id") << OptText("u123") << "Bob" << OptText() << "Bob";
        QTest::addRow("roster wins") << OptText("Alice") << "Bob" << OptText("Carol") << "Carol";
        QTest::addRow("empty roster name ignored") << OptText("Alice") << "Bob" << OptText("") << "Bob";
        QTest::addRow("only ids") << OptText("u123") << "u123" << OptText() << "u123";
        QTest::addRow("nothing") << OptText() << "" << OptText() << "u123";
    }
    void titleResolution()
    {
        QFETCH(OptText, stored);
        QFETCH(QString, incoming);
        QFETCH(OptText, roster);
        QTEST(ConversationTitle::resolve(stored, incoming, QStringLiteral("u123"), roster), "title");
    }

    void avatars()
    {
        UserEntity self;
        self.userUid = QStringLiteral("me");
        // An empty own file name means no avatar. The result must not fall through to
        // friend-copy.jpg, which is used only when there is no self entity at all.
        self.userAvatarFileName = QStringLiteral("");
        const QList<FriendEntity> friends{friendOf("me", "Me", {}, QStringLiteral("friend-copy.jpg")),
                                          friendOf("u1", "A", {}, QStringLiteral("")),
                                          friendOf("u1", "A2", {}, QStringLiteral("later.jpg")),
                                          friendOf("u2", "B", {}, QStringLiteral("b.jpg"))};
        QCOMPARE(RosterDisplay::avatarFileName(friends, self, QStringLiteral("me")), OptText());
        self.userAvatarFileName = QStringLiteral("self.jpg");
        QCOMPARE(RosterDisplay::avatarFileName(friends, self, QStringLiteral("me")), OptText("self.jpg"));
        QCOMPARE(RosterDisplay::avatarFileName(friends, std::nullopt, QStringLiteral("me")),
                 OptText("friend-copy.jpg"));
        QCOMPARE(RosterDisplay::avatarFileName(friends, self, QStringLiteral("u1")), OptText()); // first decides
        QCOMPARE(RosterDisplay::avatarFileName(friends, self, QStringLiteral("u2")), OptText("b.jpg"));
        QCOMPARE(RosterDisplay::avatarFileName(friends, self, QStringLiteral("nobody")), OptText());
        QCOMPARE(RosterDisplay::avatarFileName(friends, self, QStringLiteral("")), OptText());
        QCOMPARE(RosterDisplay::avatarFileName(friends, self, std::nullopt), OptText());
    }

    void rosterTitles()
    {
        // The unnamed first g1 is skipped and the later one supplies "Team". This differs from
        // avatars, where the first entry with the uid decides even if it is empty.
        const QList<GroupEntity> groups{groupOf("g1", ""), groupOf("g1", "Team")};
        QCOMPARE(RosterDisplay::conversationTitle(conv(9, "g1", 0, false, "stored"), {}, groups),
                 QStringLiteral("Team"));
        QCOMPARE(RosterDisplay::conversationTitle(conv(9, "g1", 0, false, "stored"), {}, {groupOf("g1", "")}),
                 QStringLiteral("stored"));
        // The first u1 has neither nickname nor remark and is passed over; in the second the
        // remark "Annie" wins over the nickname "Ann".
        const QList<FriendEntity> friends{friendOf("u1", ""), friendOf("u1", "Ann", QStringLiteral("Annie"))};
        QCOMPARE(RosterDisplay::conversationTitle(conv(4, "u1", 0, false, "stored"), friends, {}),
                 QStringLiteral("Annie"));
        // A group conversation is not named after a friend with the same id.
        QCOMPARE(RosterDisplay::conversationTitle(conv(9, "u1", 0, false, "stored"), friends, {}),
                 QStringLiteral("stored"));
    }

    void mentionQuery_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("atIndex"); // -1: none
        QTest::addColumn<QString>("query");
        // The caret counts the characters before it: with caret 6 the "@" is at index 3 and the
        // query is characters 4 and 5, "al".
        QTest::addRow("after a space") << "hi @al" << 6 << 3 << "al";
        QTest::addRow("e-mail address") << "mail@al" << 7 << -1 << "";
        QTest::addRow("lone @") << "@" << 1 << 0 << "";
        QTest::addRow("space before caret") << "@al bo" << 6 << -1 << "";
        QTest::addRow("caret beyond the text") << "hi @al" << 7 << -1 << "";
        QTest::addRow("negative caret") << "@al" << -1 << -1 << "";
        // Only the text up to the caret counts, so caret 3 in "@alice" gives "al".
        QTest::addRow("caret inside the query") << "@alice" << 3 << 0 << "al";
        QTest::addRow("ideographic space before") << QString::fromUtf8("你好\u3000@张") << 5 << 3
                                                  << QString::fromUtf8("张");
        // Punctuation does not open a mention; the accepted cases have the "@" at the start of the
        // text or after white space.
        QTest::addRow("comma before") << "hi,@al" << 6 << -1 << "";
        QTest::addRow("after a line break") << "x\n@b" << 4 << 2 << "b";
        QTest::addRow("tab in the query") << "@a\tb" << 4 << -1 << "";
        QTest::addRow("no @") << "hello" << 5 << -1 << "";
    }
    void mentionQuery()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(int, atIndex);
        QFETCH(QString, query);
        const auto q = AtMentionQuery::from(text, caret);
        if (atIndex < 0) {
            QVERIFY(!q);
        } else {
            // QVERIFY leaves the slot on failure, so the lines below dereference q only when it
            // holds a value.
            QVERIFY(q);
            QCOMPARE(q->atIndex, atIndex);
            QCOMPARE(q->query, query);
        }
    }

    void mentionTarget()
    {
        const QString me = QStringLiteral("me");
        QCOMPARE(AtMentionTarget::fromMessage("u1", true, me, QStringLiteral(" Ann "), false),
                 std::optional<AtMentionTarget>({"u1", "Ann"}));
        // A blank name is no reason to refuse the target; the uid takes its place.
        QCOMPARE(AtMentionTarget::fromMessage("u1", true, me, QStringLiteral("   "), false)->name,
                 QStringLiteral("u1"));
        QVERIFY(!AtMentionTarget::fromMessage("u1", false, me, {}, false)); // one-to-one
        QVERIFY(!AtMentionTarget::fromMessage("u1", true, me, {}, true)); // outgoing
        QVERIFY(!AtMentionTarget::fromMessage("me", true, me, {}, false)); // own uid
        QVERIFY(!AtMentionTarget::fromMessage("", true, me, {}, false));
    }

    void forwardTargets()
    {
        // The second u1 entry must vanish as a duplicate, and src must vanish because it is the
        // conversation being forwarded from.
        const QList<Conversation> recent{conv(4, "u1", 9, false, "Ann"), conv(9, "g1", 8, false, "Team"),
                                         conv(4, "u1", 7, false, "dup"), conv(4, "src", 6, false, "Source")};
        const QList<FriendEntity> friends{friendOf("u1", "Ann"), friendOf("u2", "zed", QStringLiteral("alice")),
                                          friendOf("u3", "Bob"), friendOf("src", "Source friend"),
                                          friendOf("", "no id")};
        const QList<GroupEntity> groups{groupOf("g2", ""), groupOf("g1", "Team"), groupOf("g3", "Apes")};

        const auto all = buildForwardTargets(recent, 4, QStringLiteral("src"), friends, groups, QStringLiteral("  "));
        // The blank query filters nothing. Ann and Team appear only as recent, not again as friend
        // or group, the friend without a uid is dropped, and the unnamed g2 shows its id. Neither
        // the friends nor the groups are in case-insensitive title order.
        QCOMPARE(describe(all), (QStringList{"0|Ann", "0|Team", "1|Bob", "1|alice", "2|g2", "2|Apes"}));
        QCOMPARE(all.first().haystack, QStringLiteral("ann ann ann  u1"));
        QCOMPARE(all.at(3).conversation.dataId, QStringLiteral("u2"));
        // A friend with no recent conversation gets a made-up one, dated at the epoch.
        QCOMPARE(all.at(3).conversation.updatedAt.toMSecsSinceEpoch(), 0);
        QCOMPARE(all.at(4).conversation.alarmType, 9);

        const auto ali = buildForwardTargets(recent, 4, QStringLiteral("src"), friends, groups, QStringLiteral("ALI"));
        QCOMPARE(describe(ali), QStringList{"1|alice"});
        const auto byGroupId =
            buildForwardTargets(recent, 9, QStringLiteral("g1"), friends, groups, QStringLiteral("g"));
        // Here g1 is the source, so it is missing from both the recent and the group section. Apes
        // has no "g" in its title and matches through its id, g3.
        QCOMPARE(describe(byGroupId), (QStringList{"2|g2", "2|Apes"}));
    }
};

QV_TEST_GUILESS_MAIN(TstLists)

} // namespace tst_lists

#include "tst_lists.moc"
