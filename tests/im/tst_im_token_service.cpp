#include "im/session_harness.h"
#include "testutil/test_main.h"

#include <QSignalSpy>
#include <QTest>

#include <vector>

namespace tst_im_token_service {

// The IM token refresh: REST token hooks, single flight, back-off, the uid
// check, expiry of the refresh token, and the timer.
class TestImTokenService : public SessionTestCase
{
    Q_OBJECT
private:
    QStringList m_usedTokens; // token of every (1008, 5, 7) request, in arrival order

    // Signs in with an IM token valid for `daysLeft` days and a stored refresh token.
    SessionServices &signedIn(qint64 daysLeft)
    {
        h->prefs->setString(QStringLiteral("saved_login_email"), QStringLiteral("user@example.org"));
        h->seedProvider(QStringLiteral("quorvex"), h->jwt(3600), QStringLiteral("q-refresh"));
        const QString imToken = h->jwt(daysLeft * 86400, QStringLiteral("im-old"));
        h->answerImHttpLogin(h->authedInfo(QStringLiteral("u1"), imToken));
        // The roster loads right after the login go through the token hooks:
        // a refresh they ask for gives back the same token, so each test
        // starts from the login's token with no refresh on record.
        h->answerImRefresh(h->refreshOk(QStringLiteral("u1"), imToken, QStringLiteral("im-refresh-1")));
        SessionServices &s = h->mainSession();
        h->wait(s.lifecycle().bootstrap());
        h->rest->onEnvelope(1021, -1, -1, h->rest->unroutedEnvelope);
        h->rest->clearRecords();
        return s;
    }

    // A REST operation that accepts only `accepted` and refuses anything else with code 1.
    void serveOperation(const QString &accepted)
    {
        h->rest->onEnvelope(1008, 5, 7, [this, accepted](const FakeRestServer::Envelope &e) {
            m_usedTokens << qv::json::toText(e.token);
            return qv::json::toText(e.token) == accepted ? FakeRestServer::envelopeReply(true, "ok")
                                                         : FakeRestServer::envelopeReply(false, "expired", 1);
        });
    }
    int refreshRequests() const { return int(h->rest->envelopes(1021, -1, -1).size()); }

private slots:
    void init()
    {
        QVERIFY(startHarness());
        m_usedTokens.clear();
    }
    void cleanup() { h.reset(); }

    // Valid for 8 more days: nothing; for 6 days: one refresh that ten requests
    // sent at the same time all wait for, then all go out with the new token.
    void preRequestSkewAndSingleFlight()
    {
        SessionServices &eight = signedIn(8);
        const QString fresh = h->jwt(20 * 86400, QStringLiteral("im-new"));
        h->answerImRefresh(h->refreshOk(QStringLiteral("u1"), fresh), 100);
        serveOperation(eight.user()->token);
        QVERIFY(h->wait(eight.restClient().post(1008, 5, 7, Json::object())).success);
        QCOMPARE(refreshRequests(), 0);
        cleanup();
        init();

        SessionServices &s = signedIn(6);
        h->answerImRefresh(h->refreshOk(QStringLiteral("u1"), fresh), 100);
        serveOperation(fresh);
        std::vector<QCoro::Task<RestResponse>> calls;
        for (int i = 0; i < 10; ++i)
            calls.push_back(s.restClient().post(1008, 5, 7, Json::object()));
        QVERIFY(s.tokens().refreshRunning());
        for (auto &call : calls)
            QVERIFY(h->wait(std::move(call)).success);
        QCOMPARE(refreshRequests(), 1);
        QCOMPARE(m_usedTokens, QStringList(10, fresh));
        QVERIFY(!s.tokens().refreshRunning());
        QCOMPARE(s.user()->token, fresh);
        QCOMPARE(h->storedRefreshToken().token, QStringLiteral("im-refresh-2"));
        QVERIFY(!h->leaked(fresh));
        QVERIFY(!h->leaked(QStringLiteral("im-refresh-2")));
        QVERIFY(h->logLines.contains(QStringLiteral("IM token 已刷新 uid=u1 tokenLen=%1").arg(fresh.size())));
    }

    // Ten requests refused at once with the same old token cause one refresh;
    // each is repeated with the new token. A request refused with a token
    // older than the current one is repeated without a refresh.
    void refusedBurstRefreshesOnce()
    {
        SessionServices &s = signedIn(30);
        const QString old = s.user()->token;
        h->answerImRefresh(h->refreshOk(QStringLiteral("u1"), QStringLiteral("im-new")), 100);
        serveOperation(QStringLiteral("im-new"));
        std::vector<QCoro::Task<RestResponse>> calls;
        for (int i = 0; i < 10; ++i)
            calls.push_back(s.restClient().post(1008, 5, 7, Json::object()));
        for (auto &call : calls)
            QVERIFY(h->wait(std::move(call)).success);
        QCOMPARE(refreshRequests(), 1);
        QCOMPARE(m_usedTokens.count(old), 10);
        QCOMPARE(m_usedTokens.count(QStringLiteral("im-new")), 10);

        QVERIFY(h->wait(s.tokens().refresh(true, old))); // refused with a stale token
        QCOMPARE(refreshRequests(), 1);
    }

    // A "retry" at T blocks non-forced refreshes until T + 5 min; a refused
    // request (forced) still refreshes.
    void retryBackoffAndForcedRefresh()
    {
        SessionServices &s = signedIn(3); // inside the 7-day window
        h->answerImRefresh(Json{{"code", "retry"}});
        QVERIFY(!h->wait(s.tokens().refresh()));
        QCOMPARE(refreshRequests(), 1);
        QCOMPARE(s.tokens().lastFailureMs(), std::optional<qint64>(h->clockMs));
        QVERIFY(h->logLines.contains(QStringLiteral("IM token 刷新暂时失败（网络或并发），稍后再试 code=retry")));

        h->clockMs += 60'000; // T + 1 min
        QVERIFY(!h->wait(s.tokens().refresh()));
        QCOMPARE(refreshRequests(), 1);
        QSignalSpy renewed(&s.tokens(), &ImTokenService::tokenRefreshed);
        h->answerImRefresh(h->refreshOk(QStringLiteral("u1"), QStringLiteral("im-forced")));
        QVERIFY(h->wait(s.tokens().refresh(true, s.user()->token)));
        QCOMPARE(refreshRequests(), 2);
        QCOMPARE(s.user()->token, QStringLiteral("im-forced"));
        QCOMPARE(s.restClient().token, std::optional<QString>(QStringLiteral("im-forced")));
        QCOMPARE(renewed.size(), 1);
        QVERIFY(!s.tokens().lastFailureMs());

        // An unreachable server is a temporary failure too; the back-off ends after 5 minutes.
        h->answerImRefresh(Json{{"code", "retry"}});
        QVERIFY(!h->wait(s.tokens().refresh(true)));
        h->clockMs += 5 * 60'000 - 1;
        QVERIFY(!h->wait(s.tokens().refresh()));
        QCOMPARE(refreshRequests(), 3);
    }

    // Refusals and inconsistent replies remove the refresh token and keep the IM token.
    void finalOutcomes_data()
    {
        QTest::addColumn<QByteArray>("returnValue");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("refused") << QByteArray(R"({"code":"revoked"})")
                                 << QStringLiteral("IM refresh token 被服务端拒绝 code=revoked，清除本地 refresh token");
        QTest::newRow("another uid")
            << QByteArray(R"({"code":"ok","uid":"u2","token":"t2","refresh_token":"r2"})")
            << QStringLiteral("IM token 刷新结果与当前用户不一致或字段缺失，丢弃并清除 refresh token");
        QTest::newRow("no next refresh token") << QByteArray(R"({"code":"ok","uid":"u1","token":"t2"})")
                                               << QStringLiteral("IM token 刷新结果与当前用户不一致或字段缺失，丢弃并清除 refresh token");
    }
    void finalOutcomes()
    {
        QFETCH(QByteArray, returnValue);
        QFETCH(QString, logLine);
        SessionServices &s = signedIn(3);
        const QString old = s.user()->token;
        h->answerImRefresh(*qv::json::parse(returnValue));
        QVERIFY(!h->wait(s.tokens().refresh(true)));
        QCOMPARE(s.user()->token, old);
        QCOMPARE(s.restClient().token, std::optional<QString>(old));
        QVERIFY(h->logLines.contains(logLine));
        QVERIFY(h->storedRefreshToken().token.isEmpty());
        QVERIFY(!h->prefs->contains(ImRefreshTokenStore::kUidKey));
        QVERIFY(!s.tokens().lastFailureMs());
    }

    // A stored expiry in the past removes the refresh token without a request.
    void expiredRefreshTokenDropped()
    {
        SessionServices &s = signedIn(3);
        h->seedRefreshToken(QStringLiteral("im-refresh-1"), QStringLiteral("u1"), h->clockMs);
        QVERIFY(!h->wait(s.tokens().refresh(true)));
        QCOMPARE(refreshRequests(), 0);
        QVERIFY(h->storedRefreshToken().token.isEmpty());
    }

    // An IM login without a refresh token removes the stored one.
    void authedInfoWithoutRefreshTokenClears()
    {
        h->seedRefreshToken(QStringLiteral("im-refresh-0"), QStringLiteral("u1"));
        h->answerImHttpLogin(h->authedInfo(QStringLiteral("u1"), QStringLiteral("im"), std::nullopt));
        SessionServices &s = h->mainSession();
        QVERIFY(h->wait(s.lifecycle().loginHttpThenTcp(QStringLiteral("jwt"), QStringLiteral("a@b.c"))));
        QVERIFY(h->storedRefreshToken().token.isEmpty());
        QVERIFY(!h->prefs->contains(ImRefreshTokenStore::kUidKey));
    }

    // A token whose expiry cannot be read is not refreshed before requests,
    // only by the timer and after a refusal.
    void unreadableExpiryRefreshedByTimerOnly()
    {
        h->answerImHttpLogin(h->authedInfo(QStringLiteral("u1"), QStringLiteral("opaque-token")));
        SessionServices &s = h->mainSession();
        s.tokens().refreshIntervalMs = 50;
        QVERIFY(h->wait(s.lifecycle().loginHttpThenTcp(QStringLiteral("jwt"), QStringLiteral("a@b.c"))));
        serveOperation(QStringLiteral("opaque-token"));
        for (int i = 0; i < 3; ++i)
            QVERIFY(h->wait(s.restClient().post(1008, 5, 7, Json::object())).success);
        QCOMPARE(refreshRequests(), 0);

        h->answerImRefresh(h->refreshOk(QStringLiteral("u1"), QStringLiteral("opaque-2")));
        QTRY_VERIFY(refreshRequests() >= 1);
        QTRY_COMPARE(s.user()->token, QStringLiteral("opaque-2"));
        QVERIFY(s.tokens().timer().isActive());
    }

    // A refresh that stalls ends at its time limit: the calls waiting on it go
    // on with the token they have, and the next forced refresh asks again.
    void stalledRefreshEndsAtItsTimeLimit()
    {
        SessionServices &s = signedIn(3); // inside the 7-day window
        s.tokens().refreshTimeoutMs = 200;
        h->answerImRefresh(h->refreshOk(QStringLiteral("u1"), QStringLiteral("im-late")), 60'000);
        serveOperation(s.user()->token);
        bool done = false;
        auto call = [&]() -> QCoro::Task<void> {
            const RestResponse r = co_await s.restClient().post(1008, 5, 7, Json::object());
            done = r.success;
        };
        auto running = call();
        QTRY_VERIFY_WITH_TIMEOUT(done, 10'000);
        QCOMPARE(refreshRequests(), 1);
        QVERIFY(!s.tokens().refreshRunning());
        QVERIFY(h->logLines.contains(QStringLiteral("IM token 刷新暂时失败（网络或并发），稍后再试 code=")));

        h->answerImRefresh(h->refreshOk(QStringLiteral("u1"), QStringLiteral("im-next")));
        s.tokens().refreshTimeoutMs = 20'000; // an answered refresh is not cut short by a loaded machine
        QVERIFY(h->wait(s.tokens().refresh(true)));
        QCOMPARE(refreshRequests(), 2);
        QCOMPARE(s.user()->token, QStringLiteral("im-next"));
    }
};

QV_TEST_GUILESS_MAIN(TestImTokenService)

} // namespace tst_im_token_service

#include "tst_im_token_service.moc"
