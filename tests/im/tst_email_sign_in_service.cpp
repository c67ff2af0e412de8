/*
 * Tests sign-in by e-mail code, which takes two steps: a provider, quorvex or halvento, checks the
 * code and issues tokens, and the IM login then sends the provider's access token as its password.
 * The answers come from the harness's fake REST server and fake account services, and a test can
 * replace one by setting a route or envelope reply. Results are read from s.signIn() for state and
 * errors, from h->gate for the tokens kept, and from request counts, which show whether a step was
 * taken, skipped or repeated. Later tests cover code requests, token refresh and the partner
 * profile.
 */
#include "im/session_harness.h"

#include "app/core/l10n/app_strings.h"
#include "testutil/test_main.h"

#include <QTest>

namespace tst_email_sign_in_service {

// E-mail sign-in with both providers against the fake account services, the
// pending partner login, referral binding, code requests and the provider
// tokens' validity.
class TestEmailSignInService : public SessionTestCase
{
    Q_OBJECT
private:
    // The provider names are the values passed to loginWithEmailCode() and returned by the gate's
    // currentProvider(). The fake services accept kCode; partnerLoginRefused() uses 999999 to be
    // turned away.
    const QString kQuorvex = QStringLiteral("quorvex");
    const QString kHalvento = QStringLiteral("halvento");
    const QString kCode = QStringLiteral("123456");

    // The counts cover the whole test and are not reset by a logout, so the numbers expected in a
    // test add up from one sign-in to the next.
    int partnerLogins() const { return h->accountRequests(QStringLiteral("/api/auth/v1/login/email")); }
    int partnerBinds() const { return h->accountRequests(QStringLiteral("/api/user/v1/referral/bind")); }
    int imHttpLogins() const { return int(h->rest->envelopes(1017, -1, -1).size()); }
    // The password sent with the latest IM login, which should be the provider's access token. At
    // least one IM login must have been made before, since last() needs a non-empty list.
    QString lastLoginPsw() const
    {
        return qv::json::text(*h->rest->envelopes(1017, -1, -1).last().newDataJson(), {"loginPsw"});
    }

private slots:
    // Starts the harness without signing in, so that a test can first seed prefs, provider tokens
    // or routes and then call mainSession(). The IM login is set to succeed; a test that needs it
    // to fail overrides this answer.
    void init()
    {
        QVERIFY(startHarness());
        h->answerImHttpLogin(h->authedInfo(QStringLiteral("u1"), QStringLiteral("im-token")));
    }
    void cleanup() { h.reset(); }

    // The product provider signs in and hands its token to the IM login.
    void productLogin()
    {
        SessionServices &s = h->mainSession();
        // Sign-in listeners see the sign-in start and end.
        QObject listener;
        QList<bool> signingSeen;
        connect(&s.signIn(), &SignInState::signInChanged, &listener,
                [&] { signingSeen.append(s.signIn().signingIn()); });
        QVERIFY(h->wait(s.lifecycle().loginWithEmailCode(kCode, QStringLiteral("a@b.c"), QStringLiteral("INV"), kQuorvex)));
        QVERIFY(!s.signIn().signingIn());
        // The signal may come more often than twice, so the checks ask for a first value of true
        // and a last value of false and leave the ones between open.
        QVERIFY(signingSeen.size() >= 2);
        QVERIFY(signingSeen.first());
        QVERIFY(!signingSeen.last());
        QVERIFY(s.imOnline());
        QVERIFY(!s.signIn().lastError());
        QCOMPARE(h->gate->currentProvider(), std::optional<QString>(kQuorvex));
        QVERIFY(h->accounts->quorvexAccess.contains(*h->gate->quorvexJwtOrNil()));
        QVERIFY(h->accounts->quorvexRefresh.contains(*h->gate->quorvexRefreshTokenOrNil()));
        QCOMPARE(lastLoginPsw(), *h->gate->quorvexJwtOrNil());
        // The first request of all is the provider's login, which carries the invite code itself.
        // The product provider thus needs no separate bind request, unlike the partner in
        // referralBinding().
        QCOMPARE(h->rest->requests().first().json()->value("invite_code", ""), "INV");
        QCOMPARE(s.signIn().savedLoginEmail(), std::optional<QString>(QStringLiteral("a@b.c")));
        QCOMPARE(h->prefs->getString(QStringLiteral("saved_login_email")), QStringLiteral("a@b.c"));
        QVERIFY(!h->leaked(*h->gate->quorvexJwtOrNil()));
        QVERIFY(!h->leaked(*h->gate->quorvexRefreshTokenOrNil()));
    }

    void productLoginReplies_data()
    {
        QTest::addColumn<Json>("reply");
        QTest::addColumn<QString>("error"); // empty: success
        QTest::newRow("no refresh token") << Json{{"code", 200}, {"data", {{"token", "q1"}}}} << QString();
        // The code has to be the number 200. The text "200" counts as a refusal even though a
        // token comes with it, and the server's msg becomes the error.
        QTest::newRow("code as text") << Json{{"code", "200"}, {"msg", "bad code"}, {"data", {{"token", "q1"}}}}
                                      << QStringLiteral("bad code");
        QTest::newRow("refused without msg") << Json{{"code", 400}} << AppStrings::s(QStringLiteral("session.loginFailed"));
        // Here data is a text and not an object, which is reported differently from an object that
        // lacks the token.
        QTest::newRow("no data") << Json{{"code", 200}, {"data", "x"}} << AppStrings::s(QStringLiteral("session.loginNoData"));
        QTest::newRow("no token") << Json{{"code", 200}, {"data", {{"refresh_token", "r"}}}}
                                  << AppStrings::s(QStringLiteral("session.loginNoToken"));
    }
    void productLoginReplies()
    {
        QFETCH(Json, reply);
        QFETCH(QString, error);
        // Replaces the fake provider's answer to the product login with the row's reply; the IM
        // login still succeeds if it is reached.
        h->rest->route("POST", QStringLiteral("/api/user/register/login"), FakeRestServer::json(reply));
        SessionServices &s = h->mainSession();
        const bool ok = h->wait(s.lifecycle().loginWithEmailCode(kCode, QStringLiteral("a@b.c"), std::nullopt, kQuorvex));
        QCOMPARE(ok, error.isEmpty());
        QVERIFY(!s.signIn().signingIn());
        if (ok) {
            QCOMPARE(h->gate->quorvexJwtOrNil(), std::optional<QString>(QStringLiteral("q1")));
            QVERIFY(!h->gate->quorvexRefreshTokenOrNil()); // stored empty
        } else {
            QCOMPARE(s.signIn().lastError(), std::optional<QString>(error));
            // A refusal by the provider must end the sign-in before the IM login, and the e-mail
            // is not remembered, since it is saved for sign-ins that worked.
            QCOMPARE(imHttpLogins(), 0);
            QVERIFY(!h->prefs->contains(QStringLiteral("saved_login_email")));
        }
    }

    // A partner login whose IM login failed is reused for the same e-mail (its
    // code is spent); another e-mail signs in afresh.
    void partnerPendingLoginReused()
    {
        h->rest->onEnvelope(1017, -1, -1, FakeRestServer::envelopeReply(false, "IM down"));
        SessionServices &s = h->mainSession();
        QVERIFY(!h->wait(s.lifecycle().loginWithEmailCode(kCode, QStringLiteral("a@b.c"), std::nullopt, kHalvento)));
        QCOMPARE(s.signIn().lastError(), std::optional<QString>(QStringLiteral("IM down")));
        QCOMPARE(partnerLogins(), 1);
        // The partner accepted the code although the IM login failed, so provider and token are
        // already kept. They are what the next attempt builds on.
        QCOMPARE(h->gate->currentProvider(), std::optional<QString>(kHalvento));
        const QString access = *h->gate->halventoAccessTokenOrNil();
        QCOMPARE(lastLoginPsw(), access);
        QCOMPARE(qv::json::text(*h->rest->envelopes(1017, -1, -1).last().newDataJson(), {"loginType"}),
                 QStringLiteral("3"));

        h->answerImHttpLogin(h->authedInfo(QStringLiteral("u1"), QStringLiteral("im-token")));
        // A different code is given on purpose. With the partner login count staying at 1 and the
        // IM login sending the same access token as before, the code was not sent to the partner
        // again.
        QVERIFY(h->wait(s.lifecycle().loginWithEmailCode(QStringLiteral("000000"), QStringLiteral("a@b.c"), std::nullopt,
                                              kHalvento)));
        QCOMPARE(partnerLogins(), 1);
        QCOMPARE(imHttpLogins(), 2);
        QCOMPARE(lastLoginPsw(), access);
        QVERIFY(s.imOnline());

        // Once the IM login succeeded the pending login is gone.
        h->wait(s.lifecycle().logout(false));
        // The same e-mail as before, but the successful IM login has used up the pending login, so
        // the partner is asked again and the count goes from 1 to 2. The next address makes it 3.
        QVERIFY(h->wait(s.lifecycle().loginWithEmailCode(kCode, QStringLiteral("a@b.c"), std::nullopt, kHalvento)));
        QCOMPARE(partnerLogins(), 2);
        h->wait(s.lifecycle().logout(false));
        QVERIFY(h->wait(s.lifecycle().loginWithEmailCode(kCode, QStringLiteral("x@y.z"), std::nullopt, kHalvento)));
        QCOMPARE(partnerLogins(), 3);
    }

    void partnerLoginRefused()
    {
        SessionServices &s = h->mainSession();
        QVERIFY(!h->wait(s.lifecycle().loginWithEmailCode(QStringLiteral("999999"), QStringLiteral("a@b.c"), std::nullopt,
                                               kHalvento)));
        // The text is the fake partner's own message, passed on unchanged. No provider is set
        // afterwards, so a refused code leaves no half-made session.
        QCOMPARE(s.signIn().lastError(), std::optional<QString>(QStringLiteral("验证码错误")));
        QVERIFY(!s.signIn().signingIn());
        QCOMPARE(imHttpLogins(), 0);
        QVERIFY(!h->gate->currentProvider());
    }

    // Referral outcomes: blank codes are not bound, "already bound" goes on, a
    // refusal stops the sign-in and keeps the pending login.
    void referralBinding()
    {
        SessionServices &s = h->mainSession();
        // A code of spaces counts as no code: no bind request is sent and the sign-in goes through
        // to the IM login.
        QVERIFY(h->wait(s.lifecycle().loginWithEmailCode(kCode, QStringLiteral("a@b.c"), QStringLiteral("   "), kHalvento)));
        QCOMPARE(partnerBinds(), 0);
        h->wait(s.lifecycle().logout(false));

        QVERIFY(!h->wait(s.lifecycle().loginWithEmailCode(kCode, QStringLiteral("b@b.c"), QStringLiteral("NOPE"), kHalvento)));
        QCOMPARE(s.signIn().lastError(), std::optional<QString>(QStringLiteral("Referral code not found")));
        QVERIFY(!s.signIn().signingIn());
        QCOMPARE(partnerBinds(), 1);
        QCOMPARE(imHttpLogins(), 1);
        // The same e-mail again, with a good code: no new partner login.
        QVERIFY(h->wait(s.lifecycle().loginWithEmailCode(kCode, QStringLiteral("b@b.c"), QStringLiteral(" FRIEND1 "), kHalvento)));
        QCOMPARE(partnerLogins(), 2);
        QCOMPARE(partnerBinds(), 2);
        h->wait(s.lifecycle().logout(false));

        // Bound already: the sign-in goes on.
        QVERIFY(h->wait(s.lifecycle().loginWithEmailCode(kCode, QStringLiteral("c@b.c"), QStringLiteral("FRIEND1"), kHalvento)));
        QCOMPARE(partnerBinds(), 3);
        QVERIFY(s.imOnline());
    }

    void describeReferralBind_data()
    {
        QTest::addColumn<int>("failure"); // -1: none
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        QTest::newRow("not found") << int(HalventoReferralBindFailure::notFound) << QString() << "Referral code not found";
        QTest::newRow("invalid") << int(HalventoReferralBindFailure::invalid) << QString()
                                 << "This referral code cannot be used";
        QTest::newRow("already") << int(HalventoReferralBindFailure::alreadyBound) << QString()
                                 << "This account already has a referrer";
        QTest::newRow("network") << int(HalventoReferralBindFailure::network) << QString()
                                 << "Network error. Please try again.";
        // The server's message is used where the failure says nothing more exact, and is trimmed
        // first.
        QTest::newRow("unknown with message") << int(HalventoReferralBindFailure::unknown) << " server says "
                                              << "server says";
        // With neither a failure nor a message that holds more than spaces, a general text is
        // given, so that the user does not see an empty error.
        QTest::newRow("none without message") << -1 << "  " << "Could not bind the referrer";
    }
    void describeReferralBind()
    {
        QFETCH(int, failure);
        QFETCH(QString, message);
        QFETCH(QString, text);
        HalventoBindReferralResult r;
        if (failure >= 0)
            r.failure = HalventoReferralBindFailure(failure);
        r.message = message;
        QCOMPARE(EmailSignInService::describeReferralBind(r), text);
    }

    void sendEmailCodeCooldown()
    {
        SessionServices &s = h->mainSession();
        const QString partnerPath = QStringLiteral("/api/auth/v1/email/send-code");
        // The refusal carries a cooldown of 99 so that the check below can tell the server's value
        // from the service's own 60.
        h->rest->route("POST", partnerPath, FakeRestServer::json(Json{{"success", false}, {"cooldown", 99}}));
        // The code button hears of the request's start and end.
        QList<bool> sendingSeen;
        connect(&s.emailSignIn(), &EmailSignInService::codeStateChanged, this,
                [&] { sendingSeen << s.emailSignIn().sendingCode(); });
        QVERIFY(!h->wait(s.emailSignIn().sendEmailCode(QStringLiteral("a@b.c"), kHalvento)));
        QCOMPARE(sendingSeen, (QList<bool>{true, false}));
        QCOMPARE(s.emailSignIn().codeCooldownSeconds(), 60); // only a success takes the server's value
        QCOMPARE(s.signIn().lastError(), std::optional<QString>(AppStrings::s(QStringLiteral("session.sendCodeFailed"))));
        h->rest->route("POST", partnerPath, FakeRestServer::json(Json{{"success", true}, {"cooldown", 45}}));
        // Sent while the cooldown still stands at 60, and it goes out all the same: the service
        // keeps the number but does not hold back a request because of it.
        QVERIFY(h->wait(s.emailSignIn().sendEmailCode(QStringLiteral("a@b.c"), kHalvento)));
        QCOMPARE(s.emailSignIn().codeCooldownSeconds(), 45);
        QVERIFY(!s.signIn().lastError());

        h->rest->route("GET", QStringLiteral("/api/email/code"),
                       FakeRestServer::json(Json{{"code", 500}, {"msg", "too many"}}));
        // The address has a plus sign, which must be escaped in the query of a GET request; left
        // bare, it is commonly read as a space, and the last check would see another address.
        QVERIFY(!h->wait(s.emailSignIn().sendEmailCode(QStringLiteral("a+b@b.c"), kQuorvex)));
        QCOMPARE(s.emailSignIn().codeCooldownSeconds(), 60); // set before the request
        QCOMPARE(s.signIn().lastError(), std::optional<QString>(QStringLiteral("too many")));
        QVERIFY(!s.emailSignIn().sendingCode());
        QCOMPARE(h->rest->requests().last().param(QStringLiteral("email")), QStringLiteral("a+b@b.c"));
    }

    // Refresh skews: the product JWT 60 s, the partner token 10 minutes.
    void providerTokenSkew_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<int>("secondsLeft");
        QTest::addColumn<bool>("refreshed");
        // The rows lie on both sides of each limit. For the product 30 s is under 60 and
        // refreshes, 120 s does not; for the partner 540 s is under 600 and refreshes, 660 s does
        // not. The partner's 9 minutes would be plenty under the product's limit, so the two must
        // not be mixed up.
        QTest::newRow("product 30 s") << QStringLiteral("quorvex") << 30 << true;
        QTest::newRow("product 2 min") << QStringLiteral("quorvex") << 120 << false;
        QTest::newRow("partner 9 min") << QStringLiteral("halvento") << 540 << true;
        QTest::newRow("partner 11 min") << QStringLiteral("halvento") << 660 << false;
    }
    void providerTokenSkew()
    {
        QFETCH(QString, provider);
        QFETCH(int, secondsLeft);
        QFETCH(bool, refreshed);
        const bool partner = provider == kHalvento;
        const QString refresh = QStringLiteral("seeded-refresh");
        (partner ? h->accounts->halventoRefresh : h->accounts->quorvexRefresh).insert(refresh);
        const QString access = h->jwt(secondsLeft);
        h->seedProvider(provider, access, refresh);
        SessionServices &s = h->mainSession();
        // The result is true in all rows: a token with enough time left is valid without a
        // request, and one near its end is valid after the refresh.
        QVERIFY(h->wait(s.emailSignIn().ensureJwtValid()));
        const QString path = partner ? QStringLiteral("/api/auth/v1/refresh") : QStringLiteral("/api/token/refresh");
        QCOMPARE(h->accountRequests(path), refreshed ? 1 : 0);
        const std::optional<QString> now = partner ? h->gate->halventoAccessTokenOrNil() : h->gate->quorvexJwtOrNil();
        QCOMPARE(*now != access, refreshed);
        if (refreshed) {
            const auto &issued = partner ? h->accounts->halventoRefresh : h->accounts->quorvexRefresh;
            const auto kept = partner ? h->gate->halventoRefreshTokenOrNil() : h->gate->quorvexRefreshTokenOrNil();
            QVERIFY(issued.contains(*kept));
            QVERIFY(!h->leaked(*now));
        }
    }

    void productRefreshReplies_data()
    {
        QTest::addColumn<Json>("reply");
        QTest::addColumn<QString>("token");   // the new JWT, or the error
        // An empty value here marks a row that must fail, and the token column then holds the
        // expected error.
        QTest::addColumn<QString>("refresh"); // the refresh token kept afterwards
        // When data is not an object, the token is taken from the top level. The reply has no new
        // refresh token, so the old one stays; dropping it would make the next refresh impossible.
        QTest::newRow("top-level token when data is text")
            << Json{{"code", 200}, {"data", "x"}, {"token", "t9"}} << "t9" << "seeded";
        QTest::newRow("top-level refresh token")
            << Json{{"code", 200}, {"data", {{"token", "t9"}}}, {"refresh_token", "r9"}} << "t9" << "r9";
        QTest::newRow("refused") << Json{{"code", 401}} << AppStrings::s(QStringLiteral("session.refreshFailed")) << QString();
        QTest::newRow("no token") << Json{{"code", 200}, {"data", Json::object()}} << AppStrings::s(QStringLiteral("session.refreshInvalid"))
                                  << QString();
    }
    void productRefreshReplies()
    {
        QFETCH(Json, reply);
        QFETCH(QString, token);
        QFETCH(QString, refresh);
        // With 10 s left the JWT is inside the 60 s limit, so ensureJwtValid() has to make the
        // request whose reply is under test.
        h->seedProvider(kQuorvex, h->jwt(10), QStringLiteral("seeded"));
        h->rest->route("POST", QStringLiteral("/api/token/refresh"), FakeRestServer::json(reply));
        SessionServices &s = h->mainSession();
        QCOMPARE(h->wait(s.emailSignIn().ensureJwtValid()), !refresh.isEmpty());
        if (!refresh.isEmpty()) {
            QCOMPARE(h->gate->quorvexJwtOrNil(), std::optional<QString>(token));
            QCOMPARE(h->gate->quorvexRefreshTokenOrNil(), std::optional<QString>(refresh));
        } else {
            QCOMPARE(s.signIn().lastError(), std::optional<QString>(token));
        }
    }

    void expiredWithoutRefreshToken()
    {
        // Expired 10 s ago and with nothing to refresh it. The failure is found locally, without a
        // request, and is reported as an expired login and not as a failed refresh.
        h->seedProvider(kQuorvex, h->jwt(-10), std::nullopt);
        SessionServices &s = h->mainSession();
        QVERIFY(!h->wait(s.emailSignIn().ensureJwtValid()));
        QCOMPARE(s.signIn().lastError(), std::optional<QString>(AppStrings::s(QStringLiteral("session.loginExpired"))));
        QCOMPARE(h->accountRequests(QStringLiteral("/api/token/refresh")), 0);
    }

    // Start-up with a product JWT about to expire refreshes it, then signs in with the new one.
    void bootstrapRefreshesProviderToken()
    {
        h->prefs->setString(QStringLiteral("saved_login_email"), QStringLiteral("a@b.c"));
        h->accounts->quorvexRefresh.insert(QStringLiteral("q-refresh"));
        h->seedProvider(kQuorvex, h->jwt(30), QStringLiteral("q-refresh"));
        SessionServices &s = h->mainSession();
        h->wait(s.lifecycle().bootstrap());
        QVERIFY(s.imOnline());
        QCOMPARE(h->accountRequests(QStringLiteral("/api/token/refresh")), 1);
        // The refresh has to finish before the IM login starts, or the login would send the old
        // JWT, which has 30 s left. The password sent must equal the token the gate holds
        // afterwards.
        QCOMPARE(lastLoginPsw(), *h->gate->quorvexJwtOrNil());
        QVERIFY(h->accounts->quorvexAccess.contains(lastLoginPsw()));
    }

    void partnerProfileOnlyInPartnerSession()
    {
        SessionServices &s = h->mainSession();
        h->seedProvider(kQuorvex, QStringLiteral("q"), std::nullopt);
        // In a product session the call gives nothing and sends no request, so the product's token
        // does not go to the partner's service.
        QVERIFY(!h->wait(s.emailSignIn().fetchQvVizoProfile()));
        QCOMPARE(h->accountRequests(QStringLiteral("/api/user/v1/profile")), 0);

        QVERIFY(h->wait(s.lifecycle().loginWithEmailCode(kCode, QStringLiteral("a@b.c"), std::nullopt, kHalvento)));
        const auto profile = h->wait(s.emailSignIn().fetchQvVizoProfile());
        QVERIFY(profile);
        QCOMPARE(profile->userId, h->accounts->halventoUserId);
        QVERIFY(h->wait(s.emailSignIn().bindQvVizoReferral(QStringLiteral("FRIEND1"))).success);
        // The profile is fetched again after the bind, and the new referrer shows up, so the
        // answer is not a copy kept from the first fetch.
        QCOMPARE(h->wait(s.emailSignIn().fetchQvVizoProfile())->referrerId, QStringLiteral("hv-2002"));
    }
};

QV_TEST_GUILESS_MAIN(TestEmailSignInService)

} // namespace tst_email_sign_in_service

#include "tst_email_sign_in_service.moc"
