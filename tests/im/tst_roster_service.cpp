/*
 * Tests the roster, group and profile side of a signed-in session against fake REST and message
 * servers. Each test first registers the replies the REST server will give, then runs a refresh or
 * an edit to its end with h->wait, and last compares the session's lists, the stored rows and the
 * requests the servers recorded. The harness h and the session s() are the shared state. Time
 * moves only where a test adds to h->clockMs, so a profile refresh meant to reach the server needs
 * the clock advanced first.
 */
#include "im/session_harness.h"

#include "app/core/l10n/app_strings.h"
#include "app/media/media_url_helper.h"
#include "testutil/test_main.h"

#include <QSignalSpy>
#include <QTest>

namespace tst_roster_service {

namespace {

// An empty avatar or remark leaves its key out of the object altogether, so a test can model a
// friend for whom the server sends no such field.
Json friendJson(const QString &uid, const QString &nick, const QString &avatar = {}, const QString &remark = {})
{
    Json f = Json::object();
    f["user_uid"] = qv::json::utf8(uid);
    f["nickname"] = qv::json::utf8(nick);
    if (!avatar.isEmpty())
        f["userAvatarFileName"] = qv::json::utf8(avatar);
    if (!remark.isEmpty())
        f["remark"] = qv::json::utf8(remark);
    return f;
}

Json groupJson(const QString &id, const QString &name)
{
    return Json{{"g_id", qv::json::utf8(id)}, {"g_name", qv::json::utf8(name)}};
}

} // namespace

class TestRosterService : public SessionTestCase
{
    Q_OBJECT
private slots:
    // Qt Test runs init and cleanup around every test function and every data row, so request
    // counts and lists start afresh each time.
    void init() { QVERIFY(startSignedIn()); }
    void cleanup() { h.reset(); }

    // --- roster -------------------------------------------------------------------

    void rosterRefreshSyncsTitlesAndKeepsListsOnFailure()
    {
        // The conversation is listed under the title "old" before the refresh, so the later title
        // checks can pass only if the refresh renames it.
        h->wait(s().conversations().ensureFriendConversation(SessionHarness::friendOf(QStringLiteral("u2"), QStringLiteral("old"))));
        // Both names are given to show which one wins: the title becomes the remark "Bobby", not
        // the nickname "Bob".
        h->answerFriends(Json::array({friendJson(QStringLiteral("u2"), QStringLiteral("Bob"), {}, QStringLiteral("Bobby"))}));
        h->answerGroups(Json::array({groupJson(QStringLiteral("g1"), QStringLiteral("Team"))}));
        h->wait(s().lifecycle().refreshRosterAndOffline());
        QCOMPARE(s().roster().friends().size(), 1);
        QCOMPARE(s().roster().groups().size(), 1);
        QCOMPARE(h->conversation(AlarmType::Single, QStringLiteral("u2"))->title, QStringLiteral("Bobby"));
        // The new title must reach the stored row too, not just the conversation held in memory.
        QCOMPARE(h->storedConversations().first().title, QStringLiteral("Bobby"));

        // Failed or empty replies leave the previous lists.
        h->rest->onEnvelope(1008, 2, 7, FakeRestServer::envelopeReply(false, "busy"));
        // This reply counts as a success but has an empty body, unlike the failed one above;
        // neither may be read as an empty roster.
        h->rest->onEnvelope(1016, 25, 7, FakeRestServer::envelopeReply(true, ""));
        // Without this step the refresh could be throttled, and the size checks below would pass
        // with no reply having been handled.
        h->clockMs += 60'000;
        h->wait(s().roster().refreshProfiles());
        QCOMPARE(s().roster().friends().size(), 1);
        QCOMPARE(s().roster().groups().size(), 1);
    }

    // Traced from the first load: at 5 s the call is swallowed, at 45 s it loads again, and 45 s
    // after that once more. The limit itself is not probed, only a time on either side of it.
    void rosterProfilesAreThrottledWithin12Seconds()
    {
        h->answerFriends(Json::array({friendJson(QStringLiteral("u2"), QStringLiteral("Bob"))}));
        h->wait(s().lifecycle().refreshRosterAndOffline());
        // Counting from here keeps the test independent of how many loads came before.
        const int loads = h->friendLoads();
        h->clockMs += 5'000;
        h->wait(s().roster().refreshProfiles());
        QCOMPARE(h->friendLoads(), loads);
        h->clockMs += 40'000; // the next timer tick
        h->wait(s().roster().refreshProfiles());
        QCOMPARE(h->friendLoads(), loads + 1);
        h->clockMs += 45'000;
        h->wait(s().roster().refreshProfiles());
        QCOMPARE(h->friendLoads(), loads + 2);
        QVERIFY(s().roster().timer().isActive());
        QCOMPARE(s().roster().timer().interval(), 45'000);
    }

    void changedAvatarEvictsBothCachedUrls()
    {
        h->answerFriends(Json::array({friendJson(QStringLiteral("u2"), QStringLiteral("Bob"), QStringLiteral("a1.jpg")),
                                   friendJson(QStringLiteral("u3"), QStringLiteral("Cy"), QStringLiteral("c.jpg"))}));
        h->wait(s().lifecycle().refreshRosterAndOffline());
        // The first load may have evicted pictures of its own; clearing leaves only what the
        // avatar change causes.
        h->evictedImages.clear();
        h->answerFriends(Json::array({friendJson(QStringLiteral("u2"), QStringLiteral("Bob"), QStringLiteral("a2.jpg")),
                                   friendJson(QStringLiteral("u3"), QStringLiteral("Cy"), QStringLiteral("c.jpg"))}));
        h->clockMs += 60'000;
        h->wait(s().roster().refreshProfiles());
        // The whole list is compared, order included: the address without a file name, then the
        // one with the old name a1.jpg. The new a2.jpg and the unchanged friend u3 must not
        // appear.
        QCOMPARE(h->evictedImages,
                 QStringList({MediaUrlHelper::avatarUrl(QStringLiteral("u2")),
                              MediaUrlHelper::avatarUrl(QStringLiteral("u2"), QStringLiteral("a1.jpg"))}));
    }

    // --- groups -------------------------------------------------------------------

    // A group that drops out of the roster while its chat is listed was left
    // (or the user removed, or the group dismissed): its chat is read-only
    // and a send to it goes nowhere; back in the roster, it is writable again.
    void groupGoneFromRosterIsReadOnly()
    {
        AppStrings::setLanguage(QStringLiteral("en"));
        h->answerGroups(Json::array({groupJson(QStringLiteral("g1"), QStringLiteral("Team")),
                                  groupJson(QStringLiteral("g2"), QStringLiteral("Other"))}));
        h->wait(s().lifecycle().refreshRosterAndOffline());
        GroupEntity team;
        team.gId = QStringLiteral("g1");
        team.gName = QStringLiteral("Team");
        h->wait(s().conversations().ensureGroupConversation(team));
        QVERIFY(!s().roster().hasLeftGroup(QStringLiteral("g1")));

        // g2 stays in the reply, so this is a valid list with g1 alone missing, not an empty
        // answer.
        h->answerGroups(Json::array({groupJson(QStringLiteral("g2"), QStringLiteral("Other"))}));
        h->wait(s().lifecycle().refreshRosterAndOffline());
        QVERIFY(s().roster().hasLeftGroup(QStringLiteral("g1")));
        QVERIFY(!s().roster().hasLeftGroup(QStringLiteral("g2")));
        QVERIFY(h->conversation(AlarmType::Group, QStringLiteral("g1"))); // the history stays

        // sendText takes no receiver; it writes to the active conversation, which stays g1 for the
        // second send at the end of the test.
        s().conversations().setActiveConversation(QStringLiteral("g1"), ChatType::Group);
        const int sent = h->im->keptCountOfType(2);
        QVERIFY(!h->wait(s().messages().sendText(QStringLiteral("anyone?"))));
        QCOMPARE(s().signIn().lastError().value_or(QString()), AppStrings::s(QStringLiteral("chat.groupLeft")));
        QCOMPARE(h->im->keptCountOfType(2), sent);
        // The blocked message must not be stored either, or the chat would show a message that was
        // never sent.
        const auto rows = h->wait(h->database->loadMessages(ChatType::Group, 10, QStringLiteral("g1")));
        QVERIFY(rows && rows->isEmpty());

        h->answerGroups(Json::array({groupJson(QStringLiteral("g1"), QStringLiteral("Team"))}));
        h->wait(s().lifecycle().refreshRosterAndOffline());
        QVERIFY(!s().roster().hasLeftGroup(QStringLiteral("g1")));
        QVERIFY(h->wait(s().messages().sendText(QStringLiteral("back"))));
    }

    void createGroupSendsMembersAndOpensItsConversation()
    {
        // The envelope succeeds but its body is "0" instead of a group object, which has to count
        // as a failed creation.
        h->rest->onEnvelope(1016, 24, 7, FakeRestServer::envelopeReply(true, "0"));
        QVERIFY(!h->wait(s().conversations().createGroup({SessionHarness::friendOf(QStringLiteral("u2"), QStringLiteral("Bob"))})));
        QCOMPARE(s().signIn().lastError(), std::optional<QString>(AppStrings::s(QStringLiteral("session.createGroupFailed"))));

        h->rest->onEnvelope(1016, 24, 7,
                            FakeRestServer::envelopeReply(true, qv::json::dump(groupJson(QStringLiteral("g5"), QStringLiteral("New")))));
        const auto made = h->wait(s().conversations().createGroup({SessionHarness::friendOf(QStringLiteral("u2"), QStringLiteral("Bob"), QStringLiteral("B."))}));
        QVERIFY(made);
        QCOMPARE(made->dataId, QStringLiteral("g5"));
        // No refresh runs in between, so the new group must have been added to the roster from the
        // creation reply itself.
        QCOMPARE(s().roster().groups().last().gId, QStringLiteral("g5"));
        const auto sent = h->rest->envelopes(1016, 24, 7).last().newDataJson();
        // The member list travels as JSON text inside the JSON request, hence the second parse.
        const auto members = qv::json::parse(qv::json::text(*sent, {"members"}));
        // One invited friend makes two members, because the signed-in user u1 is added after the
        // friends.
        QCOMPARE(int(members->size()), 2);
        // The friend's own nickname: the remark "B." stays on this device.
        QCOMPARE(qv::json::text((*members)[0], {"nickname"}), QStringLiteral("Bob"));
        QVERIFY(!QString::fromStdString(sent->dump()).contains(QStringLiteral("B.")));
        // The group's id is known only once the server answers, so the request carries null in its
        // place.
        QVERIFY((*members)[0]["g_id"].is_null());
        QCOMPARE(qv::json::text((*members)[1], {"user_uid"}), QStringLiteral("u1"));

        // The spy starts after the creation, so it counts only the admin changes. Repeating the
        // value already held emits nothing; a real change emits once.
        QSignalSpy changed(&s().roster(), &RosterService::changed);
        s().roster().rememberMyGroupAdmin(QStringLiteral("g5"), false);
        QCOMPARE(changed.count(), 0);
        s().roster().rememberMyGroupAdmin(QStringLiteral("g5"), true);
        QCOMPARE(changed.count(), 1);
        QVERIFY(s().roster().groups().last().myIsAdmin);
    }

    // Marking a group message as shared material: the group and the
    // message's fingerprint go out, the server's code comes back; a refused
    // request gives none.
    void markGroupShareAnswersTheServersCode()
    {
        h->rest->onEnvelope(1016, 24, 28, FakeRestServer::envelopeReply(true, "2"));
        QCOMPARE(h->wait(s().roster().markGroupShare(QStringLiteral("g1"), QStringLiteral("fp1"))),
                 std::optional<QString>(QStringLiteral("2")));
        const auto sent = h->rest->envelopes(1016, 24, 28).last().newDataJson();
        QCOMPARE(qv::json::text(*sent, {"gid"}), QStringLiteral("g1"));
        QCOMPARE(qv::json::text(*sent, {"source_fp"}), QStringLiteral("fp1"));

        // A refusal yields an empty optional, which callers can tell apart from any code the
        // server returns.
        h->rest->onEnvelope(1016, 24, 28, FakeRestServer::envelopeReply(false, "refused", 1));
        QVERIFY(!h->wait(s().roster().markGroupShare(QStringLiteral("g1"), QStringLiteral("fp1"))));
    }

    // --- profile ------------------------------------------------------------------

    void profileTexts_data()
    {
        QTest::addColumn<bool>("nickname");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reply");
        // "sent" tells whether a request should go out at all, "ok" whether the edit succeeds.
        // They differ only in the "nickname refused" row, where the request goes out and the
        // server answers "0".
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("ok");
        QTest::newRow("nickname 20") << true << QString(20, QLatin1Char('n')) << "1" << true << true;
        QTest::newRow("nickname 21") << true << QString(21, QLatin1Char('n')) << "1" << false << false;
        QTest::newRow("nickname blank") << true << QStringLiteral("   ") << "1" << false << false;
        QTest::newRow("nickname refused") << true << QStringLiteral("Ann") << "0" << true << false;
        QTest::newRow("signature 50") << false << QString(50, QLatin1Char('w')) << "1" << true << true;
        QTest::newRow("signature 51") << false << QString(51, QLatin1Char('w')) << "1" << false << false;
        QTest::newRow("signature blank") << false << QStringLiteral("\t ") << "1" << false << false;
    }
    void profileTexts()
    {
        QFETCH(bool, nickname);
        QFETCH(QString, text);
        QFETCH(QString, reply);
        QFETCH(bool, sent);
        QFETCH(bool, ok);
        const int action = nickname ? 8 : 22;
        h->rest->onEnvelope(1008, 1, action, FakeRestServer::envelopeReply(true, qv::json::utf8(reply)));
        // The added space shows that trimming comes before the length check: 20 letters plus the
        // space make 21 characters, yet that row must pass.
        const bool result = nickname ? h->wait(s().roster().updateNickname(QStringLiteral(" ") + text))
                                     : h->wait(s().roster().updateWhatsUp(text + QStringLiteral(" ")));
        QCOMPARE(result, ok);
        // Text that is too long or blank is turned down locally, so the server must see no
        // request.
        QCOMPARE(h->rest->envelopes(1008, 1, action).size(), sent ? 1 : 0);
        const UserEntity &u = *s().user();
        if (ok)
            QCOMPARE(nickname ? u.nickname : u.whatsUp.value_or(QString()), text);
        else
            QCOMPARE(u.nickname, QStringLiteral("Nick"));
    }

    // While the user's sex is not known, the key is left out of the request instead of being sent
    // with a made-up value.
    void renameSendsTheKnownSexOnly()
    {
        h->rest->onEnvelope(1008, 1, 8, FakeRestServer::envelopeReply(true, "1"));
        QVERIFY(h->wait(s().roster().updateNickname(QStringLiteral("Ann"))));
        const auto unknown = h->rest->envelopes(1008, 1, 8).last().newDataJson();
        QVERIFY(!unknown->contains("sex"));
        QCOMPARE(qv::json::text(*unknown, {"uid"}), QStringLiteral("u1"));
        // The new name is kept for the next start.
        QCOMPARE(h->wait(SavedUserStore(*h->prefs, h->secrets.get()).load(true))->nickname, QStringLiteral("Ann"));
    }

    void newAvatarUploadsAndEvictsTheOldPicture()
    {
        h->rest->onUpload(QStringLiteral("UserAvatarUploader"), FakeRestServer::Reply{200, "1"});
        // A hex escape runs on for as long as hex digits follow. The "j" ends \xd8 here; text
        // starting with a digit or a letter from a to f would change the byte.
        const QByteArray jpeg("\xff\xd8jpeg-bytes");
        QVERIFY(h->wait(s().roster().updateAvatarFromJpeg(jpeg)));
        // The file name is built from the uid and the MD5 of the picture's bytes, so a different
        // picture gets a different name.
        const QString expected = QStringLiteral("u1_") + QString::fromLatin1(QCryptographicHash::hash(jpeg, QCryptographicHash::Md5).toHex())
                                 + QStringLiteral(".jpg");
        QCOMPARE(s().user()->userAvatarFileName, std::optional<QString>(expected));
        QVERIFY(h->evictedImages.contains(MediaUrlHelper::avatarUrl(QStringLiteral("u1"))));
        // Empty picture data must be reported as a failure, even though the upload reply
        // registered above would accept it.
        QVERIFY(!h->wait(s().roster().updateAvatarFromJpeg(QByteArray())));
    }
};

QV_TEST_MAIN(TestRosterService)

} // namespace tst_roster_service

#include "tst_roster_service.moc"
