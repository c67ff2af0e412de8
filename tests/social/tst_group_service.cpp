/*
 * Runs the group service against a fake server and compares both what the server received and what
 * the service returned. Each test starts from a new server, session port and service made in
 * init(), with accepting replies already registered; a test changes the outcome by registering
 * another reply for the same numbers. Calls are coroutines, and wait() blocks until they end.
 * Reading the details first matters, because the alias in them then replaces the session's
 * nickname in the requests of later edits.
 */
#include "app/social/groups/group_service.h"
#include "fake_group_port.h"
#include "fakes/fake_rest_server.h"
#include "testutil/test_main.h"

#include <QCoroTask>
#include <QTest>

#include <functional>

namespace tst_group_service {

namespace {


// The payload of an envelope travels as text. A string is passed through, so ok("1") delivers 1
// and not a quoted "1"; any other JSON is dumped to text first.
FakeRestServer::Reply ok(const Json &value)
{
    return FakeRestServer::envelopeReply(true, value.is_string() ? value : Json(qv::json::dump(value)));
}

// Uid and nickname are separate here, since the expected bodies carry both and a swap of the two
// has to show.
GroupMemberInfo member(const QString &uid, const QString &nickname)
{
    GroupMemberInfo m;
    m.userUid = uid;
    m.nickname = nickname;
    return m;
}

// QCoro::waitFor runs a local event loop until the task completes, so network replies can arrive
// while the test blocks. A task can only be moved, hence the std::move.
template <typename T>
T wait(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

} // namespace

// The group service against the REST fake, without widgets: the request of
// every edit (the user's alias taken from the details last read), failed and
// refused replies, the admin flag the details leave with the session, and
// the paging and cap of the member search.
class TstGroupService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void requestOfEveryEdit_data();
    void requestOfEveryEdit();
    void failedAndRefusedReplies();
    void detailsTellTheSessionTheAdminFlag();
    void searchPagesUntilShortPageOrCap_data();
    void searchPagesUntilShortPageOrCap();

private:
    // Declared in order of dependence, so that destruction in reverse order matches cleanup(): the
    // service, then the session it was built on, then the server.
    std::unique_ptr<FakeRestServer> m_rest;
    std::unique_ptr<FakeGroupPort> m_session;
    std::unique_ptr<GroupService> m_service;
};

using Call = std::function<GroupService::Reply(GroupService &)>;

void TstGroupService::init()
{
    m_rest = std::make_unique<FakeRestServer>();
    QVERIFY(m_rest->listen());
    m_rest->pointConfigHere();
    m_session = std::make_unique<FakeGroupPort>();
    m_session->rest.token = QStringLiteral("tok");
    m_service = std::make_unique<GroupService>(*m_session, QStringLiteral("g1"));
    // These are the action numbers used by the rows of requestOfEveryEdit_data(). A new edit needs
    // its number here as well, or its row gets no accepting reply.
    for (const int action : {8, 9, 22, 23, 24, 25, 26, 27, 30, 31, 32})
        m_rest->onEnvelope(1016, 24, action, ok("1"));
    // The alias "Boss" differs from the session's nickname "Me", so a request body shows which of
    // the two was used.
    m_rest->onEnvelope(1016, 25, 8, ok(Json{{"g_name", "Team"}, {"g_owner_user_uid", "u1"}, {"my_is_admin", "1"},
                                            {"nickname_ingroup", "Boss"}}));
}

void TstGroupService::cleanup()
{
    // The service was constructed on *m_session and goes first. The server may be gone already, as
    // in failedAndRefusedReplies(); resetting an empty pointer does nothing.
    m_service.reset();
    m_session.reset();
    m_rest.reset();
}

void TstGroupService::requestOfEveryEdit_data()
{
    QTest::addColumn<bool>("readDetails");
    // QTest builds the table before init() has made a service, so a row stores a function that
    // gets the service later. The lambdas capture fay and m2 by value because these locals are
    // gone by then.
    QTest::addColumn<Call>("call");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("body");
    FriendEntity fay;
    fay.userUid = QStringLiteral("f1");
    fay.nickname = QStringLiteral("Fay");
    const GroupMemberInfo m2 = member(QStringLiteral("m2"), QStringLiteral("M2"));
    // Without details the inviter is named by the session's "Me"; the next row sends the same
    // invitation after reading them and expects "Boss".
    QTest::newRow("invite, no details yet") << false << Call([fay](GroupService &s) { return wait(s.invite({fay})); })
        << 24 << R"({"src_from":"0","invite_uid":"u1","invite_nickname":"Me","invite_to_gid":"g1","members":[["g1","f1","Fay"]]})";
    QTest::newRow("invite") << true << Call([fay](GroupService &s) { return wait(s.invite({fay})); })
        << 24 << R"({"src_from":"0","invite_uid":"u1","invite_nickname":"Boss","invite_to_gid":"g1","members":[["g1","f1","Fay"]]})";
    QTest::newRow("remove") << true << Call([m2](GroupService &s) { return wait(s.remove(m2)); })
        << 23 << R"({"del_opr_uid":"u1","del_opr_nickname":"Boss","gid":"g1","members":[["g1","m2",""]]})";
    // Leaving uses the same action as removing a member, with the user himself as the target. His
    // own alias is sent, while the row above leaves the target's nickname empty.
    QTest::newRow("leave") << true << Call([](GroupService &s) { return wait(s.leave()); })
        << 23 << R"({"del_opr_uid":"u1","del_opr_nickname":"Boss","gid":"g1","members":[["g1","u1","Boss"]]})";
    QTest::newRow("alias") << true << Call([](GroupService &s) { return wait(s.setMyAlias(QStringLiteral("B2"))); })
        << 9 << R"({"nickname_ingroup":"B2","gid":"g1","user_uid":"u1"})";
    QTest::newRow("rename") << true << Call([](GroupService &s) { return wait(s.rename(QStringLiteral("New"))); })
        << 8 << R"({"modify_by_uid":"u1","modify_by_nickname":"Boss","group_name":"New","gid":"g1"})";
    // A null QString clears the notice and has to go out as an empty string, not as a JSON null.
    QTest::newRow("notice") << true << Call([](GroupService &s) { return wait(s.setNotice(QString())); })
        << 22 << R"({"g_notice":"","g_notice_updateuid":"u1","g_id":"g1"})";
    // Switches are sent as the numbers 0 and 1, not as true and false.
    QTest::newRow("mute all off") << true << Call([](GroupService &s) { return wait(s.setMuteAll(false)); })
        << 31 << R"({"owner_uid":"u1","gid":"g1","mute_all":0})";
    QTest::newRow("no add friend") << true << Call([](GroupService &s) { return wait(s.setNoAddFriend(true)); })
        << 27 << R"({"owner_uid":"u1","gid":"g1","no_add_friend":1})";
    QTest::newRow("retention") << true << Call([](GroupService &s) { return wait(s.setRetentionDays(30)); })
        << 30 << R"({"owner_uid":"u1","gid":"g1","msg_retention_days":30})";
    QTest::newRow("admin off") << true << Call([m2](GroupService &s) { return wait(s.setAdmin(m2, false)); })
        << 32 << R"({"owner_uid":"u1","gid":"g1","target_uid":"m2","target_nickname":"M2","is_admin":0})";
    QTest::newRow("transfer") << true << Call([m2](GroupService &s) { return wait(s.transferOwner(m2)); })
        << 25 << R"({"old_owner_uid":"u1","new_owner_uid":"m2","new_owner_nickname":"M2","g_id":"g1"})";
    QTest::newRow("dismiss") << true << Call([](GroupService &s) { return wait(s.dismiss()); })
        << 26 << R"({"owner_uid":"u1","owner_nickname":"Boss","g_id":"g1"})";
}

void TstGroupService::requestOfEveryEdit()
{
    QFETCH(bool, readDetails);
    QFETCH(Call, call);
    QFETCH(int, action);
    QFETCH(QString, body);
    // This read goes to 25/8 and not to 24, so it does not disturb the count of edit requests
    // below.
    if (readDetails)
        QVERIFY(wait(m_service->details()));
    const GroupService::Reply reply = call(*m_service);
    QCOMPARE(reply, std::optional<QString>(QStringLiteral("1")));
    QVERIFY(GroupService::isDone(reply));
    QCOMPARE(m_rest->envelopes(1016, 24, action).size(), 1);
    // Bodies are compared as text, so the order of the keys and the difference between 0 and "0"
    // are part of the expectation.
    QCOMPARE(m_rest->envelopes(1016, 24, action).first().newData, body);
}

void TstGroupService::failedAndRefusedReplies()
{
    // A reply other than "1" is passed on (the panel tells the owner and member refusals from it).
    m_rest->onEnvelope(1016, 24, 31, ok("2"));
    const GroupService::Reply refused = wait(m_service->setMuteAll(true));
    QCOMPARE(refused, std::optional<QString>(QStringLiteral("2")));
    QVERIFY(!GroupService::isDone(refused));
    // An unsuccessful envelope and a dead server answer nothing.
    m_rest->onEnvelope(1016, 24, 26, FakeRestServer::envelopeReply(false, "boom"));
    QCOMPARE(wait(m_service->dismiss()), std::nullopt);
    // Destroying the server is how the test gets a dead one. It has to come last, since no further
    // reply can be registered afterwards.
    m_rest.reset();
    QCOMPARE(wait(m_service->rename(QStringLiteral("x"))), std::nullopt);
    QCOMPARE(wait(m_service->details()), std::nullopt);
    // Unlike the edits and the details, a failed search gives an empty list, so its caller cannot
    // tell it from a search without matches.
    QVERIFY(wait(m_service->searchOtherMembers(QStringLiteral("a"))).isEmpty());
}

void TstGroupService::detailsTellTheSessionTheAdminFlag()
{
    const std::optional<GroupInfo> info = wait(m_service->details());
    QVERIFY(info);
    QCOMPARE(info->gName, std::optional<QString>(QStringLiteral("Team")));
    // The reply carries my_is_admin as the text "1", which has to arrive at the session as true,
    // together with the group's id.
    QCOMPARE(m_session->admins, (QList<QPair<QString, bool>>{{QStringLiteral("g1"), true}}));
    QCOMPARE(m_service->myNicknameInGroup(), QStringLiteral("Boss"));
    // Failed details tell the session nothing.
    m_rest->onEnvelope(1016, 25, 8, FakeRestServer::envelopeReply(false, "boom"));
    QVERIFY(!wait(m_service->details()));
    QCOMPARE(m_session->admins.size(), 1);
}

void TstGroupService::searchPagesUntilShortPageOrCap_data()
{
    QTest::addColumn<int>("matching");
    QTest::addColumn<int>("found");
    QTest::addColumn<QList<int>>("offsets");
    // The user is among the matches and is left out.
    QTest::newRow("one short page") << 10 << 9 << QList<int>{0};
    // Pages hold up to 50: the third brings 20 of the 120 and ends the search. One match is the
    // user, which leaves 119.
    QTest::newRow("three pages") << 120 << 119 << QList<int>{0, 50, 100};
    // Both pages are full, so a short page cannot end this search. The fake also reports
    // totalCount, and no third request may follow.
    QTest::newRow("exactly two pages") << 100 << 99 << QList<int>{0, 50};
    // Five pages of 50 are the cap: 250 matches are read, less the user himself.
    QTest::newRow("capped") << 1000 << 249 << QList<int>{0, 50, 100, 150, 200};
}

void TstGroupService::searchPagesUntilShortPageOrCap()
{
    QFETCH(int, matching);
    QFETCH(int, found);
    QFETCH(QList<int>, offsets);
    QList<int> asked;
    // The handler refers to locals of this function but stays registered until cleanup(), so no
    // search may be sent after the function returns.
    m_rest->onEnvelope(1016, 25, 9, [&](const FakeRestServer::Envelope &e) {
        const Json d = e.newDataJson().value_or(Json::object());
        const int offset = int(qv::json::integer(d, {"offset"}));
        const int limit = int(qv::json::integer(d, {"limit"}));
        asked.append(offset);
        Json page = Json::array();
        // Match number 3 is the user. He sits on the first page, so he is met in each row, the
        // capped one included.
        for (int i = offset; i < matching && i < offset + limit; ++i)
            page.push_back(Json{{"user_uid", i == 3 ? std::string("u1") : "x" + std::to_string(i)}});
        return ok(Json{{"members", page}, {"totalCount", matching}});
    });
    const QList<GroupMemberInfo> results = wait(m_service->searchOtherMembers(QStringLiteral("x")));
    QCOMPARE(results.size(), found);
    QCOMPARE(asked, offsets);
    // The size alone could be right with the wrong record left out, so the uids are checked too.
    QVERIFY(std::none_of(results.cbegin(), results.cend(),
                         [](const GroupMemberInfo &m) { return m.userUid == QLatin1String("u1"); }));
}

QV_TEST_MAIN(TstGroupService)

} // namespace tst_group_service

#include "tst_group_service.moc"
