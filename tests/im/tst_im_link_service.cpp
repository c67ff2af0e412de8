#include "im/session_harness.h"

#include "app/core/l10n/app_strings.h"
#include "app/im/session/im_link_service.h"
#include "testutil/test_main.h"

#include <QSignalSpy>
#include <QTest>

namespace tst_im_link_service {

class TestImLinkService : public SessionTestCase
{
    Q_OBJECT
private slots:
    // Before the first data table, whose texts come from the string tables.
    void initTestCase() { AppStrings::setLanguage(QStringLiteral("en")); }
    void init() { QVERIFY(startHarness()); }
    void cleanup() { h.reset(); }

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
};

QV_TEST_MAIN(TestImLinkService)

} // namespace tst_im_link_service

#include "tst_im_link_service.moc"
