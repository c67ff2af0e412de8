/*
 * Runs the roster, group and group share calls against a local fake REST server, and checks both
 * what they send and how they read the answers. A request is recognised by its processor, job and
 * action numbers; a test registers a reply under these three with onEnvelope before it makes the
 * call, then waits for the coroutine to finish. One table-driven test covers the outgoing
 * envelopes, and the later tests feed well-formed, odd and broken replies to the readers. The last
 * tests leave REST: unread friend requests are counted against a stored watermark, and friend
 * commands travel over the IM link.
 */
#include "app/im/api/friend_req_unread_store.h"
#include "app/im/api/group_api.h"
#include "app/im/api/group_share_api.h"
#include "app/im/api/roster_api.h"
#include "app/im/rest/rest_client.h"
#include "fakes/fake_rest_server.h"
#include "im_test_fixture.h"
#include "testutil/test_main.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace tst_im_api {

namespace {

// Takes the task as an rvalue and runs the event loop until it finishes. The fake server lives in
// the same process, so the test must keep processing events while it waits instead of simply
// blocking.
template <typename T>
T wait(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

using Call = std::function<void(RestClient &)>;

} // namespace


class TestImApi : public QObject
{
    Q_OBJECT
private:
    // Replaced before and dropped after each test function and each data row, so recorded
    // envelopes and registered replies don't carry over from one to the next.
    std::unique_ptr<FakeRestServer> m_server;

private slots:
    // The server has to be listening before the configuration is pointed at it, and both must
    // happen before a test builds its RestClient.
    void init()
    {
        m_server = std::make_unique<FakeRestServer>();
        QVERIFY(m_server->listen());
        m_server->pointConfigHere();
    }
    void cleanup() { m_server.reset(); }

    // Every operation: its (processor, job, action) and its newData text.
    void operationTable_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<int>("processor");
        QTest::addColumn<int>("job");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("newData");
        // These three wrap a lambda on an API object into a Call on a RestClient, so that rows for
        // different API classes fit one column. The API object lives only inside the Call; that is
        // long enough because each row's lambda waits for its task before returning.
        auto roster = [](auto f) { return Call([f](RestClient &rest) { RosterApi api(rest); f(api); }); };
        auto group = [](auto f) { return Call([f](RestClient &rest) { GroupApi api(rest); f(api); }); };
        auto share = [](auto f) { return Call([f](RestClient &rest) { GroupShareApi api(rest); f(api); }); };
        // The second member has an empty nickname, which must stay in the request as an empty
        // third element, not shorten the entry.
        const QList<GroupMemberRef> refs{{"g1", "u2", "Bo"}, {"g1", "u3", ""}};

        QTest::newRow("deleteFriend") << roster([](RosterApi &a) { wait(a.deleteFriend("u1", "u2")); }) << 1008 << 5 << 7
                                      << R"({"local_uid":"u1","friend_uid":"u2"})";
        QTest::newRow("searchUser by mail") << roster([](RosterApi &a) { wait(a.searchUser("a@b.c", "u1")); })
                                            << 1008 << 3 << 8 << R"({"use_mail":"1","friend_mail":"a@b.c","my_uid":"u1"})";
        QTest::newRow("searchUser by uid") << roster([](RosterApi &a) { wait(a.searchUser("400077", "u1")); })
                                           << 1008 << 3 << 8 << R"({"use_mail":"0","friend_uid":"400077","my_uid":"u1"})";
        QTest::newRow("saveFriendRemark")
            << roster([](RosterApi &a) { wait(a.saveFriendRemark("R", "138", "desc", "u1", "u2")); }) << 1008 << 2 << 8
            << R"({"remark":"R","mobile_num":"138","more_desc":"desc","user_uid":"u1","friend_user_uid":"u2"})";
        // Here newData is the bare uid, neither a JSON object nor a quoted string.
        QTest::newRow("queryFriendRequests: the uid itself")
            << roster([](RosterApi &a) { wait(a.queryFriendRequests("u1")); }) << 1008 << 4 << 7 << "u1";
        // The members value is itself JSON text inside the JSON body, hence the doubled escaping.
        // g_id is null for each member, and a missing avatar is written as null, not left out.
        QTest::newRow("createGroup")
            << group([](GroupApi &a) {
                   wait(a.createGroup({{"u2", "Bo", "b.jpg"}, {"u1", "Me", std::nullopt}}, "Me", "u1"));
               })
            << 1016 << 24 << 7
            << "{\"owner_uid\":\"u1\",\"owner_nickname\":\"Me\",\"members\":\"[{\\\"g_id\\\":null,\\\"user_uid\\\":\\\"u2\\\",\\\"nickname\\\":\\\"Bo\\\",\\\"userAvatarFileName\\\":\\\"b.jpg\\\"},{\\\"g_id\\\":null,\\\"user_uid\\\":\\\"u1\\\",\\\"nickname\\\":\\\"Me\\\",\\\"userAvatarFileName\\\":null}]\"}";
        QTest::newRow("modifyGroupName") << group([](GroupApi &a) { wait(a.modifyGroupName("u1", "Me", "New", "g1")); })
                                         << 1016 << 24 << 8
                                         << R"({"modify_by_uid":"u1","modify_by_nickname":"Me","group_name":"New","gid":"g1"})";
        QTest::newRow("modifyMyNicknameInGroup")
            << group([](GroupApi &a) { wait(a.modifyMyNicknameInGroup("Nick", "g1", "u1")); }) << 1016 << 24 << 9
            << R"({"nickname_ingroup":"Nick","gid":"g1","user_uid":"u1"})";
        QTest::newRow("modifyGroupNotice") << group([](GroupApi &a) { wait(a.modifyGroupNotice("Hi", "u1", "g1")); })
                                           << 1016 << 24 << 22 << R"({"g_notice":"Hi","g_notice_updateuid":"u1","g_id":"g1"})";
        // Unlike createGroup, members is a real nested array here, each entry being group id, user
        // id and nickname in that order.
        QTest::newRow("removeGroupMembers")
            << group([refs](GroupApi &a) { wait(a.removeGroupMembers("u1", "Me", "g1", refs)); }) << 1016 << 24 << 23
            << R"({"del_opr_uid":"u1","del_opr_nickname":"Me","gid":"g1","members":[["g1","u2","Bo"],["g1","u3",""]]})";
        // The caller passes nothing for src_from; the call adds the "0" itself.
        QTest::newRow("inviteMembers") << group([refs](GroupApi &a) { wait(a.inviteMembers("u1", "Me", "g1", refs)); })
                                       << 1016 << 24 << 24
                                       << R"({"src_from":"0","invite_uid":"u1","invite_nickname":"Me","invite_to_gid":"g1","members":[["g1","u2","Bo"],["g1","u3",""]]})";
        QTest::newRow("transferGroupOwner")
            << group([](GroupApi &a) { wait(a.transferGroupOwner("u1", "u2", "Bo", "g1")); }) << 1016 << 24 << 25
            << R"({"old_owner_uid":"u1","new_owner_uid":"u2","new_owner_nickname":"Bo","g_id":"g1"})";
        QTest::newRow("dismissGroup") << group([](GroupApi &a) { wait(a.dismissGroup("u1", "Me", "g1")); }) << 1016 << 24
                                      << 26 << R"({"owner_uid":"u1","owner_nickname":"Me","g_id":"g1"})";
        // The bool goes out as the number 1, not as true; setMuteAll below shows false going out
        // as 0.
        QTest::newRow("setNoAddFriend") << group([](GroupApi &a) { wait(a.setNoAddFriend("u1", "g1", true)); }) << 1016
                                        << 24 << 27 << R"({"owner_uid":"u1","gid":"g1","no_add_friend":1})";
        // Mark and remove send identical bodies, so the action number, 28 or 29, is all that tells
        // them apart.
        QTest::newRow("mark") << share([](GroupShareApi &a) { wait(a.mark("g1", "fp1")); }) << 1016 << 24 << 28
                              << R"({"gid":"g1","source_fp":"fp1"})";
        QTest::newRow("remove") << share([](GroupShareApi &a) { wait(a.remove("g1", "fp1")); }) << 1016 << 24 << 29
                                << R"({"gid":"g1","source_fp":"fp1"})";
        QTest::newRow("setMsgRetentionDays") << group([](GroupApi &a) { wait(a.setMsgRetentionDays("u1", "g1", 7)); })
                                             << 1016 << 24 << 30 << R"({"owner_uid":"u1","gid":"g1","msg_retention_days":7})";
        QTest::newRow("setMuteAll") << group([](GroupApi &a) { wait(a.setMuteAll("u1", "g1", false)); }) << 1016 << 24
                                    << 31 << R"({"owner_uid":"u1","gid":"g1","mute_all":0})";
        QTest::newRow("setGroupAdmin")
            << group([](GroupApi &a) { wait(a.setGroupAdmin("u1", "g1", "u2", "Bo", true)); }) << 1016 << 24 << 32
            << R"({"owner_uid":"u1","gid":"g1","target_uid":"u2","target_nickname":"Bo","is_admin":1})";
        QTest::newRow("queryGroupInfo") << group([](GroupApi &a) { wait(a.queryGroupInfo("g1", "u1")); }) << 1016 << 25
                                        << 8 << R"({"gid":"g1","my_user_id":"u1"})";
        // An empty user id drops my_user_id from the body altogether; it is not sent as an empty
        // string.
        QTest::newRow("queryGroupInfo without user") << group([](GroupApi &a) { wait(a.queryGroupInfo("g1", "")); })
                                                     << 1016 << 25 << 8 << R"({"gid":"g1"})";
        QTest::newRow("queryGroupMembers") << group([](GroupApi &a) { wait(a.queryGroupMembers("g1", 200)); }) << 1016
                                           << 25 << 9 << R"({"gid":"g1","offset":0,"limit":200})";
        // The arguments are limit 20, then offset 40, while the body names offset first. The
        // keyword is trimmed, so "  bo " is sent as "bo"; the row above, with no keyword given,
        // has no such key.
        QTest::newRow("queryGroupMembers with keyword")
            << group([](GroupApi &a) { wait(a.queryGroupMembers("g1", 20, 40, "  bo ")); }) << 1016 << 25 << 9
            << R"({"gid":"g1","offset":40,"limit":20,"keyword":"bo"})";
        // The arguments are group, message type and before_id; the count of 32 is not passed by
        // the caller.
        QTest::newRow("groupShare query") << share([](GroupShareApi &a) { wait(a.query("g1", 1, 99)); }) << 1016 << 25
                                          << 22 << R"({"gid":"g1","msg_type":1,"before_id":99,"count":32})";
    }
    // No reply is registered for these requests and the results are ignored: only the recorded
    // envelope is judged.
    void operationTable()
    {
        QFETCH(Call, call);
        QFETCH(int, processor);
        QFETCH(int, job);
        QFETCH(int, action);
        QFETCH(QString, newData);
        RestClient rest;
        call(rest);
        // Exactly one request may go out per call. The check also guards first() below, which must
        // not be used on an empty list.
        QCOMPARE(m_server->envelopes().size(), 1);
        const FakeRestServer::Envelope &e = m_server->envelopes().first();
        QCOMPARE(e.processorId, processor);
        QCOMPARE(e.jobDispatchId, job);
        QCOMPARE(e.actionId, action);
        // Compared as text, not as parsed JSON, so the order of keys, the number or string form of
        // a value and the spacing all matter.
        QCOMPARE(e.newData, newData);
    }

    // Separates three outcomes: a usable value, a readable reply that says no (false or nullopt
    // inside a good result), and an unreadable reply, which makes the result itself an error.
    void yesNoAndTextResults()
    {
        RestClient rest;
        RosterApi roster(rest);
        GroupApi groups(rest);
        // Success is decided by the returned value once the reply is marked successful: " 1 " with
        // blanks and the number 1 both mean yes, "0" means no. With the success flag false, even
        // "1" means no.
        m_server->onEnvelope(1008, 5, 7, FakeRestServer::envelopeReply(true, " 1 "));
        QCOMPARE(wait(roster.deleteFriend("a", "b")).value(), true);
        m_server->onEnvelope(1008, 5, 7, FakeRestServer::envelopeReply(true, 1));
        QCOMPARE(wait(roster.deleteFriend("a", "b")).value(), true);
        m_server->onEnvelope(1008, 5, 7, FakeRestServer::envelopeReply(true, "0"));
        QCOMPARE(wait(roster.deleteFriend("a", "b")).value(), false);
        m_server->onEnvelope(1008, 5, 7, FakeRestServer::envelopeReply(false, "1"));
        QCOMPARE(wait(roster.deleteFriend("a", "b")).value(), false);

        // Text results are trimmed, so " done\n" arrives as "done".
        m_server->onEnvelope(1016, 24, 8, FakeRestServer::envelopeReply(true, " done\n"));
        QCOMPARE(wait(groups.modifyGroupName("u", "n", "g", "1")).value(), std::optional<QString>("done"));
        m_server->onEnvelope(1016, 24, 8, FakeRestServer::envelopeReply(false, "done"));
        QCOMPARE(wait(groups.modifyGroupName("u", "n", "g", "1")).value(), std::nullopt);

        // A reply that cannot be read reaches the caller as an error.
        m_server->onEnvelope(1016, 24, 8, FakeRestServer::Reply{200, "not json"});
        const auto broken = wait(groups.modifyGroupName("u", "n", "g", "1"));
        QVERIFY(!broken.ok());
        QVERIFY(!broken.error().isEmpty());
        // "[]" is valid JSON but not the object a reply has to be, so it counts as unreadable too.
        m_server->onEnvelope(1008, 2, 8, FakeRestServer::Reply{200, "[]"});
        QVERIFY(!wait(roster.saveFriendRemark("", "", "", "u", "f")).ok());
    }

    void searchUserReading_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("uid"); // "" for none
        // The user may come as JSON text inside returnValue, as here, or directly as an object, as
        // in the next row; both forms must be read.
        QTest::newRow("user") << QByteArray("{\"success\":true,\"returnValue\":\"{\\\"user_uid\\\":\\\"400077\\\",\\\"nickname\\\":\\\"Bo\\\"}\"}") << "400077";
        QTest::newRow("object value") << QByteArray(R"({"success":true,"returnValue":{"user_uid":"5"}})") << "5";
        QTest::newRow("no uid") << QByteArray("{\"success\":true,\"returnValue\":\"{\\\"nickname\\\":\\\"Bo\\\"}\"}") << "";
        QTest::newRow("null text") << QByteArray(R"({"success":true,"returnValue":"null"})") << "";
        QTest::newRow("empty") << QByteArray(R"({"success":true,"returnValue":""})") << "";
        // "[1]" parses well but is no object, so it gives no user.
        QTest::newRow("list") << QByteArray(R"({"success":true,"returnValue":"[1]"})") << "";
        QTest::newRow("unsuccessful") << QByteArray("{\"success\":false,\"returnValue\":\"{\\\"user_uid\\\":\\\"5\\\"}\"}") << "";
        // searchUser hands back a plain optional, so an unreadable reply looks the same as no
        // match, whereas modifyGroupName reports an error.
        QTest::newRow("unreadable reply") << QByteArray("<html>") << "";
    }
    void searchUserReading()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, uid);
        m_server->onEnvelope(1008, 3, 8, FakeRestServer::Reply{200, reply});
        RestClient rest;
        const std::optional<UserEntity> user = wait(RosterApi(rest).searchUser("x", "me"));
        // QString compares a null and an empty string as equal, so a search without a user matches
        // the "" in the table.
        QCOMPARE(user ? user->userUid : QString(), uid);
    }

    void queryReplies()
    {
        RestClient rest;
        GroupApi groups(rest);
        RosterApi roster(rest);

        // A returned "0" stands for no group created, even though the reply is marked successful.
        m_server->onEnvelope(1016, 24, 7, FakeRestServer::envelopeReply(true, "0"));
        QVERIFY(!wait(groups.createGroup({}, "Me", "u1")));
        m_server->onEnvelope(1016, 24, 7, FakeRestServer::envelopeReply(true, R"({"g_id":"g9","g_name":"Team"})"));
        const auto created = wait(groups.createGroup({}, "Me", "u1"));
        QVERIFY(created);
        QCOMPARE(created->gId, QStringLiteral("g9"));

        // The 7 among the members is no object and is skipped, leaving one member. The total is
        // taken from the reply, as text, and stays 57: it is not the number of members on this
        // page.
        m_server->onEnvelope(1016, 25, 9,
                             FakeRestServer::envelopeReply(true, R"({"members":[{"user_uid":"1","name":"A","is_admin":"1"},7],"totalCount":"57"})"));
        GroupMemberPage page = wait(groups.queryGroupMembers("g", 20));
        QCOMPARE(page.totalCount, 57);
        QCOMPARE(page.members.size(), 1);
        QCOMPARE(page.members.first().nickname, QStringLiteral("A"));
        QVERIFY(page.members.first().isAdmin);
        // A bare array carries no total, so the number of members read, 3, is used. The admin flag
        // is also accepted under the name admin and as a bool.
        m_server->onEnvelope(1016, 25, 9, FakeRestServer::envelopeReply(true, R"([{"user_uid":"1"},{"user_uid":"2"},{"user_uid":"3","admin":true}])"));
        page = wait(groups.queryGroupMembers("g", 20));
        QCOMPARE(page.totalCount, 3);
        QVERIFY(page.members.at(2).isAdmin);
        // A refused query gives an empty page instead of an error.
        m_server->onEnvelope(1016, 25, 9, FakeRestServer::envelopeReply(false, "[]"));
        page = wait(groups.queryGroupMembers("g", 20));
        QCOMPARE(page.totalCount, 0);

        // Flags and numbers come in mixed forms: true and 1 are both read as set, "0" as unset,
        // "30" as the number 30, and the numeric member count 12 as the text "12". An absent
        // g_notice stays unset, not empty.
        m_server->onEnvelope(1016, 25, 8, FakeRestServer::envelopeReply(true,
            R"({"g_name":"T","my_is_admin":true,"g_mute_all":1,"g_no_add_friend":"0","g_msg_retention_days":"30","g_member_count":12})"));
        const auto info = wait(groups.queryGroupInfo("g", "u"));
        QVERIFY(info);
        QCOMPARE(info->gName.value_or(""), QStringLiteral("T"));
        QVERIFY(info->myIsAdmin);
        QVERIFY(info->muteAll);
        QVERIFY(!info->noAddFriend);
        QCOMPARE(info->msgRetentionDays, 30);
        QCOMPARE(info->gMemberCount.value_or(""), QStringLiteral("12"));
        QVERIFY(!info->gNotice);
        m_server->onEnvelope(1016, 25, 8, FakeRestServer::envelopeReply(true, "null"));
        QVERIFY(!wait(groups.queryGroupInfo("g", "u")));

        // Three entries go in and two come out: "x" is no object and is skipped. ex1 fills the
        // description and ex10 the time; the unreadable time "soon" becomes 0 but does not cost
        // the entry.
        m_server->onEnvelope(1008, 4, 7, FakeRestServer::envelopeReply(true,
            R"([{"user_uid":"7","nickName":"N","ex1":"hi","ex10":"1700000000000"},"x",{"user_uid":"8","ex10":"soon"}])"));
        const QList<FriendRequestEntity> requests = wait(roster.queryFriendRequests("u"));
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.first(), (FriendRequestEntity{"7", "N", "hi", 1700000000000}));
        QCOMPARE(requests.at(1).time, 0);
        // An object where a list is expected gives no requests.
        m_server->onEnvelope(1008, 4, 7, FakeRestServer::envelopeReply(true, R"({"a":1})"));
        QVERIFY(wait(roster.queryFriendRequests("u")).isEmpty());
    }

    void groupShareQuery()
    {
        RestClient rest;
        GroupShareApi share(rest);
        // The stray 3 is skipped, and the last item is kept although it has only a material_id.
        m_server->onEnvelope(1016, 25, 22, FakeRestServer::envelopeReply(true,
            R"([{"material_id":5,"msg_type":"1","fingerprint":"f1"},3,{"material_id":4}])"));
        const auto items = wait(share.query("g", 1, 0));
        QVERIFY(items);
        QCOMPARE(items->size(), 2);
        m_server->onEnvelope(1016, 25, 22, FakeRestServer::envelopeReply(true, nullptr));
        // The fallback list holds one default item, so a nullopt would show as size 1 and fail. A
        // successful reply with a null value must therefore give an empty list, which callers can
        // tell from the nullopt of a refused query below.
        QCOMPARE(wait(share.query("g", 1, 0)).value_or(QList<GroupShareItem>{{}}).size(), 0);
        m_server->onEnvelope(1016, 25, 22, FakeRestServer::envelopeReply(false, "[]"));
        QVERIFY(!wait(share.query("g", 1, 0)));
        // The reply is a successful empty list held back for 2000, far past the limit of 150, so
        // nullopt here can only come from the timeout.
        share.queryTimeoutMs = 150;
        m_server->onEnvelope(1016, 25, 22, FakeRestServer::Reply{200, R"({"success":true,"returnValue":"[]"})", 2000});
        QVERIFY(!wait(share.query("g", 1, 0)));
        // The parser takes the list as JSON text; broken text and a value that is not a list both
        // give an empty result without failing.
        QCOMPARE(parseGroupShareQuery(Json("[{\"material_id\":1}]")).size(), 1);
        QCOMPARE(parseGroupShareQuery(Json("{oops")).size(), 0);
        QCOMPARE(parseGroupShareQuery(Json::object()).size(), 0);
    }

    void unreadCount_data()
    {
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<qint64>("watermark");
        QTest::addColumn<int>("count");
        // Counting goes from the front and ends at the first time not above the watermark, so the
        // list is expected newest first. With 150: 300 and 200 count, 0 is passed over, 100 ends
        // it, giving 2.
        QTest::newRow("stops at the watermark") << QList<qint64>{300, 200, 0, 100} << qint64(150) << 2;
        // Without a watermark the untimed request counts as well, so all 4 are unread.
        QTest::newRow("no watermark counts all") << QList<qint64>{300, 200, 0, 100} << qint64(0) << 4;
        QTest::newRow("untimed skipped") << QList<qint64>{0, 0, 400} << qint64(150) << 1;
        // A time equal to the watermark is already read and ends the count, so the 300 behind it
        // is not reached.
        QTest::newRow("equal ends") << QList<qint64>{150, 300} << qint64(150) << 0;
        QTest::newRow("empty") << QList<qint64>{} << qint64(5) << 0;
    }
    void unreadCount()
    {
        QFETCH(QList<qint64>, times);
        QFETCH(qint64, watermark);
        QFETCH(int, count);
        QList<FriendRequestEntity> requests;
        for (qint64 t : times)
            requests.append({QStringLiteral("u"), {}, {}, t});
        QCOMPARE(FriendReqUnreadStore::unreadCount(requests, watermark), count);
    }

    // The watermark is kept per user: zero and negative times leave it unchanged, and marking u2
    // does not touch u1. An unknown user reads as 0, which unreadCount takes as no watermark.
    void watermarkPerUser()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("prefs.json"));
        FriendReqUnreadStore store{PreferenceStore(file)};
        QCOMPARE(store.readWatermark("u1"), 0);
        store.markRead("u1", 1700000000123);
        store.markRead("u1", 0);
        store.markRead("u1", -5);
        store.markRead("u2", 42);
        QCOMPARE(store.readWatermark("u1"), 1700000000123);
        // Reads through a second PreferenceStore on the same file, which pins the key: a fixed
        // prefix followed by the user id.
        QCOMPARE(PreferenceStore(file).getInt(QStringLiteral("has_read_latest_friend_req_ts_u2")), 42);
    }

    // Friend commands go over the IM link, only while it is logged in.
    void friendCommands()
    {
        ImTestFixture im;
        QVERIFY(im.start(1));
        // Before the login the command is refused with -1 and no data packet reaches the server.
        QCOMPARE(RosterApi::sendAddFriendRequest("hello", "u2", "u1"), -1);
        QCOMPARE(im.server->countOfType(2), 0);

        QCOMPARE(im.login(), 0);
        QCOMPARE(RosterApi::sendAddFriendRequest("hello", "u2", "u1"), 0);
        QCOMPARE(RosterApi::agreeFriendRequest("u3", "u1", "Me"), 0);
        QCOMPARE(RosterApi::rejectFriendRequest("u4", "u1", "Me"), 0);
        QCOMPARE(RosterApi::sendAddFriendRequest(std::nullopt, "u5", "u1"), 0);
        // A return of 0 only says that the packet was sent, so the test has to wait until the
        // server has received the four.
        QTRY_COMPARE(im.server->keptCountOfType(2), 4);
        const QList<Json> packets = im.server->keptPacketsOfType(2);
        // Requests name the target friendUserUid, while answers name the original requester
        // srcUserUid and add the answering user's nickname. A missing description is sent as null.
        const QStringList bodies{R"({"localUserUid":"u1","friendUserUid":"u2","desc":"hello"})",
                                 R"({"srcUserUid":"u3","localUserUid":"u1","localUserNickName":"Me"})",
                                 R"({"srcUserUid":"u4","localUserUid":"u1","localUserNickName":"Me"})",
                                 R"({"localUserUid":"u1","friendUserUid":"u5","desc":null})"};
        // In sending order: 5 for a friend request, 8 for agreeing, 9 for rejecting, and 5 again.
        // Agreeing and rejecting have the same body, so only this number separates them.
        const QList<int> typeus{5, 8, 9, 5};
        QSet<QString> fingerprints;
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(qv::json::text(packets.at(i), {"dataContent"}), bodies.at(i));
            QCOMPARE(qv::json::integer(packets.at(i), {"typeu"}), typeus.at(i));
            // The packets are addressed to "0", not to the other user, whose id appears only in
            // the body.
            QCOMPARE(qv::json::text(packets.at(i), {"to"}), QStringLiteral("0"));
            const QString fp = qv::json::text(packets.at(i), {"fp"});
            // fromString returns a null QUuid for text it cannot parse, so this requires a
            // well-formed id; the set then proves that the four differ.
            QVERIFY(!QUuid::fromString(fp).isNull());
            fingerprints.insert(fp);
        }
        QCOMPARE(fingerprints.size(), 4);
        im.stop();
    }
};

QV_TEST_GUILESS_MAIN(TestImApi)

} // namespace tst_im_api

#include "tst_im_api.moc"
