#include "im_test_fixture.h"

#include "app/im/client_core_sdk.h"
#include "app/im/local_data_sender.h"
#include "app/im/local_socket_provider.h"
#include "app/im/qos4_receive_daemon.h"
#include "testutil/test_main.h"

#include <QSignalSpy>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>

namespace tst_im_client {

namespace {
constexpr int kScale = 20;   // 5000 ms -> 250 ms, 3000 ms -> 150 ms, 15 s -> 750 ms
constexpr int kWait = 30000; // only ends a test whose state never comes

QString field(const Json &packet, const char *key)
{
    return packet.contains(key) ? qv::json::toText(packet[key]) : QStringLiteral("<none>");
}
} // namespace

// ImClient and the transport under it, against the fake server with scaled timers.
class TstImClient : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void loginResult_data();
    void loginResult();
    void lateRefusalIsNotAFailedRelogin();
    void acknowledgementEmptiesResendQueue();
    void unacknowledgedPacketIsResentTwiceThenLost();
    void resendsKeepTheSendingOrder();
    void duplicateIncomingIsAcknowledgedAndDropped_data();
    void duplicateIncomingIsAcknowledgedAndDropped();
    void packetWithLargeNumbersIsDeliveredAndAcknowledged();
    void readBurstAcknowledgedOnlyWhenCommitted_data();
    void readBurstAcknowledgedOnlyWhenCommitted();
    void keepAliveSilenceLeadsToReloginUntilAccepted();
    void reloginRetriesAfterAFailedAttempt();
    void reloginBacksOffWhileTheServerIsAway();
    void invalidFrameLengthEndsLinkAndRelogsIn();
    void error301WithdrawsLoginAndRelogsInOnSameLink_data();
    void error301WithdrawsLoginAndRelogsInOnSameLink();
    void kickOutLeavesClientReleasedUntilLogout_data();
    void kickOutLeavesClientReleasedUntilLogout();
    void reconnectLogoutKeepsUnacknowledgedUntilGivenUp();
    void releaseReportsUnacknowledgedLost_data();
    void releaseReportsUnacknowledgedLost();
    void sendWithLinkDownIsNotReportedDelivered();
    void linkFoundDownStopsDaemons_data();
    void linkFoundDownStopsDaemons();
    void companionModeWrapsAndTokenUpdate();
    void tokenReplacedWhileReconnectingIsKept();

private:
    ImTestFixture f;
};

void TstImClient::init()
{
    QVERIFY(f.start(kScale));
    f.messages.clear();
    f.linkCloses.clear();
    f.kickOuts.clear();
    f.reloginFailures.clear();
    f.relogins = 0;
    f.logLines.clear();
}

void TstImClient::cleanup()
{
    f.stop();
}

void TstImClient::loginResult_data()
{
    QTest::addColumn<FakeImServer::LoginReply>("reply");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("loginUserId");
    QTest::addColumn<bool>("markedQoS");  // the answer asks for an acknowledgement

    QTest::newRow("accepted, empty id logs in as uid") << FakeImServer::LoginReply::Accept << QString() << 0 << QStringLiteral("u9") << false;
    QTest::newRow("accepted as companion") << FakeImServer::LoginReply::Accept << QStringLiteral("u9#pc") << 0 << QStringLiteral("u9#pc") << false;
    QTest::newRow("refused") << FakeImServer::LoginReply::Refuse << QString() << 1101 << QStringLiteral("u9") << false;
    QTest::newRow("no answer") << FakeImServer::LoginReply::Silent << QString() << -1 << QStringLiteral("u9") << false;
    // Only an accepting answer is acknowledged and remembered as received.
    QTest::newRow("accepted, marked QoS") << FakeImServer::LoginReply::Accept << QString() << 0 << QStringLiteral("u9") << true;
    QTest::newRow("refused, marked QoS") << FakeImServer::LoginReply::Refuse << QString() << 1101 << QStringLiteral("u9") << true;
}

void TstImClient::loginResult()
{
    QFETCH(FakeImServer::LoginReply, reply);
    QFETCH(QString, id);
    QFETCH(int, code);
    QFETCH(QString, loginUserId);
    QFETCH(bool, markedQoS);
    f.server->loginReply = reply;
    const QString answerFp = QStringLiteral("login-answer-%1").arg(QTest::currentDataTag());
    if (markedQoS)
        f.server->loginAnswerFp = answerFp;

    QCOMPARE(f.login(id), code);
    ImClient &client = ImClient::instance();
    QCOMPARE(client.loginId().value_or(QString()), loginUserId);
    QCOMPARE(client.pcMode(), loginUserId.endsWith(QLatin1String("#pc")));
    QCOMPARE(client.isLoggedIn(), code == 0);
    QCOMPARE(client.canSend(), code == 0);
    QVERIFY(f.reloginFailures.isEmpty());

    const QList<Json> logins = f.server->packetsOfType(0);
    QCOMPARE(logins.size(), 1);
    QCOMPARE(field(logins.first(), "from"), loginUserId);
    const auto body = qv::json::parseObject(field(logins.first(), "dataContent"));
    QVERIFY(body);
    QCOMPARE(field(*body, "firstLoginTime"), QStringLiteral("0"));
    if (code == 0) {
        QCOMPARE(ClientCoreSDK::instance().currentLogin->firstLoginTime, f.server->firstLoginTime);
        QCOMPARE(f.logLines.filter(QStringLiteral("IM onLoginResponse code=0")).size(), 1);
    }
    if (code == 1101)  // a refused login closes the connection
        QTRY_COMPARE_WITH_TIMEOUT(f.server->openConnections(), 0, kWait);
    if (markedQoS) {
        const bool accepted = code == 0;
        QTRY_COMPARE_WITH_TIMEOUT(f.server->countOfType(4), accepted ? 1 : 0, kWait);
        QTest::qWait(50);
        QCOMPARE(f.server->countOfType(4), accepted ? 1 : 0);
        QCOMPARE(QoS4ReceiveDaemon::instance().hasReceived(answerFp), accepted);
    }
    f.server->loginAnswerFp.reset();
    for (const QString &line : std::as_const(f.logLines))
        QVERIFY2(!line.contains(QLatin1String("tok-1")), qPrintable(line));
}

void TstImClient::lateRefusalIsNotAFailedRelogin()
{
    f.server->loginReply = FakeImServer::LoginReply::Silent;
    QCOMPARE(f.login(), -1);
    Json body = Json::object({{"code", 1101}, {"firstLoginTime", 0}});
    f.server->sendPacket(FakeImServer::makePacket(50, qv::json::dumpText(body), "0", "u9"));
    QTRY_COMPARE_WITH_TIMEOUT(f.logLines.filter(QStringLiteral("onLoginResponse code=1101")).size(), 1, kWait);
    QVERIFY(f.reloginFailures.isEmpty());
}

void TstImClient::acknowledgementEmptiesResendQueue()
{
    QCOMPARE(f.login(), 0);
    QSignalSpy acked(&ImClient::instance(), &ImClient::packetAcknowledged);
    // No resend before the acknowledgement, however slow the machine; once
    // it came, a packet left in the queue would be resent at the next check.
    QoS4SendDaemon &daemon = QoS4SendDaemon::instance();
    const int resendAge = daemon.resendAge;
    daemon.resendAge = kWait;
    QCOMPARE(ImClient::instance().sendFriendMessage(QStringLiteral("hi"), "u9", "u2", QStringLiteral("fp-a")), 0);
    QCOMPARE(daemon.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(acked.size(), 1, kWait);
    QCOMPARE(acked.first().first().toString(), QStringLiteral("fp-a"));
    QCOMPARE(daemon.size(), 0);
    daemon.resendAge = resendAge;
    // Well past two resend checks: the packet went out once only.
    QTest::qWait(3 * daemon.checkPeriod + resendAge);
    const QList<Json> data = f.server->packetsOfType(2);
    QCOMPARE(data.size(), 1);
    QCOMPARE(QString::fromStdString(qv::json::dump(data.first())),
             QStringLiteral(R"({"bridge":false,"type":2,"dataContent":"{\"f\":\"u9\",\"t\":\"u2\",\"m\":\"hi\",\"ty\":0,\"cy\":0}",)"
                            R"("from":"u9","to":"u2","fp":"fp-a","QoS":true,"sm":-1,"typeu":3})"));
    // An acknowledgement of a fingerprint that is not queued changes nothing.
    f.server->sendPacket(FakeImServer::makePacket(4, QStringLiteral("unknown"), "0", "u9"));
    QTRY_COMPARE_WITH_TIMEOUT(acked.size(), 2, kWait);
    QVERIFY(ImClient::instance().isLoggedIn());
}

void TstImClient::unacknowledgedPacketIsResentTwiceThenLost()
{
    f.server->acknowledgeData = false;
    QCOMPARE(f.login(), 0);
    QSignalSpy lost(&ImClient::instance(), &ImClient::packetsLost);
    QCOMPARE(ImClient::instance().sendRawMessage(QStringLiteral("{\"x\":1}"), "u2", 7), 0);
    QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, kWait);
    const QList<Json> data = f.server->packetsOfType(2);
    QCOMPARE(data.size(), 3);
    QCOMPARE(field(data[0], "fp"), field(data[2], "fp"));
    QCOMPARE(field(data[0], "retryCount"), QStringLiteral("<none>"));
    QCOMPARE(field(data[1], "retryCount"), QStringLiteral("<none>"));
    QCOMPARE(field(data[2], "retryCount"), QStringLiteral("1"));
    QCOMPARE(lost.first().first().toStringList(), QStringList{field(data[0], "fp")});
    QCOMPARE(f.logLines.filter(QStringLiteral("IM QoS lost count=1")).size(), 1);
    QCOMPARE(QoS4SendDaemon::instance().size(), 0);
    QTest::qWait(2 * QoS4SendDaemon::instance().checkPeriod);
    QCOMPARE(f.server->countOfType(2), 3);
}

void TstImClient::resendsKeepTheSendingOrder()
{
    // Packets resent in one check go out in the order they were first sent
    // (not in fingerprint order), so the peer does not see them reordered.
    f.server->acknowledgeData = false;
    QCOMPARE(f.login(), 0);
    QSignalSpy lost(&ImClient::instance(), &ImClient::packetsLost);
    const QStringList sent{QStringLiteral("fp-c"), QStringLiteral("fp-a"), QStringLiteral("fp-b")};
    for (const QString &fp : sent)
        QCOMPARE(ImClient::instance().sendFriendMessage(fp, "u9", "u2", fp), 0);
    QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, kWait);
    QStringList written;
    for (const Json &packet : f.server->packetsOfType(2))
        written.append(field(packet, "fp"));
    QCOMPARE(written, sent + sent + sent);
    QCOMPARE(lost.first().first().toStringList(), sent);
}

void TstImClient::duplicateIncomingIsAcknowledgedAndDropped_data()
{
    QTest::addColumn<bool>("forgotten");  // the repeat comes after the received list forgot the first
    QTest::addColumn<QStringList>("delivered");
    QTest::newRow("repeat while remembered") << false << QStringList{"in-1", "in-2"};
    QTest::newRow("repeat after it was forgotten") << true << QStringList{"in-1", "in-1", "in-2"};
}

void TstImClient::duplicateIncomingIsAcknowledgedAndDropped()
{
    QFETCH(bool, forgotten);
    QFETCH(QStringList, delivered);
    QoS4ReceiveDaemon &received = QoS4ReceiveDaemon::instance();
    if (forgotten) {
        received.purgePeriod = 20;
        received.entryLifetime = 60;
    }
    QCOMPARE(f.login(), 0);
    Json packet = FakeImServer::makePacket(2, QStringLiteral("{\"m\":\"hello\"}"), "u2", "u9", QStringLiteral("in-1"), true, 3);
    packet["bridge"] = true;
    f.server->sendPacket(packet);
    if (forgotten) {
        QTRY_VERIFY_WITH_TIMEOUT(received.hasReceived(QStringLiteral("in-1")), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!received.hasReceived(QStringLiteral("in-1")), kWait);
    }
    f.server->sendPacket(packet);
    // A packet without QoS is delivered but not acknowledged.
    f.server->sendPacket(FakeImServer::makePacket(2, QStringLiteral("plain"), "u3", "u9", QStringLiteral("in-2"), false, 3));
    // A QoS data packet without a fingerprint is dropped without acknowledgement.
    f.server->sendPacket(FakeImServer::makePacket(2, QStringLiteral("nofp"), "u3", "u9", std::nullopt, true, 3));
    QTRY_COMPARE_WITH_TIMEOUT(f.messages.size(), delivered.size(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(f.server->countOfType(4), 2, kWait);
    QTest::qWait(100);
    received.purgePeriod = 300000;
    received.entryLifetime = 600000;
    QStringList fps;
    for (const QStringList &m : std::as_const(f.messages))
        fps.append(m.first());
    QCOMPARE(fps, delivered);
    QCOMPARE(f.messages.first(), QStringList({"in-1", "u2", "{\"m\":\"hello\"}", "3"}));
    QCOMPARE(f.messages.last(), QStringList({"in-2", "u3", "plain", "3"}));
    for (const Json &ack : f.server->packetsOfType(4)) {
        QCOMPARE(QString::fromStdString(qv::json::dump(ack)),
                 QStringLiteral(R"({"bridge":true,"type":4,"dataContent":"in-1","from":"u9","to":"u2","QoS":false,"sm":-1,"typeu":-1})"));
    }
    QVERIFY(forgotten || received.hasReceived(QStringLiteral("in-1")));
}

void TstImClient::packetWithLargeNumbersIsDeliveredAndAcknowledged()
{
    QCOMPARE(f.login(), 0);
    Json packet = FakeImServer::makePacket(2, QStringLiteral("big"), "u2", "u9", QStringLiteral("in-big"), true);
    packet["sm"] = 9007199254740993LL;
    packet["typeu"] = 4294967296LL;
    f.server->sendPacket(packet);
    QTRY_COMPARE_WITH_TIMEOUT(f.messages.size(), 1, kWait);
    QCOMPARE(f.messages.first(), QStringList({"in-big", "u2", "big", "4294967296"}));
    QTRY_COMPARE_WITH_TIMEOUT(f.server->countOfType(4), 1, kWait);
    QCOMPARE(field(f.server->packetsOfType(4).first(), "dataContent"), QStringLiteral("in-big"));
}

void TstImClient::readBurstAcknowledgedOnlyWhenCommitted_data()
{
    QTest::addColumn<bool>("committed"); // what the receiver answers at the end of the first burst
    QTest::addColumn<QStringList>("delivered");
    QTest::addColumn<int>("acknowledgements");
    // Committed: all three acknowledged; their repeats are duplicates,
    // acknowledged again and not delivered.
    QTest::newRow("committed") << true << QStringList{"b-1", "b-2", "b-3", "b-4"} << 7;
    // Not committed: none acknowledged, and the repeats are taken anew.
    QTest::newRow("not committed") << false << QStringList{"b-1", "b-2", "b-3", "b-1", "b-2", "b-3", "b-4"} << 4;
}

// Data packets that arrive in one read are handed to the receiver between
// the burst's begin and end, and acknowledged only after the end answered
// that they are stored.
void TstImClient::readBurstAcknowledgedOnlyWhenCommitted()
{
    QFETCH(bool, committed);
    QFETCH(QStringList, delivered);
    QFETCH(int, acknowledgements);
    QCOMPARE(f.login(), 0);
    QStringList calls;
    bool answer = committed;
    ImClient &client = ImClient::instance();
    client.onMessage = [&](const QString &fp, const QString &, const QString &, qint64) { calls.append(fp); };
    client.onMessageBurstBegin = [&] { calls.append(QStringLiteral("begin")); };
    client.onMessageBurstEnd = [&] {
        calls.append(QStringLiteral("end"));
        return answer;
    };
    const auto burstOf = [](const QStringList &fps) {
        QByteArray bytes;
        for (const QString &fp : fps) {
            const Json packet = FakeImServer::makePacket(2, QStringLiteral("{}"), "u2", "u9", fp, true, 3);
            bytes += FakeImServer::frame(QByteArray::fromStdString(qv::json::dump(packet)));
        }
        return bytes;
    };
    QVERIFY(f.server->sendRaw(burstOf({"b-1", "b-2", "b-3"})));
    QTRY_COMPARE_WITH_TIMEOUT(calls.size(), 5, kWait);
    QCOMPARE(calls, QStringList({"begin", "b-1", "b-2", "b-3", "end"}));

    // The same packets again and one more; b-4's acknowledgement is the last
    // written, so every earlier one has arrived with it.
    answer = true;
    QVERIFY(f.server->sendRaw(burstOf({"b-1", "b-2", "b-3", "b-4"})));
    QTRY_VERIFY_WITH_TIMEOUT(calls.contains(QStringLiteral("b-4")), kWait);
    const auto acked = [&] {
        QStringList fps;
        for (const Json &ack : f.server->packetsOfType(4))
            fps.append(field(ack, "dataContent"));
        return fps;
    };
    QTRY_VERIFY_WITH_TIMEOUT(acked().contains(QStringLiteral("b-4")), kWait);
    QCOMPARE(acked().size(), acknowledgements);
    QCOMPARE(acked().last(), QStringLiteral("b-4"));
    QStringList messages = calls;
    messages.removeAll(QStringLiteral("begin"));
    messages.removeAll(QStringLiteral("end"));
    QCOMPARE(messages, delivered);
}

void TstImClient::keepAliveSilenceLeadsToReloginUntilAccepted()
{
    QCOMPARE(f.login(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(f.server->countOfType(1) >= 2, kWait);  // answered heartbeats keep the link up
    QVERIFY(f.linkCloses.isEmpty());
    QCOMPARE(f.relogins, 0);  // the asked-for login is not a re-login

    f.server->answerKeepAlive = false;
    // The first re-login is refused, the second accepted.
    f.server->nextLoginReplies = {FakeImServer::LoginReply::Refuse, FakeImServer::LoginReply::Accept};
    QTRY_COMPARE_WITH_TIMEOUT(f.linkCloses, QList<int>{-1}, kWait);
    QVERIFY(!ImClient::instance().canSend());
    QVERIFY(ImClient::instance().isLoggedIn());  // reconnecting keeps the login flag
    QCOMPARE(ImClient::instance().sendFriendMessage("x", "u9", "u2"), 1);
    f.server->answerKeepAlive = true;

    QTRY_COMPARE_WITH_TIMEOUT(f.reloginFailures, QList<int>{1101}, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(ImClient::instance().canSend(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(f.relogins, 1, kWait);
    QCOMPARE(f.server->countOfType(0), 3);
    QVERIFY(f.server->connectionCount() >= 3);  // each attempt on a fresh connection
    QCOMPARE(f.linkCloses, QList<int>{-1});
    QCOMPARE(ImClient::instance().sendFriendMessage("back", "u9", "u2"), 0);
    // The re-login sent the same login again.
    const QList<Json> logins = f.server->packetsOfType(0);
    QCOMPARE(field(logins.last(), "dataContent"), field(logins.first(), "dataContent").replace("\"firstLoginTime\":0",
             QStringLiteral("\"firstLoginTime\":%1").arg(f.server->firstLoginTime)));
}

void TstImClient::reloginRetriesAfterAFailedAttempt()
{
    // An attempt that fails (write error) must not leave the daemon busy.
    int attempts = 0;
    AutoReLoginDaemon &daemon = AutoReLoginDaemon::instance();
    daemon.attempt = [&attempts]() { ++attempts; return 3; };
    daemon.start(true);
    QTRY_VERIFY_WITH_TIMEOUT(attempts >= 3, kWait);
    daemon.stop();
    daemon.attempt = &AutoReLoginDaemon::defaultAttempt;
}

void TstImClient::reloginBacksOffWhileTheServerIsAway()
{
    // Attempts one period after the first delay, a period later again, then
    // twice as far apart each time up to the longest interval. The schedule is
    // read off the daemon at each attempt: wall-clock gaps would depend on load.
    AutoReLoginDaemon &daemon = AutoReLoginDaemon::instance();
    const int period = daemon.reloginPeriod;
    const int longest = daemon.reloginPeriodMax;
    daemon.reloginPeriod = 20;
    daemon.reloginPeriodMax = 80;
    QList<int> gaps;
    daemon.attempt = [&]() { gaps.append(daemon.nextTickIn()); return 3; };
    const auto restore = qScopeGuard([&] {
        daemon.stop();
        daemon.attempt = &AutoReLoginDaemon::defaultAttempt;
        daemon.reloginPeriod = period;
        daemon.reloginPeriodMax = longest;
    });
    daemon.start(true);
    QTRY_VERIFY_WITH_TIMEOUT(gaps.size() >= 5, 10000);
    QCOMPARE(gaps.mid(0, 5), (QList<int>{20, 40, 80, 80, 80}));
    // A new loss starts again at the shortest period.
    gaps.clear();
    daemon.start(true);
    QTRY_VERIFY_WITH_TIMEOUT(gaps.size() >= 2, 10000);
    QCOMPARE(gaps.mid(0, 2), (QList<int>{20, 40}));
}

void TstImClient::invalidFrameLengthEndsLinkAndRelogsIn()
{
    QCOMPARE(f.login(), 0);
    f.server->sendRaw(QByteArray::fromHex("0000f001") + QByteArray(8, 'x'));
    QTRY_COMPARE_WITH_TIMEOUT(f.linkCloses, QList<int>{-1}, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(ImClient::instance().canSend(), kWait);
    QCOMPARE(f.server->connectionCount(), 2);
    QCOMPARE(f.server->countOfType(0), 2);
}

void TstImClient::error301WithdrawsLoginAndRelogsInOnSameLink_data()
{
    QTest::addColumn<bool>("firstRefused");  // the first re-login is refused
    QTest::newRow("re-login accepted") << false;
    QTest::newRow("re-login refused, then accepted") << true;
}

void TstImClient::error301WithdrawsLoginAndRelogsInOnSameLink()
{
    QFETCH(bool, firstRefused);
    QCOMPARE(f.login(), 0);
    if (firstRefused)
        f.server->nextLoginReplies = {FakeImServer::LoginReply::Refuse};
    const Json body = Json::object({{"errorCode", 301}, {"errorMsg", "login gone"}});
    f.server->sendPacket(FakeImServer::makePacket(52, qv::json::dumpText(body), "0", "u9"));
    QTRY_VERIFY_WITH_TIMEOUT(!ImClient::instance().isLoggedIn(), kWait);
    QCOMPARE(f.logLines.filter(QStringLiteral("IM onErrorResponse 301 login gone")).size(), 1);
    const int heartbeats = f.server->countOfType(1);
    QTRY_COMPARE_WITH_TIMEOUT(f.server->countOfType(0), 2, kWait);
    QCOMPARE(f.server->countOfType(1), heartbeats);  // heartbeat stopped meanwhile
    if (firstRefused) {
        // The refusal reaches the application; re-login goes on until accepted.
        QTRY_COMPARE_WITH_TIMEOUT(f.reloginFailures, QList<int>{1101}, kWait);
        QVERIFY(!ImClient::instance().isLoggedIn());
        QTRY_VERIFY_WITH_TIMEOUT(ImClient::instance().isLoggedIn(), kWait);
        QCOMPARE(f.server->countOfType(0), 3);
        QCOMPARE(f.reloginFailures, QList<int>{1101});
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(ImClient::instance().isLoggedIn(), kWait);
    QCOMPARE(f.server->connectionCount(), 1);
    QVERIFY(f.linkCloses.isEmpty());
    QVERIFY(f.reloginFailures.isEmpty());
    // Another error code only reaches the log.
    const Json other = Json::object({{"errorCode", 500}});
    f.server->sendPacket(FakeImServer::makePacket(52, qv::json::dumpText(other), "0", "u9"));
    QTRY_VERIFY_WITH_TIMEOUT(f.server->countOfType(1) > heartbeats, kWait);
    QVERIFY(ImClient::instance().isLoggedIn());
}

void TstImClient::kickOutLeavesClientReleasedUntilLogout_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("heard");
    QTest::newRow("reason given") << QStringLiteral("{\"code\":2,\"reason\":\"other device\"}")
                                  << QStringList({"{code: 2, reason: other device}", "2/other device"});
    // An unreadable body still ends the login, so the application does not
    // go on believing it is online.
    QTest::newRow("unreadable body") << QStringLiteral("{\"code\":2}") << QStringList({"{code: -1, reason: }", "-1/"});
}

void TstImClient::kickOutLeavesClientReleasedUntilLogout()
{
    QFETCH(QString, body);
    QFETCH(QStringList, heard);
    QCOMPARE(f.login(), 0);
    f.server->sendPacket(FakeImServer::makePacket(54, body, "0", "u9"));
    QTRY_COMPARE_WITH_TIMEOUT(f.kickOuts, heard, kWait);
    QCOMPARE(f.linkCloses, QList<int>{-1});
    QTRY_COMPARE_WITH_TIMEOUT(f.server->openConnections(), 0, kWait);
    QVERIFY(!ImClient::instance().isLoggedIn());

    QCOMPARE(ImClient::instance().sendFriendMessage("x", "u9", "u2"), 1);
    QCOMPARE(f.login(), 203);
    QCOMPARE(f.login(), 203);
    QTest::qWait(3 * AutoReLoginDaemon::instance().reloginPeriod);
    QCOMPARE(f.server->connectionCount(), 1);  // nothing retries after a kick-out

    ImClient::instance().logout();
    QCOMPARE(f.login(), 0);
    QCOMPARE(ImClient::instance().sendFriendMessage("again", "u9", "u2"), 0);
}

// A logout for a reconnection keeps what awaits the server's acknowledgement
// for the next login; given up instead, it is reported lost, never left
// queued for whatever login comes later.
void TstImClient::reconnectLogoutKeepsUnacknowledgedUntilGivenUp()
{
    f.server->acknowledgeData = false;
    QoS4SendDaemon &qos = QoS4SendDaemon::instance();
    const int resendLimit = std::exchange(qos.resendLimit, 1000);
    const auto restore = qScopeGuard([&] { qos.resendLimit = resendLimit; });
    QCOMPARE(f.login(), 0);
    QSignalSpy lost(&ImClient::instance(), &ImClient::packetsLost);
    QCOMPARE(ImClient::instance().sendFriendMessage("x", "u9", "u2", QStringLiteral("fp-kept")), 0);
    QVERIFY(ImClient::instance().logoutForReconnect());
    QCOMPARE(qos.size(), 1);
    QVERIFY(!ImClient::instance().logoutForReconnect()); // logged out: nothing logs in by itself
    ImClient::instance().giveUpUnacknowledged();
    QCOMPARE(lost.size(), 1);
    QCOMPARE(lost.first().first().toStringList(), QStringList{QStringLiteral("fp-kept")});
    QCOMPARE(qos.size(), 0);
}

// A kick-out or a logout releases the transport and with it the resend
// queue: what it held never reached the server and is reported lost (before
// the kick-out is heard of), never dropped without a word.
void TstImClient::releaseReportsUnacknowledgedLost_data()
{
    QTest::addColumn<bool>("kickOut");
    QTest::newRow("kick-out") << true;
    QTest::newRow("logout") << false;
}

void TstImClient::releaseReportsUnacknowledgedLost()
{
    QFETCH(bool, kickOut);
    f.server->acknowledgeData = false;
    QoS4SendDaemon &qos = QoS4SendDaemon::instance();
    const int resendLimit = std::exchange(qos.resendLimit, 1000);
    const auto restore = qScopeGuard([&] { qos.resendLimit = resendLimit; });
    QCOMPARE(f.login(), 0);
    QStringList heard;
    QObject listening; // the connection ends with the test
    connect(&ImClient::instance(), &ImClient::packetsLost, &listening, [&](const QStringList &fps) {
        heard.append(QStringLiteral("lost ") + fps.join(QLatin1Char(',')));
    });
    QCOMPARE(ImClient::instance().sendFriendMessage("x", "u9", "u2", QStringLiteral("fp-a")), 0);
    QCOMPARE(ImClient::instance().sendFriendMessage("y", "u9", "u2", QStringLiteral("fp-b")), 0);
    if (kickOut) {
        const auto fixtures = ImClient::instance().onKickOutInfo;
        ImClient::instance().onKickOutInfo = [&](int code, const QString &) {
            heard.append(QStringLiteral("kick-out %1").arg(code));
        };
        const auto putBack = qScopeGuard([&] { ImClient::instance().onKickOutInfo = fixtures; });
        f.server->sendPacket(FakeImServer::makePacket(54, QStringLiteral(R"({"code":2,"reason":"other device"})"), "0", "u9"));
        QTRY_COMPARE_WITH_TIMEOUT(heard.size(), 2, kWait);
    } else {
        ImClient::instance().logout();
    }
    QStringList expected{QStringLiteral("lost fp-a,fp-b")};
    if (kickOut)
        expected.append(QStringLiteral("kick-out 2"));
    QCOMPARE(heard, expected);
    QCOMPARE(qos.size(), 0);
}

void TstImClient::sendWithLinkDownIsNotReportedDelivered()
{
    QCOMPARE(f.login(), 0);
    // The link ends while the client still counts itself connected (the
    // moment before the lost-link notice runs).
    ClientCoreSDK &sdk = ClientCoreSDK::instance();
    sdk.connectedToServer = false;
    LocalSocketProvider::instance().closeLocalSocket();
    sdk.connectedToServer = true;

    const int code = ImClient::instance().sendFriendMessage("never sent", "u9", "u2", QStringLiteral("fp-down"));
    QCOMPARE(code, 1);
    QVERIFY(!QoS4SendDaemon::instance().exist(QStringLiteral("fp-down")));
    QCOMPARE(LocalDataSender::instance().sendCommonData("raw", "u2", QStringLiteral("fp-down2"), 7), 1);
    QVERIFY(!QoS4SendDaemon::instance().exist(QStringLiteral("fp-down2")));
    QTest::qWait(100);
    QCOMPARE(f.server->countOfType(2), 0);
}

void TstImClient::linkFoundDownStopsDaemons_data()
{
    QTest::addColumn<bool>("byResend");
    QTest::newRow("found by a resend check") << true;
    QTest::newRow("found by a heartbeat") << false;
}

void TstImClient::linkFoundDownStopsDaemons()
{
    // A resend or a heartbeat that finds the link gone runs the lost-link
    // procedure, which stops the heartbeat and the resend checks: the run that
    // found it must not start its timer again, nor resend into the closed
    // link. The queue waits for the re-login.
    QFETCH(bool, byResend);
    if (byResend)
        KeepAliveDaemon::instance().keepAliveInterval = 60000;
    else
        QoS4SendDaemon::instance().resendAge = 60000;
    f.server->acknowledgeData = false;
    QCOMPARE(f.login(), 0);
    QSignalSpy lost(&ImClient::instance(), &ImClient::packetsLost);
    QCOMPARE(ImClient::instance().sendFriendMessage("one", "u9", "u2", QStringLiteral("fp-1")), 0);
    QCOMPARE(ImClient::instance().sendFriendMessage("two", "u9", "u2", QStringLiteral("fp-2")), 0);
    f.server->loginReply = FakeImServer::LoginReply::Refuse;
    // The link ends unnoticed (the moment before the lost-link notice runs).
    ClientCoreSDK &sdk = ClientCoreSDK::instance();
    sdk.connectedToServer = false;
    LocalSocketProvider::instance().closeLocalSocket();
    sdk.connectedToServer = true;

    QTRY_COMPARE_WITH_TIMEOUT(f.linkCloses, QList<int>{-1}, kWait);
    QTest::qWait(6 * QoS4SendDaemon::instance().checkPeriod);
    QVERIFY(!QoS4SendDaemon::instance().isRunning());
    QVERIFY(!KeepAliveDaemon::instance().isRunning());
    QCOMPARE(lost.size(), 0);
    QCOMPARE(QoS4SendDaemon::instance().size(), 2);
    QCOMPARE(f.server->countOfType(1), 0);
    QCOMPARE(f.server->countOfType(2), 2);
    if (!byResend)
        return;
    // Once logged in again, both are resent and then given up as usual.
    f.server->loginReply = FakeImServer::LoginReply::Accept;
    QStringList lostFps;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&]() {
            lostFps.clear();
            for (const QList<QVariant> &signal : std::as_const(lost))
                lostFps += signal.first().toStringList();
            return lostFps.size() == 2;
        }(),
        kWait);
    lostFps.sort();
    QCOMPARE(lostFps, QStringList({"fp-1", "fp-2"}));
    QStringList written;
    for (const Json &packet : f.server->packetsOfType(2))
        written.append(field(packet, "fp"));
    // The resend that found the link gone wrote nothing and does not count:
    // each packet is written three times in all, as for a link that stayed up.
    QCOMPARE(written.count("fp-1"), 3);
    QCOMPARE(written.count("fp-2"), 3);
}

void TstImClient::companionModeWrapsAndTokenUpdate()
{
    QCOMPARE(f.login(QStringLiteral("u9#pc")), 0);
    ImClient &client = ImClient::instance();
    QCOMPARE(client.sendFriendMessage("hi", "u9", "u2", QStringLiteral("fp-1"), 0), 0);
    QCOMPARE(client.sendGroupMessage("yo", "u9", "g1", "Nine", QStringList(), QStringLiteral("fp-2")), 0);
    QCOMPARE(client.sendGroupMessage("@u3", "u9", "g1", "Nine", QStringList{"u3"}, QStringLiteral("fp-3"), 0), 0);
    QTRY_COMPARE_WITH_TIMEOUT(f.server->keptCountOfType(2), 3, kWait);
    const QList<Json> data = f.server->keptPacketsOfType(2);

    QCOMPARE(field(data[0], "to"), QStringLiteral("0"));
    QCOMPARE(field(data[0], "typeu"), QStringLiteral("53"));
    QCOMPARE(field(data[0], "from"), QStringLiteral("u9#pc"));
    QCOMPARE(field(data[0], "dataContent"),
             QStringLiteral(R"({"to":"u2","ou":3,"d":"{\"f\":\"u9\",\"t\":\"u2\",\"m\":\"hi\",\"ty\":0,\"cy\":0}"})"));
    QCOMPARE(field(data[1], "typeu"), QStringLiteral("44"));
    QCOMPARE(field(data[1], "dataContent"),
             QStringLiteral(R"({"f":"u9","t":"g1","m":"yo","ty":0,"cy":2,"nickName":"Nine","parentFp":"fp-2"})"));
    QCOMPARE(field(data[2], "dataContent"),
             QStringLiteral(R"({"f":"u9","t":"g1","m":"@u3","ty":0,"cy":2,"nickName":"Nine","parentFp":"fp-3","at":["u3"]})"));

    // The token of the current login follows the refresh; other ids change nothing.
    client.updateLoginToken(QStringLiteral("u8"), QStringLiteral("other"));
    QCOMPARE(ClientCoreSDK::instance().currentLogin->loginToken, QStringLiteral("tok-1"));
    client.updateLoginToken(QStringLiteral("u9"), QStringLiteral("tok-2"));
    QCOMPARE(ClientCoreSDK::instance().currentLogin->loginToken, QStringLiteral("tok-2"));
    f.server->dropConnections();
    QTRY_COMPARE_WITH_TIMEOUT(f.server->countOfType(0), 2, kWait);
    QVERIFY(field(f.server->packetsOfType(0).last(), "dataContent").contains(QLatin1String("\"loginToken\":\"tok-2\"")));
}

void TstImClient::tokenReplacedWhileReconnectingIsKept()
{
    QCOMPARE(f.login(), 0);
    // The token is refreshed while a re-login attempt is still connecting.
    AutoReLoginDaemon::instance().attempt = []() {
        const int code = AutoReLoginDaemon::defaultAttempt();
        ImClient::instance().updateLoginToken(QStringLiteral("u9"), QStringLiteral("tok-2"));
        return code;
    };
    f.server->dropConnections();
    QTRY_COMPARE_WITH_TIMEOUT(f.server->countOfType(0), 2, kWait);
    QVERIFY(field(f.server->packetsOfType(0).last(), "dataContent").contains(QLatin1String("\"loginToken\":\"tok-2\"")));
    QTRY_VERIFY_WITH_TIMEOUT(ImClient::instance().canSend(), kWait);
    // The refreshed token stays the one later re-logins send.
    QCOMPARE(ClientCoreSDK::instance().currentLogin->loginToken, QStringLiteral("tok-2"));
}

QV_TEST_GUILESS_MAIN(TstImClient)

} // namespace tst_im_client

#include "tst_im_client.moc"
