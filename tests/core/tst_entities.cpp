/*
 * Checks how user, friend and group records are read from JSON whose key spellings and value types
 * vary, and how a user is written back and copied. Slots build their entities from literals, so
 * they share no state and do not depend on the order they run in. Qt Test pairs a slot ending in
 * _data with the slot of the same name: the first fills the rows, the second runs once per row and
 * fetches columns by name and type, so both must change together.
 */
#include "app/core/models/friend_entity.h"
#include "app/core/models/group_entity.h"
#include "app/core/models/user_entity.h"
#include "testutil/test_main.h"

#include <QTest>

namespace tst_entities {

using OptText = std::optional<QString>;

class TstEntities : public QObject
{
    Q_OBJECT

private slots:
    void userAlternativeKeys()
    {
        // The uid is given as a number and must come out as the text "1001".
        const auto u = UserEntity::fromJson({{"user_uid", 1001},
                                             {"nickName", "Ann"},
                                             {"user_avatar_file_name", "a.jpg"},
                                             {"sex", "f"},
                                             {"what_s_up", "hi"}});
        QCOMPARE(u.userUid, QStringLiteral("1001"));
        QCOMPARE(u.nickname, QStringLiteral("Ann"));
        QCOMPARE(u.userAvatarFileName, OptText("a.jpg"));
        QCOMPARE(u.userSex, OptText("f"));
        QCOMPARE(u.whatsUp, OptText("hi"));
        // A missing token reads as an empty string, while a missing userMail stays unset.
        QCOMPARE(u.token, QString());
        QVERIFY(!u.userMail);

        // camelCase first where the table says so
        const auto both = UserEntity::fromJson({{"nickName", "B"}, {"nickname", "A"}});
        // nickName stands first in the object, yet "A" wins: the reader's key priority decides,
        // not the order in the JSON.
        QCOMPARE(both.nickname, QStringLiteral("A"));
    }

    void userImLoginId_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<OptText>("expected");
        QTest::addRow("empty") << "" << OptText();
        QTest::addRow("null text") << "null" << OptText();
        // Empty text and the word "null" both read as unset, but other text is kept untrimmed.
        QTest::addRow("spaces kept") << " id7 " << OptText(" id7 ");
    }
    void userImLoginId()
    {
        QFETCH(QString, value);
        QTEST(UserEntity::fromJson({{"imLoginId", value.toStdString()}}).imLoginId, "expected");
    }

    void savedUserRoundTrip()
    {
        UserEntity u;
        u.userUid = QStringLiteral("u1");
        u.token = QStringLiteral("t");
        u.nickname = QStringLiteral("Ann");
        u.userMail = QStringLiteral("a@example.org");
        // Set but empty, unlike the fields left unset: it must be written as "" and come back as a
        // set value, or the final comparison fails.
        u.whatsUp = QStringLiteral("");
        u.imLoginId = QStringLiteral("im1");
        const Json saved = u.toJson();
        // Comparing the exact text fixes the key order, the mix of key spellings, and that unset
        // fields are written as null instead of being left out.
        QCOMPARE(qv::json::dump(saved),
                 std::string(R"({"user_uid":"u1","token":"t","nickname":"Ann","user_mail":"a@example.org",)"
                             R"("userAvatarFileName":null,"whatsUp":"","user_sex":null,"imLoginId":"im1"})"));
        // Goes through text and the parser, so the round trip covers more than handing the same
        // Json value back.
        const auto text = qv::json::parseObject(qv::json::dumpText(saved));
        QVERIFY(text);
        QCOMPARE(UserEntity::fromJson(*text), u);
    }

    void userCopyWith()
    {
        UserEntity u = UserEntity::fromJson({{"user_uid", "u"}, {"user_mail", "m"}, {"sex", "x"}, {"token", "old"}});
        const UserEntity c = u.copyWith(QStringLiteral("im"), std::nullopt, QStringLiteral("new"));
        QCOMPARE(c.token, QStringLiteral("new"));
        QCOMPARE(c.imLoginId, OptText("im"));
        // Fields the copy was not asked to change must carry over from the source.
        QCOMPARE(c.userUid, u.userUid);
        QCOMPARE(c.userMail, u.userMail);
        QCOMPARE(c.userSex, u.userSex);
    }

    void friendReading()
    {
        const auto f = FriendEntity::fromJson({{"user_uid", "u2"},
                                               {"nickName", "Bob"},
                                               {"friend_remark", "Bobby"},
                                               {"mobile_num", 123},
                                               {"more_desc", "d"}});
        QCOMPARE(f.remark, OptText("Bobby"));
        // The remark takes precedence over the nickname "Bob".
        QCOMPARE(f.displayName(), QStringLiteral("Bobby"));
        QCOMPARE(f.mobileNum, OptText("123"));
        QCOMPARE(f.moreDesc, OptText("d"));
        // An empty remark does not count as a name, so the nickname shows.
        QCOMPARE(FriendEntity::fromJson({{"nickname", "Bob"}, {"remark", ""}}).displayName(), QStringLiteral("Bob"));
        QCOMPARE(f.copyWith(QStringLiteral("Rob")).nickname, QStringLiteral("Rob"));
    }

    void friendLiveStatus_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<std::optional<qint64>>("expected");
        QTest::addRow("integer") << R"({"liveStatus":2})" << std::optional<qint64>(2);
        QTest::addRow("numeric text") << R"({"liveStatus":"3"})" << std::optional<qint64>(3);
        // Text that is not a number gives unset, the same as an absent key, and not 0.
        QTest::addRow("other text") << R"({"liveStatus":"on"})" << std::optional<qint64>();
        QTest::addRow("absent") << R"({})" << std::optional<qint64>();
    }
    void friendLiveStatus()
    {
        QFETCH(QString, json);
        // The parse result is dereferenced unchecked, so each row must hold valid JSON.
        QTEST(FriendEntity::fromJson(*qv::json::parse(json)).liveStatus, "expected");
    }

    void group_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("admin");
        QTest::addRow("admin text 1") << R"({"g_id":"g","group_name":"G","my_is_admin":"1"})" << "G" << true;
        QTest::addRow("admin number 1") << R"({"gId":"g","gName":"G","my_is_admin":1})" << "G" << true;
        QTest::addRow("admin true") << R"({"g_id":"g","my_is_admin":true})" << "" << true;
        // Only the JSON value true counts; as text, "1" is accepted but "true" is not.
        QTest::addRow("text true is not") << R"({"g_id":"g","my_is_admin":"true"})" << "" << false;
        QTest::addRow("number 0") << R"({"g_id":"g","my_is_admin":0})" << "" << false;
        // Also covers a missing my_is_admin, which reads as false.
        QTest::addRow("snake name first") << R"({"g_name":"A","gName":"B"})" << "A" << false;
    }
    void group()
    {
        QFETCH(QString, json);
        const auto g = GroupEntity::fromJson(*qv::json::parse(json));
        QTEST(g.gName, "name");
        QTEST(g.myIsAdmin, "admin");
    }
};

QV_TEST_GUILESS_MAIN(TstEntities)

} // namespace tst_entities

#include "tst_entities.moc"
