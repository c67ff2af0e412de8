/*
 * Checks FriendService and MomentSettingsService against two fakes: a REST server with scripted
 * replies and a session that records what it is asked to do. Replies are set with onEnvelope()
 * under three numbers naming the call, and envelopes() gives back the requests that arrived under
 * them. The tests look at the returned value and at the traces left behind, such as commands,
 * watermarks and roster readings. init() starts the REST fake and points the configuration at it
 * before the session and service are made, and cleanup() takes them down in reverse.
 */
#include "app/social/profile/friend_service.h"
#include "app/social/profile/moment_settings_service.h"
#include "fake_profile_port.h"
#include "fakes/fake_rest_server.h"
#include "testutil/test_main.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

namespace tst_friend_service {

namespace {

// A successful envelope carries its value as text, so the JSON is dumped to a string first.
FakeRestServer::Reply ok(const Json &value)
{
    return FakeRestServer::envelopeReply(true, qv::json::dump(value));
}

// The time travels as text in ex10: 2000 becomes "2000".
Json request(const QString &uid, qint64 time)
{
    return Json{{"user_uid", qv::json::utf8(uid)}, {"nickname", "N"}, {"ex10", std::to_string(time)}};
}

} // namespace

// The friend service over the REST fake and a scripted session, without
// widgets: the requests' watermark, answers and add requests as IM commands,
// the remark's and the deletion's bodies and outcomes, a signed-out user
// who sends nothing, the moments hiding switches with a friend; and the
// user's own moments settings.
class TstFriendService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void requestsKeepTheSeenWatermark_data();
    void requestsKeepTheSeenWatermark();
    void commandsCarryTheUser();
    void remarkAndDeletion();
    void acceptedFriendIsWaitedFor();
    void signedOutSendsNothing();
    void momentsRelation_data();
    void momentsRelation();
    void settingValue_data();
    void settingValue();
    void momentSettingsSaveAndRollBack();

private:
    std::unique_ptr<FakeRestServer> m_rest;
    std::unique_ptr<FakeProfilePort> m_session;
    std::unique_ptr<FriendService> m_friends;
};

void TstFriendService::init()
{
    m_rest = std::make_unique<FakeRestServer>();
    QVERIFY(m_rest->listen());
    m_rest->pointConfigHere();
    m_session = std::make_unique<FakeProfilePort>();
    m_session->signIn();
    // Made after signIn(), so tests begin with the user u1, nicknamed Me; signedOutSendsNothing()
    // takes that user away again.
    m_friends = std::make_unique<FriendService>(*m_session);
}

void TstFriendService::cleanup()
{
    // The service is built on the session, so it has to go first.
    m_friends.reset();
    m_session.reset();
    m_rest.reset();
}

void TstFriendService::requestsKeepTheSeenWatermark_data()
{
    QTest::addColumn<qint64>("before");
    QTest::addColumn<QList<qint64>>("times");
    QTest::addColumn<qint64>("after");
    // The first entry is the newest request. Its time, 2000, is above the stored 0 and becomes the
    // new watermark.
    QTest::newRow("first reading") << qint64(0) << QList<qint64>{2000, 1000} << qint64(2000);
    QTest::newRow("read again") << qint64(2000) << QList<qint64>{2000, 1000} << qint64(2000);
    // Only the first entry counts: its time is 0, so the watermark stays at 1500 although the
    // second entry has 3000.
    QTest::newRow("newest without a time") << qint64(1500) << QList<qint64>{0, 3000} << qint64(1500);
    QTest::newRow("no requests") << qint64(1500) << QList<qint64>{} << qint64(1500);
}

void TstFriendService::requestsKeepTheSeenWatermark()
{
    QFETCH(qint64, before);
    QFETCH(QList<qint64>, times);
    QFETCH(qint64, after);
    // Starts as an explicit array so that the row without requests sends [] and not null.
    Json list = Json::array();
    for (int i = 0; i < times.size(); ++i)
        list.push_back(request(QStringLiteral("a%1").arg(i), times[i]));
    m_rest->onEnvelope(1008, 4, 7, ok(list));
    // Watermarks are kept per user, under the signed-in uid.
    m_session->watermarks.insert(QStringLiteral("u1"), before);
    const FriendService::Requests answer = QCoro::waitFor(m_friends->requests());
    // The answer carries the watermark from before this reading; the session keeps the newest.
    QCOMPARE(answer.seenWatermark, before);
    QCOMPARE(answer.requests.size(), times.size());
    QCOMPARE(m_session->watermarks.value(QStringLiteral("u1")), after);
}

void TstFriendService::commandsCarryTheUser()
{
    FriendRequestEntity from;
    from.userUid = QStringLiteral("a");
    // The optional holds the code the session gave the command; signed out, there is no code at
    // all.
    QCOMPARE(m_friends->answerRequest(from, true), std::optional<int>(0));
    // The code stays set, so the three calls after this all return -1.
    m_session->commandCode = -1;
    QCOMPARE(m_friends->answerRequest(from, false), std::optional<int>(-1));
    QCOMPARE(m_friends->sendRequest(QStringLiteral("hi"), QStringLiteral("u9")), std::optional<int>(-1));
    QCOMPARE(m_friends->sendRequest(std::nullopt, QStringLiteral("u9")), std::optional<int>(-1));
    // The session logs a command even when its code is -1. Answers name the user before the
    // requester, while an add names the target before the user; a request without text is logged
    // as (none).
    QCOMPARE(m_session->commands,
             (QStringList{"agree|Me|u1|a", "reject|Me|u1|a", "add|hi|u9|u1", "add|(none)|u9|u1"}));
}

void TstFriendService::remarkAndDeletion()
{
    m_rest->onEnvelope(1008, 2, 8, FakeRestServer::envelopeReply(true, "1"));
    const ApiResult<bool> saved =
        QCoro::waitFor(m_friends->saveRemark(QStringLiteral("u2"), QStringLiteral("Bobby"), QString(), QString()));
    // Two layers: ok() says the reply could be read, and the bool inside is the server's verdict,
    // true for "1".
    QVERIFY(saved.ok() && *saved);
    QCOMPARE(m_rest->envelopes(1008, 2, 8).size(), 1);
    // An unreadable reply is an error the dialog shows.
    m_rest->onEnvelope(1008, 2, 8, FakeRestServer::Reply{200, "not json", 0, "text/plain"});
    // The HTTP status is 200, so it is the body alone that makes this an error and not a plain
    // false.
    const ApiResult<bool> broken =
        QCoro::waitFor(m_friends->saveRemark(QStringLiteral("u2"), QStringLiteral("B"), QString(), QString()));
    QVERIFY(!broken.ok());
    QVERIFY(!broken.error().isEmpty());

    // Deleted: the body, then the roster is read again; refused: no reading.
    m_rest->onEnvelope(1008, 5, 7, FakeRestServer::envelopeReply(true, "1"));
    QVERIFY(QCoro::waitFor(m_friends->deleteFriend(QStringLiteral("u2"))));
    // Compared as text, so the order of the keys matters as well as their values.
    QCOMPARE(m_rest->envelopes(1008, 5, 7).first().newData, QStringLiteral(R"({"local_uid":"u1","friend_uid":"u2"})"));
    QCOMPARE(m_session->rosterRefreshes, 1);
    m_rest->onEnvelope(1008, 5, 7, FakeRestServer::envelopeReply(true, "0"));
    QVERIFY(!QCoro::waitFor(m_friends->deleteFriend(QStringLiteral("u2"))));
    // Still 1 from the deletion that worked: a refusal leaves the roster as it was, and there is
    // nothing new to read.
    QCOMPARE(m_session->rosterRefreshes, 1);
}

// An acceptance reaches the server over the IM link: the roster is read again
// until the server lists the new friend, and once when it already does.
void TstFriendService::acceptedFriendIsWaitedFor()
{
    FriendEntity carol;
    carol.userUid = QStringLiteral("u3");
    // Stands in for a server that is slow to list the friend: the hook gets the number of the
    // reading, and Carol joins the roster at the third.
    m_session->onRosterRefresh = [this, carol](int reads) {
        if (reads == 3)
            m_session->roster.append(carol);
    };
    QCoro::waitFor(m_friends->refreshRosterUntilFriend(QStringLiteral("u3")));
    QCOMPARE(m_session->rosterRefreshes, 3);
    // Carol is listed by now, so this call adds one reading and the total goes from 3 to 4.
    QCoro::waitFor(m_friends->refreshRosterUntilFriend(QStringLiteral("u3")));
    QCOMPARE(m_session->rosterRefreshes, 4);
    m_session->onRosterRefresh = nullptr;
}

void TstFriendService::signedOutSendsNothing()
{
    // The service was made while the user was signed in, so this also shows that it asks the
    // session at the time of each call.
    m_session->me.reset();
    FriendRequestEntity from;
    from.userUid = QStringLiteral("a");
    // No value, unlike the -1 of a command that was tried and failed.
    QCOMPARE(m_friends->answerRequest(from, true), std::nullopt);
    QCOMPARE(m_friends->sendRequest(std::nullopt, QStringLiteral("u9")), std::nullopt);
    QVERIFY(m_session->commands.isEmpty());
    QVERIFY(!QCoro::waitFor(m_friends->searchUser(QStringLiteral("u9"))));
    QVERIFY(QCoro::waitFor(m_friends->requests()).requests.isEmpty());
    QVERIFY(!QCoro::waitFor(m_friends->deleteFriend(QStringLiteral("u2"))));
    // The empty results above could also come from failed calls; the fake's records show that no
    // search, request list or deletion arrived.
    QVERIFY(m_rest->envelopes(1008, 3, 8).isEmpty());
    QVERIFY(m_rest->envelopes(1008, 4, 7).isEmpty());
    QVERIFY(m_rest->envelopes(1008, 5, 7).isEmpty());
}

void TstFriendService::momentsRelation_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("read");
    QTest::addColumn<bool>("mine");
    QTest::addColumn<bool>("theirs");
    // The first entry belongs to user 99, so its true must not show up for u2. The switch missing
    // from u2's own entry reads as false.
    QTest::newRow("listed") << R"([{"userUid":99,"hideMyFromTarget":true},{"userUid":"u2","hideTargetFromMe":true}])"
                            << true << false << true;
    // A numeric uid of 2 is not the user "u2".
    QTest::newRow("another user") << R"([{"userUid":2,"hideMyFromTarget":true}])" << true << false << false;
    // The text "true" is not a JSON bool and reads as false.
    QTest::newRow("not a bool") << R"([{"userUid":"u2","hideMyFromTarget":"true"}])" << true << false << false;
    QTest::newRow("not listed") << "[]" << true << false << false;
    QTest::newRow("unread") << "" << false << false << false;
}

void TstFriendService::momentsRelation()
{
    QFETCH(QString, list);
    QFETCH(bool, read);
    QFETCH(bool, mine);
    QFETCH(bool, theirs);
    if (list.isEmpty())
        m_rest->onEnvelope(1020, 3, 3, FakeRestServer::envelopeReply(false, "later"));
    else
        m_rest->onEnvelope(1020, 3, 3, ok(qv::json::parse(list).value()));
    const std::optional<FriendService::Relation> relation = QCoro::waitFor(m_friends->relation(QStringLiteral("u2")));
    // No value means the list could not be read. A friend missing from a list that was read still
    // gives a relation, with both switches off.
    QCOMPARE(relation.has_value(), read);
    if (relation) {
        QCOMPARE(relation->hideMyFromTarget, mine);
        QCOMPARE(relation->hideTargetFromMe, theirs);
    }
    // Runs for every row, whatever the reading gave: writing does not depend on an earlier
    // reading.
    m_rest->onEnvelope(1020, 3, 4, ok(Json::object()));
    QVERIFY(QCoro::waitFor(m_friends->setRelation(QStringLiteral("u2"), {true, false})).ok());
    QCOMPARE(m_rest->envelopes(1020, 3, 4).last().newData,
             QStringLiteral(R"({"targetUid":"u2","hideMyFromTarget":true,"hideTargetFromMe":false})"));
}

QV_TEST_MAIN(TstFriendService)

void TstFriendService::settingValue_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("visibility");
    QTest::addColumn<int>("days");
    QTest::newRow("integers") << R"({"defaultVisibility":1,"visibleDays":180})" << 1 << 180;
    // Numbers sent as text are accepted, with spaces around them ignored: " 30 " gives 30.
    QTest::newRow("texts") << R"({"defaultVisibility":"1","visibleDays":" 30 "})" << 1 << 30;
    // Text that is no number gives 0, and so does 2.5, which is not cut down to 2.
    QTest::newRow("unreadable") << R"({"defaultVisibility":"x","visibleDays":2.5})" << 0 << 0;
    QTest::newRow("missing") << R"({})" << 0 << 0;
}

void TstFriendService::settingValue()
{
    QFETCH(QString, json);
    QFETCH(int, visibility);
    QFETCH(int, days);
    const Json settings = *qv::json::parse(json);
    QCOMPARE(MomentSettingsService::settingValue(settings, "defaultVisibility"), visibility);
    QCOMPARE(MomentSettingsService::settingValue(settings, "visibleDays"), days);
}

void TstFriendService::momentSettingsSaveAndRollBack()
{
    MomentSettingsService settings(*m_session);
    QSignalSpy changed(&settings, &MomentSettingsService::changed);
    // One value is sent as text and one as a number, so load() has to take both forms.
    m_rest->onEnvelope(1020, 3, 1, ok(Json{{"defaultVisibility", "1"}, {"visibleDays", 7}}));
    // The service counts as loading from its creation, before load() is called.
    QVERIFY(settings.loading());
    QCoro::waitFor(settings.load());
    QVERIFY(!settings.loading());
    QCOMPARE(settings.defaultVisibility(), 1);
    QCOMPARE(settings.visibleDays(), 7);
    // Refused: shown at once, then the earlier values and the service's message.
    m_rest->onEnvelope(1020, 3, 2, FakeRestServer::envelopeReply(false, "closed for today"));
    // Drops the signals sent by the loading so that the count below covers the refused save alone.
    changed.clear();
    // A QCoro task runs at once up to its first suspension. The new values and the saving state
    // are therefore visible here, before the reply has been waited for.
    QCoro::Task<std::optional<QString>> saving = settings.save(1, 30);
    QVERIFY(settings.saving());
    QCOMPARE(settings.visibleDays(), 30);
    // A second save while one runs sends nothing.
    QCOMPARE(QCoro::waitFor(settings.save(0, 0)), std::nullopt);
    QCOMPARE(QCoro::waitFor(std::move(saving)), std::optional<QString>(QStringLiteral("closed for today")));
    // The second save returned no message, just as a successful one does, so the single recorded
    // request is what shows it was ignored.
    QCOMPARE(m_rest->envelopes(1020, 3, 2).size(), 1);
    QCOMPARE(m_rest->envelopes(1020, 3, 2).last().newData, QStringLiteral(R"({"defaultVisibility":1,"visibleDays":30})"));
    QCOMPARE(settings.visibleDays(), 7);
    QVERIFY(!settings.saving());
    // One signal when 30 is shown, another when 7 comes back.
    QCOMPARE(changed.size(), 2);
    // Saved: kept.
    m_rest->onEnvelope(1020, 3, 2, ok(Json::object()));
    // No value means there is no message to show: the save went through.
    QCOMPARE(QCoro::waitFor(settings.save(0, 180)), std::nullopt);
    QCOMPARE(settings.defaultVisibility(), 0);
    QCOMPARE(settings.visibleDays(), 180);
    // A failed read ends the loading with the values left at 0.
    m_rest->onEnvelope(1020, 3, 1, FakeRestServer::envelopeReply(false, "down"));
    // A new service, because the one above already holds 180 days and could not show what an
    // unread setting looks like.
    MomentSettingsService unread(*m_session);
    QCoro::waitFor(unread.load());
    QVERIFY(!unread.loading());
    QCOMPARE(unread.visibleDays(), 0);
}

} // namespace tst_friend_service

#include "tst_friend_service.moc"
