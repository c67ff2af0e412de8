#include "im/session_harness.h"

#include "app/core/l10n/app_strings.h"
#include "app/im/session/im_link_service.h"
#include "testutil/test_main.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

namespace tst_im_link_service {

namespace {

// How a manual reconnection ends.
enum class ReconnectEnd { Succeeds, HttpFails, TcpRefused, TcpUnanswered };

// What a busy machine may add to a wait the transport's timers set.
constexpr int kBusyMachineMs = 5000;

} // namespace

class TestImLinkService : public SessionTestCase
{
    Q_OBJECT
private slots:
    // Before the first data table, whose texts come from the string tables.
    void initTestCase() { AppStrings::setLanguage(QStringLiteral("en")); }
    void init() { QVERIFY(startHarness()); }
    void cleanup() { h.reset(); }

private:
    // The IM server got the data packet `fp` on a connection it accepted
    // as its `connection`-th or later.
    bool arrivedSince(const QString &fp, int connection) const
    {
        for (const FakeImServer::Received &r : h->im->received()) {
            if (r.connection >= connection && r.type() == 2 && qv::json::text(*r.packet, {"fp"}) == fp)
                return true;
        }
        return false;
    }

private slots:

    // --- the IM login -------------------------------------------------------------------
    void imHttpLoginErrors_data()
    {
        QTest::addColumn<QByteArray>("replyBody");
        QTest::addColumn<QString>("error");
        QTest::newRow("refused with a text") << QByteArray(R"({"success":false,"returnValue":"账号不存在"})")
                                             << QStringLiteral("账号不存在");
        QTest::newRow("refused without a value") << QByteArray(R"({"success":false})")
                                                 << AppStrings::s(QStringLiteral("session.imHttpLoginFailed"));
        QTest::newRow("empty success") << QByteArray(R"({"success":true})") << AppStrings::s(QStringLiteral("session.imHttpEmpty"));
        // Return values that are JSON text (moc cannot read raw strings with backslashes).
        const auto text = [](const Json &rv) {
            return QByteArray::fromStdString(qv::json::dump(Json{{"success", true}, {"returnValue", qv::json::dump(rv)}}));
        };
        QTest::newRow("pc login unavailable")
            << text(Json{{"authed_code", -21}})
            << QStringLiteral("Computer login is temporarily unavailable. Try again later");
        QTest::newRow("other authed code") << text(Json{{"authed_code", 7}}) << AppStrings::f(QStringLiteral("session.imAuthFailed"), {{QStringLiteral("code"), QStringLiteral("7")}});
        QTest::newRow("empty uid") << text(Json{{"authed_info", {{"user_uid", ""}, {"token", "t"}}}})
                                   << AppStrings::s(QStringLiteral("session.imNoUserId"));
        QTest::newRow("authed info as text") << text(Json{{"authed_info", R"({"user_uid":""})"}})
                                             << AppStrings::s(QStringLiteral("session.imNoUserId"));
    }
    void imHttpLoginErrors()
    {
        QFETCH(QByteArray, replyBody);
        QFETCH(QString, error);
        h->rest->onEnvelope(1017, -1, -1, FakeRestServer::Reply{200, replyBody});
        SessionServices &s = h->mainSession();
        QVERIFY(!h->wait(s.lifecycle().loginHttpThenTcp(QStringLiteral("jwt"), QStringLiteral("a@b.c"))));
        QCOMPARE(s.signIn().lastError(), std::optional<QString>(error));
        QVERIFY(!s.imOnline());
        QCOMPARE(h->im->countOfType(0), 0);
    }

    void tcpLoginRefused()
    {
        h->im->loginReply = FakeImServer::LoginReply::Refuse;
        h->im->refuseCode = 1101;
        h->answerImHttpLogin(h->authedInfo(QStringLiteral("u1"), QStringLiteral("im-token")));
        SessionServices &s = h->mainSession();
        QVERIFY(!h->wait(s.lifecycle().loginHttpThenTcp(QStringLiteral("jwt"), QStringLiteral("a@b.c"))));
        QCOMPARE(s.signIn().lastError(), std::optional<QString>(AppStrings::f(QStringLiteral("session.imTcpLoginFailed"), {{QStringLiteral("code"), QStringLiteral("1101")}})));
        QVERIFY(!s.imOnline());
        QVERIFY(!s.tokens().timer().isActive());
    }

    // A restore whose TCP login is refused with 1101 signs out locally.
    void restoreRefused1101SignsOut()
    {
        h->seedSavedUser(h->savedUser(QStringLiteral("u1"), QStringLiteral("im-old")));
        h->seedRefreshToken(QStringLiteral("im-refresh-1"), QStringLiteral("u1"));
        h->answerImRefresh(h->refreshOk(QStringLiteral("u1"), QStringLiteral("im-new")));
        h->im->loginReply = FakeImServer::LoginReply::Refuse;
        SessionServices &s = h->mainSession();
        h->wait(s.lifecycle().bootstrap());
        QVERIFY(!s.user());
        QCOMPARE(s.signIn().lastError(), std::optional<QString>(QStringLiteral("Your login has expired. Please log in again")));
        QVERIFY(!h->prefs->contains(SavedUserStore::kPreferenceKey));
    }

    // --- what the IM client reports ------------------------------------------------------

    // A kick-out takes the link offline with its reason; the wiring ends
    // with the session's services.
    void kickOutTakesLinkOffline()
    {
        QVERIFY(h->signIn(QStringLiteral("im-token")));
        SessionServices &s = h->mainSession();
        QSignalSpy state(&s.link(), &ImLinkService::stateChanged);
        QSignalSpy link(&s.link(), &ImLinkService::linkChanged);
        QVERIFY(ImClient::instance().onKickOut);
        ImClient::instance().onKickOut(QStringLiteral("another device"));
        QVERIFY(!s.imOnline());
        QCOMPARE(s.signIn().lastError(), std::optional<QString>(AppStrings::f(QStringLiteral("session.kickedOut"), {{QStringLiteral("reason"), QStringLiteral("another device")}})));
        QCOMPARE(state.size(), 1);
        QCOMPARE(link.size(), 1);
        h->session.reset();
        h->session.reset();
        QVERIFY(!ImClient::instance().onKickOut && !ImClient::instance().onLinkClose);
    }

    // A lost link goes offline; the transport's own re-login brings it back
    // (calls and the rail read this flag).
    void transportReloginBringsLinkBack()
    {
        QVERIFY(h->signIn(QStringLiteral("im-token")));
        SessionServices &s = h->mainSession();
        QSignalSpy link(&s.link(), &ImLinkService::linkChanged);
        ImClient::instance().onLinkClose(-1);
        QVERIFY(!s.imOnline());
        QVERIFY(ImClient::instance().onRelogin);
        ImClient::instance().onRelogin();
        QVERIFY(s.imOnline());
        QCOMPARE(link.size(), 2);
        h->session.reset();
        h->session.reset();
        QVERIFY(!ImClient::instance().onRelogin);
    }

    // What was sent while the link was down waits in the server's offline
    // queue: the transport's own re-login reads it, as every IM login does,
    // and the message is in its chat without anyone asking for it.
    void transportReloginReadsOfflineMessages()
    {
        QVERIFY(h->signIn(QStringLiteral("im-token")));
        SessionServices &s = h->mainSession();
        const int offlineReads = int(h->rest->envelopes(1008, 4, 8).size());
        Json queued = Json::array();
        queued.push_back(Json{{"chat_type", "0"}, {"msg_type", "0"}, {"msg_content", "sent while you were away"},
                              {"msg_content2", "away-1"}, {"user_uid", "u2"}, {"friend_user_uid", "u1"},
                              {"history_time2", "1700000000000"}});
        h->rest->onEnvelope(1008, 4, 8, FakeRestServer::envelopeReply(true, qv::json::dump(queued)));
        h->im->dropConnections();
        QTRY_VERIFY(h->conversation(AlarmType::Single, QStringLiteral("u2")));
        QVERIFY(s.imOnline());
        QVERIFY(h->stored(QStringLiteral("away-1")));
        QCOMPARE(int(h->rest->envelopes(1008, 4, 8).size()), offlineReads + 1);
        QCOMPARE(h->conversation(AlarmType::Single, QStringLiteral("u2"))->unread, 1);
    }

    // --- reconnection -------------------------------------------------------------------

    void reconnectGuardedAgainstOverlap()
    {
        QVERIFY(h->signIn(QStringLiteral("im-token")));
        SessionServices &s = h->mainSession();
        auto first = s.lifecycle().reconnect();
        QVERIFY(s.link().reconnecting());
        QVERIFY(!h->wait(s.lifecycle().reconnect())); // at once, while the first runs
        QVERIFY(h->wait(std::move(first)));
        QVERIFY(!s.link().reconnecting());
        QVERIFY(s.imOnline());
        QCOMPARE(h->rest->envelopes(1017, -1, -1).size(), 2);
    }

    void reconnectWithoutLocalLogin()
    {
        SessionServices &s = h->mainSession();
        h->wait(s.lifecycle().bootstrap());
        QVERIFY(!h->wait(s.lifecycle().reconnect()));
        QCOMPARE(s.signIn().lastError(), std::optional<QString>(AppStrings::s(QStringLiteral("session.noLocalLogin"))));
        QVERIFY(!s.link().reconnecting());
    }

    void reconnectFailureText()
    {
        QVERIFY(h->signIn(QStringLiteral("im-token")));
        SessionServices &s = h->mainSession();
        h->rest->onEnvelope(1017, -1, -1, FakeRestServer::Reply{500, "down"});
        QVERIFY(!h->wait(s.lifecycle().reconnect()));
        QCOMPARE(s.signIn().lastError(), std::optional<QString>(QStringLiteral("HTTP 500: down")));
        QVERIFY(!s.link().reconnecting());
        QVERIFY(h->logLines.contains(QStringLiteral("reconnect IM failed: HTTP 500: down")));
    }

    // The link is lost while the server has not acknowledged a message, and
    // the user reconnects by hand. A reconnection that fails after its
    // logout leaves the client logging in again by itself, as before the
    // click: once the server is back it is online within the re-login
    // schedule, with no second click, and the failure's text goes. Whatever
    // the end, the message is sent again on the new link: it is not left
    // shown as sent without the server having it.
    void manualReconnectAfterLostLink_data()
    {
        QTest::addColumn<int>("end");
        QTest::newRow("reconnect succeeds") << int(ReconnectEnd::Succeeds);
        QTest::newRow("HTTP login fails") << int(ReconnectEnd::HttpFails);
        QTest::newRow("TCP login refused") << int(ReconnectEnd::TcpRefused);
        QTest::newRow("TCP login unanswered") << int(ReconnectEnd::TcpUnanswered);
    }
    void manualReconnectAfterLostLink()
    {
        QFETCH(int, end);
        // Resends alone never give the message up here.
        QoS4SendDaemon &qos = QoS4SendDaemon::instance();
        const int resendLimit = std::exchange(qos.resendLimit, 1000);
        const auto restore = qScopeGuard([&] { qos.resendLimit = resendLimit; });
        QVERIFY(h->signIn(QStringLiteral("im-token")));
        SessionServices &s = h->mainSession();
        s.conversations().setActiveConversation(QStringLiteral("u2"), ChatType::Single);
        h->im->acknowledgeData = false;
        const auto m = h->wait(s.messages().sendText(QStringLiteral("sent as the link went")));
        QVERIFY(m);
        QTRY_VERIFY(arrivedSince(m->fingerprint, 0));
        h->im->stopListening();
        QTRY_VERIFY(!s.imOnline());
        h->im->acknowledgeData = true;
        const int newLinks = h->im->connectionCount();

        switch (ReconnectEnd(end)) {
        case ReconnectEnd::Succeeds:
            QVERIFY(h->im->listenAgain());
            break;
        case ReconnectEnd::HttpFails:
            h->rest->onEnvelope(1017, -1, -1, FakeRestServer::Reply{500, "down"});
            break;
        case ReconnectEnd::TcpRefused:
            h->im->loginReply = FakeImServer::LoginReply::Refuse;
            QVERIFY(h->im->listenAgain());
            break;
        case ReconnectEnd::TcpUnanswered:
            // No server to answer: only the login's own wait ends it.
            ImClient::instance().loginTimeoutMs = 500;
            break;
        }
        const bool ok = h->wait(s.lifecycle().reconnect());
        QCOMPARE(ok, end == int(ReconnectEnd::Succeeds));
        QVERIFY(!s.link().reconnecting());
        if (!ok) {
            QVERIFY(!s.imOnline());
            QVERIFY(s.signIn().lastError());
            // The server is back; nobody clicks again.
            h->im->loginReply = FakeImServer::LoginReply::Accept;
            QVERIFY(h->im->listenAgain());
            const AutoReLoginDaemon &relogin = AutoReLoginDaemon::instance();
            QTRY_VERIFY_WITH_TIMEOUT(s.imOnline(), relogin.reloginPeriod + relogin.reloginPeriodMax + kBusyMachineMs);
            QVERIFY(!s.signIn().lastError());
        }
        QVERIFY(s.imOnline());
        QTRY_VERIFY(arrivedSince(m->fingerprint, newLinks));
        QTRY_COMPARE(qos.size(), 0); // acknowledged there
        QVERIFY(!s.messages().uploadFailedOf(m->fingerprint));
        QVERIFY(h->wait(h->database->unacknowledgedSends())->isEmpty());
    }

    // A session that was not logging in again by itself (kicked out) stays
    // as it was when a manual reconnection fails.
    void failedReconnectAfterKickOutStaysOffline()
    {
        QVERIFY(h->signIn(QStringLiteral("im-token")));
        SessionServices &s = h->mainSession();
        h->im->sendPacket(FakeImServer::makePacket(54, QStringLiteral("{\"code\":2,\"reason\":\"other device\"}"),
                                                   QStringLiteral("0"), QStringLiteral("u1")));
        QTRY_VERIFY(!s.imOnline());
        h->rest->onEnvelope(1017, -1, -1, FakeRestServer::Reply{500, "down"});
        QVERIFY(!h->wait(s.lifecycle().reconnect()));
        const int links = h->im->connectionCount();
        // Nothing logs in by itself: no re-login runs, so no link is tried.
        QVERIFY(!AutoReLoginDaemon::instance().isAutoReLoginRunning());
        QVERIFY(!ImClient::instance().isLoggedIn());
        QCOMPARE(h->im->connectionCount(), links);
        QVERIFY(!s.imOnline());
    }
};

QV_TEST_MAIN(TestImLinkService)

} // namespace tst_im_link_service

#include "tst_im_link_service.moc"
