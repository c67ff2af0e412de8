/*
 * Runs a main session against fake REST and IM servers to check the QR login of a computer, the
 * credentials the phone passes on, the packets it mirrors, the history fetched from the server and
 * the forced sign-outs. Each test begins with a new harness and no user: the QR tests script the
 * answers to the code request and the polls, and the tests that need a user call signIn first.
 * They wait for the service's coroutines, then read its state, the database, the preferences and
 * the log. Deadlines are reached by moving h->clockMs forward, often from inside a reply handler.
 */
#include "im/session_harness.h"

#include "app/core/l10n/app_strings.h"
#include "app/im/multidevice/pc_credential_crypto.h"
#include "app/im/session/companion_device_service.h"
#include "fakes/fake_companion_phone.h"
#include "testutil/test_main.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

namespace tst_companion_device_service {

namespace {

// 3 x 86,400,000 ms: how far back the first roaming reaches when no earlier start is stored.
constexpr qint64 kThreeDaysMs = 259'200'000;

// Takes the place of the call handler and keeps only the calls reported as handled elsewhere;
// ordinary call signals are ignored.
struct RecordingCalls : CallSignalHandler
{
    QList<std::pair<QString, int>> handled;
    void handleSignal(const QString &, const QString &, int) override {}
    void handledOnOtherDevice(const QString &peerUid, int typeu) override { handled.append({peerUid, typeu}); }
};

Json credential(const QString &provider, const QString &token)
{
    return Json{{"provider", qv::json::utf8(provider)}, {"accessToken", qv::json::utf8(token)}};
}

// `ou` is Json because the number may arrive as a number or as text. The other arguments are all
// strings in an order that differs from the keys below, so a swapped pair still compiles.
QString syncBody(const QString &ofp, const Json &ou, const QString &dir, const QString &of, const QString &ot,
                 const QString &d)
{
    return qv::json::dumpText(Json{{"of", qv::json::utf8(of)}, {"ot", qv::json::utf8(ot)}, {"ou", ou},
                                   {"ofp", qv::json::utf8(ofp)}, {"d", qv::json::utf8(d)},
                                   {"dir", qv::json::utf8(dir)}});
}

// The result goes into the "d" field of a sync packet as text, so it is JSON inside a JSON string.
QString chatBody(const QString &f, const QString &t, const QString &m)
{
    return qv::json::dumpText(Json{{"f", qv::json::utf8(f)}, {"t", qv::json::utf8(t)}, {"ty", 0},
                                   {"m", qv::json::utf8(m)}});
}

// One entry of a history page. The tests use chat type 0 for one-to-one and 2 for group messages;
// `ms` decides whether a record counts as new or as old history.
Json roamRecord(const QString &fp, int chatType, const QString &src, const QString &dest, qint64 ms,
                const QString &parent = {})
{
    Json r{{"chat_type", chatType}, {"src_uid", qv::json::utf8(src)}, {"dest_uid", qv::json::utf8(dest)},
           {"fingerprint", qv::json::utf8(fp)}, {"msg_type", 0}, {"msg_content", "roamed"},
           {"msg_time2", ms}, {"nickname", "Peer"}};
    // The key is left out rather than sent empty, so an ordinary record has no parent at all.
    if (!parent.isEmpty())
        r["parent_fp"] = qv::json::utf8(parent);
    return r;
}

} // namespace

class TestCompanionDeviceService : public SessionTestCase
{
    Q_OBJECT
private:
    // The session gets the address of this object, so it has to outlive the session. As a member
    // it does: cleanup() drops the harness first.
    RecordingCalls m_calls;

    // Looked up on each call because init() builds a new session; a reference kept across
    // cleanup() would dangle.
    CompanionDeviceService &c() { return h->session->companion(); }
    // A packet the phone mirrored, as the server relays it.
    void sync(const QString &body) { h->wait(s().receive().onImMessage(QString(), QStringLiteral("0"), body, 52)); }

    // The session of a main window whose call handler records what it is told.
    void makeSession()
    {
        // The handler has to be in the environment before the session is made from it.
        SessionEnvironment env = h->environment(true);
        env.calls = &m_calls;
        h->makeMainSession(env);
        // Short pauses keep the many polls below quick. pollsAreSpacedOut sets an interval of its
        // own again.
        c().qrRetryMs = 5;
        c().qrMinPollIntervalMs = 0;
    }

    // Signed in by e-mail; `companion` makes the IM login id end in "#pc".
    void signIn(bool companion)
    {
        // bootstrap() restores a saved login, so the e-mail, the provider's tokens and the saved
        // user must all be in place before it runs. The lifetimes given to jwt() are in seconds:
        // an hour for the provider's token, 30 days for the user's.
        h->prefs->setString(QStringLiteral("saved_login_email"), QStringLiteral("user@example.org"));
        h->seedProvider(QStringLiteral("quorvex"), h->jwt(3600), QStringLiteral("q-refresh"));
        UserEntity u;
        u.userUid = QStringLiteral("u1");
        u.nickname = QStringLiteral("Me");
        u.token = h->jwt(30 * 86400);
        h->seedSavedUser(u);
        Json authed = h->authedInfo(QStringLiteral("u1"), h->jwt(30 * 86400));
        if (companion)
            authed["imLoginId"] = "u1#pc";
        // Registered before bootstrap(), which performs the IM login that needs this answer.
        h->answerImHttpLogin(authed);
        h->wait(s().lifecycle().bootstrap());
        // A failed check in a helper returns from the helper only: the test is marked as failed
        // but goes on.
        QVERIFY(s().imOnline());
        QCOMPARE(ImClient::instance().pcMode(), companion);
    }

    // Answers the code request, keeping the public key it carried.
    QString m_publicKey;
    // The key is known only once the request has arrived. A credential for this login must be
    // sealed with it, so the poll handlers read m_publicKey when they run, not when they are set
    // up.
    void answerCreate(const Json &reply)
    {
        h->rest->onEnvelope(1022, -1, -1, [this, reply](const FakeRestServer::Envelope &e) {
            m_publicKey = qv::json::text(*e.newDataJson(), {"pk"});
            return FakeRestServer::envelopeReply(true, qv::json::dump(reply));
        });
    }
    // `exp` is the lifetime of the code in seconds, and "qr" is what the page shows as the QR
    // payload.
    static Json created(int exp = 120)
    {
        return Json{{"code", "ok"}, {"qid", "q1"}, {"ps", "p1"}, {"exp", exp}, {"qr", "qv://pc-login?q1"}};
    }
    // Answers the polls in turn with `replies` (the last one repeats).
    void answerPolls(QList<FakeRestServer::Reply> replies)
    {
        // The list is shared, so copies of the handler use up the same queue. With replies A and B
        // the polls get A, B, B and so on. At least one reply is needed, as first() must not be
        // called on an empty list.
        auto left = std::make_shared<QList<FakeRestServer::Reply>>(std::move(replies));
        h->rest->onEnvelope(1023, -1, -1, [left](const FakeRestServer::Envelope &) {
            return left->size() > 1 ? left->takeFirst() : left->first();
        });
    }
    // A field in `extra` replaces one of the same name set here.
    static FakeRestServer::Reply poll(const QString &status, const Json &extra = Json::object())
    {
        Json r{{"code", "ok"}, {"status", qv::json::utf8(status)}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            r[it.key()] = it.value();
        return FakeRestServer::envelopeReply(true, qv::json::dump(r));
    }
    // The login data is itself JSON stored as text. Its login id ends in "#pc", which makes the
    // result a companion login; `ap` is the provider used when no credential can be opened.
    Json confirmedResult(const QString &ap)
    {
        Json authed = h->authedInfo(QStringLiteral("u1"), h->jwt(30 * 86400));
        authed["imLoginId"] = "u1#pc";
        return Json{{"authed_info", qv::json::dump(authed)}, {"ap", qv::json::utf8(ap)}};
    }

    // The QR states in the order the pages are told of them.
    QStringList qrLoginStates()
    {
        // The signal may come without a change of state, for instance for a new nickname, so
        // repeats are skipped. The link is cut before returning because the lambda refers to the
        // local list.
        QStringList seen;
        auto link = connect(&c(), &CompanionDeviceService::qrChanged, &s(), [this, &seen] {
            if (seen.isEmpty() || seen.last() != c().qrState())
                seen << c().qrState();
        });
        h->wait(c().startQrLogin());
        disconnect(link);
        return seen;
    }
    // Counts the polls the server has recorded since the last clearRecords().
    int polls() const { return int(h->rest->envelopes(1023, -1, -1).size()); }

private slots:
    void init()
    {
        // The IM link at its own timings: nothing here waits on its timers,
        // and divided they are shorter than a loaded machine's pauses (the
        // sign-in's answer within 300 ms, the connection counted lost after
        // 160 ms without a keep-alive answer).
        QVERIFY(startHarness(1));
        // Qt Test runs all functions on one object, so what an earlier test left in the members
        // has to be cleared by hand.
        m_calls.handled.clear();
        m_publicKey.clear();
        makeSession();
    }
    void cleanup() { h.reset(); }

    // --- QR login -----------------------------------------------------------------

    void refusedCodes_data()
    {
        // The codes "disabled" and "rate" have a state of their own; anything else, even a reply
        // that is no object, ends as "error".
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("state");
        QTest::newRow("disabled") << QByteArray(R"({"code":"disabled"})") << "disabled";
        QTest::newRow("rate") << QByteArray(R"({"code":"rate"})") << "rate";
        QTest::newRow("other") << QByteArray(R"({"code":"nope"})") << "error";
        QTest::newRow("not an object") << QByteArray("[]") << "error";
    }
    void refusedCodes()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, state);
        h->rest->onEnvelope(1022, -1, -1, FakeRestServer::envelopeReply(true, reply.toStdString()));
        QCOMPARE(qrLoginStates(), QStringList({QStringLiteral("loading"), state}));
        // Without a code there is nothing to ask about, so the login ends before its first poll.
        QCOMPARE(polls(), 0);
        // The code request carries no user token and names this computer.
        const auto sent = h->rest->envelopes(1022, -1, -1).first();
        QCOMPARE(qv::json::toText(sent.token), QString());
        QCOMPARE(qv::json::text(*sent.newDataJson(), {"name"}), CompanionDeviceService::pcDeviceName());
    }

    void deviceNameNamesTheSystem()
    {
        const QString name = CompanionDeviceService::pcDeviceName();
        QVERIFY(name.startsWith(QStringLiteral("Qv.Vuru Desktop · ")));
#if defined(Q_OS_LINUX)
        QVERIFY(name.startsWith(QStringLiteral("Qv.Vuru Desktop · Linux")));
#endif
        // Reads as: if the name says macOS, the system has to be macOS.
        QVERIFY(!name.contains(QStringLiteral("macOS")) || QSysInfo::productType() == QStringLiteral("macos"));
    }

    // waiting, waiting, scanned (Ann), scanned, confirmed: each change once,
    // then the login with the relayed credential.
    void confirmedLoginWithRelayedCredential()
    {
        answerCreate(created());
        // The count lives behind a pointer because the lambda's captures are constant. Polls 0 and
        // 1 get "waiting", 2 and 3 "scanned", and poll 4 "confirmed".
        h->rest->onEnvelope(1023, -1, -1, [this, n = std::make_shared<int>(0)](const FakeRestServer::Envelope &) {
            const int i = (*n)++;
            if (i < 2)
                return poll(QStringLiteral("waiting"));
            if (i < 4)
                return poll(QStringLiteral("scanned"), Json{{"nickname", "Ann"}});
            // Sealed inside the handler: by now the code request has delivered the public key.
            const QString cipher = FakeCompanionPhone::seal(m_publicKey, credential(QStringLiteral("halvento"),
                                                                                     QStringLiteral("tok-h")));
            return poll(QStringLiteral("confirmed"),
                        Json{{"result", confirmedResult(QStringLiteral("quorvex"))}, {"cipher", qv::json::utf8(cipher)}});
        });
        const QStringList states = qrLoginStates();
        // Five answers make three states after "loading": repeats are not told again, and
        // "confirmed" shows up as "loggingIn".
        QCOMPARE(states, QStringList({"loading", "waiting", "scanned", "loggingIn"}));
        QCOMPARE(c().qrScannedNickname(), std::optional<QString>(QStringLiteral("Ann")));
        QCOMPARE(c().qrPayload(), std::optional<QString>(QStringLiteral("qv://pc-login?q1")));
        QCOMPARE(polls(), 5);
        // The last status seen goes back with each poll.
        const auto bodies = h->rest->envelopes(1023, -1, -1);
        // The first poll has no status to report. The fifth sends back "scanned", which the fourth
        // received.
        QVERIFY(!bodies[0].newDataJson()->contains("known"));
        QCOMPARE(qv::json::text(*bodies[4].newDataJson(), {"known"}), QStringLiteral("scanned"));

        QVERIFY(s().user());
        QVERIFY(s().imOnline());
        QVERIFY(!s().signIn().signingIn());
        // The reply names quorvex and the opened credential halvento: the credential decides.
        QCOMPARE(h->gate->currentProvider(), std::optional<QString>(QStringLiteral("halvento")));
        QCOMPARE(h->gate->currentAuthToken(), std::optional<QString>(QStringLiteral("tok-h")));
        QVERIFY(c().isDelegatedCredential());
        // The device's private key is a secret: in secure storage, not in the preferences.
        QVERIFY(!h->prefs->contains(QStringLiteral("pc_device_private_key")));
        const SecureStorage::Result key = h->secret(QStringLiteral("pc_device_private_key"));
        QVERIFY(key.ok());
        QVERIFY(!h->leaked(key.value));
        QVERIFY(h->logLines.contains(QStringLiteral("[多端] 扫码登录：provider=halvento hasExternalToken=true")));
    }

    void confirmedWithoutUsableCredentialUsesTheProviderOfTheReply()
    {
        answerCreate(created());
        // The cipher has a version but no key, nonce or ciphertext, so it cannot be opened. The
        // login still goes through, with the provider from "ap".
        answerPolls({poll(QStringLiteral("confirmed"),
                          Json{{"result", confirmedResult(QStringLiteral("halvento"))}, {"cipher", "{\"v\":1}"}})});
        h->wait(c().startQrLogin());
        QVERIFY(s().user());
        QCOMPARE(h->gate->currentProvider(), std::optional<QString>(QStringLiteral("halvento")));
        // Both no token and an empty one are accepted as having none.
        QVERIFY(!h->gate->currentAuthToken() || h->gate->currentAuthToken()->isEmpty());
    }

    void pollEndings_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("state");
        // A status the loop does not know becomes the state as it stands.
        QTest::newRow("unknown status ends the loop") << QByteArray(R"({"code":"ok","status":"cancelled"})") << "cancelled";
        // An answered poll with a code other than "ok" ends the login at once, unlike a failed
        // request, which is retried.
        QTest::newRow("refused poll") << QByteArray(R"({"code":"gone"})") << "expired";
        // "confirmed" is not enough on its own: without the login data there is nobody to sign in.
        QTest::newRow("confirmed without result") << QByteArray(R"({"code":"ok","status":"confirmed"})") << "error";
    }
    void pollEndings()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, state);
        answerCreate(created());
        answerPolls({FakeRestServer::envelopeReply(true, reply.toStdString())});
        h->wait(c().startQrLogin());
        QCOMPARE(c().qrState(), state);
        QCOMPARE(polls(), 1);
        QVERIFY(!s().user());
    }

    // Failing polls are retried until "exp" + 5 s; answered polls never expire.
    void failingPollsExpireAfterExpPlusFive()
    {
        // A lifetime of 30 s puts the deadline at 30 + 5 = 35 s after the code is shown.
        answerCreate(created(30));
        const qint64 shown = h->clockMs;
        h->rest->onEnvelope(1023, -1, -1, [this](const FakeRestServer::Envelope &) {
            // The handler moves the clock, so each failed poll costs 10 s of test time and hardly
            // any real time.
            h->clockMs += 10'000;
            return FakeRestServer::envelopeReply(false, "down");
        });
        h->wait(c().startQrLogin());
        QCOMPARE(c().qrState(), QStringLiteral("expired"));
        QCOMPARE(polls(), 4); // at 10, 20 and 30 s still before the deadline, at 40 s past it
        QVERIFY(h->clockMs - shown > 35'000);

        // Sets polls() back to zero, so the second half counts only its own.
        h->rest->clearRecords();
        h->rest->onEnvelope(1023, -1, -1, [this](const FakeRestServer::Envelope &) {
            h->clockMs += 60'000;
            // A request is recorded before its handler runs, so the stop comes during the fifth
            // poll. By then 5 x 60 s have passed, far beyond the 35 s, and the state is still
            // "waiting".
            if (polls() >= 5)
                c().stopQrLogin();
            return poll(QStringLiteral("waiting"));
        });
        h->wait(c().startQrLogin());
        QCOMPARE(c().qrState(), QStringLiteral("waiting"));
        QCOMPARE(polls(), 5);
    }

    // A lifetime of 1e16 s is taken as an hour: the deadline arithmetic
    // cannot overflow, and failing polls end.
    void hugeLifetimeIsClamped()
    {
        Json answer = created();
        // In milliseconds this would be 1e19, more than the 9.2e18 a signed 64-bit number holds.
        // Taken as an hour, the deadline is 3600 + 5 = 3605 s.
        answer["exp"] = 1e16;
        answerCreate(answer);
        h->rest->onEnvelope(1023, -1, -1, [this](const FakeRestServer::Envelope &) {
            h->clockMs += 1000'000;
            return FakeRestServer::envelopeReply(false, "down");
        });
        h->wait(c().startQrLogin());
        QCOMPARE(c().qrState(), QStringLiteral("expired"));
        QCOMPARE(polls(), 4); // at 1000, 2000 and 3000 s before the deadline, at 4000 s past it
    }

    // Even a server that answers at once is not polled in a tight loop: the
    // n-th poll arrives at least n - 1 intervals after the start. (The gap
    // between two arrivals says nothing: a poll sent on time may be read
    // late on a busy machine, and the next one then follows it closely.)
    void pollsAreSpacedOut()
    {
        // Replaces the zero set in makeSession(), which would allow polls without a pause.
        c().qrMinPollIntervalMs = 60;
        answerCreate(created());
        QList<qint64> at;
        // The spacing is measured in real time; moving h->clockMs would prove nothing about the
        // pauses.
        QElapsedTimer clock;
        clock.start();
        h->rest->onEnvelope(1023, -1, -1, [&](const FakeRestServer::Envelope &) {
            at << clock.elapsed();
            if (at.size() >= 4)
                return poll(QStringLiteral("cancelled"));
            return poll(QStringLiteral("waiting"));
        });
        h->wait(c().startQrLogin());
        QCOMPARE(at.size(), 4);
        // Five milliseconds per interval are allowed for timers that fire a little early: the
        // fourth poll may come after 3 x 55 = 165 ms instead of 180.
        for (int n = 1; n < at.size(); ++n)
            QVERIFY2(at[n] >= n * 55, qPrintable(QStringLiteral("poll %1 after %2 ms").arg(n + 1).arg(at[n])));
    }

    // A new start or a stop ends the running loop: it never changes the state
    // again. The stop comes while a poll is on its way (the server stops the
    // login before it answers), so the answer always comes after it.
    void stoppedLoginLeavesTheStateAlone()
    {
        answerCreate(created());
        QString stateWhilePolling;
        h->rest->onEnvelope(1023, -1, -1, [this, &stateWhilePolling](const FakeRestServer::Envelope &) {
            // Read before the stop, to show that the loop was really running when it was ended.
            stateWhilePolling = c().qrState();
            c().stopQrLogin();
            return poll(QStringLiteral("scanned"), Json{{"nickname", "Late"}});
        });
        h->wait(c().startQrLogin());
        QCOMPARE(stateWhilePolling, QStringLiteral("waiting"));
        QCOMPARE(c().qrState(), QStringLiteral("waiting"));
        // Had the late answer been applied, the state would be "scanned" and the name "Late".
        QVERIFY(!c().qrScannedNickname());
        QCOMPARE(polls(), 1);
    }

    // --- credential relay -----------------------------------------------------------

    void relayedCredentials()
    {
        signIn(true);
        const auto keys = PcCredentialCrypto::generateKeyPair();
        // No QR login took place here, so the private key it would have left in secure storage is
        // put there by hand; the relay opens the ciphers with it.
        QVERIFY(h->wait(h->secrets->write(QStringLiteral("pc_device_private_key"), keys->privateKeyBase64)).ok());
        // Builds the phone's packet around a credential sealed for the key stored above. The
        // cipher is passed as text.
        const auto relay = [&](const Json &cred) {
            const QString cipher = FakeCompanionPhone::seal(keys->publicKeyBase64, cred);
            return qv::json::dumpText(Json{{"act", "cred"}, {"cipher", qv::json::utf8(cipher)}});
        };

        // Another provider than the current one is dropped.
        h->wait(s().receive().onImMessage(QStringLiteral("r1"), QStringLiteral("0"),
                                relay(credential(QStringLiteral("halvento"), QStringLiteral("h-tok"))), 55));
        QCOMPARE(h->gate->currentProvider(), std::optional<QString>(QStringLiteral("quorvex")));
        QVERIFY(h->gate->currentAuthToken() != std::optional<QString>(QStringLiteral("h-tok")));
        QVERIFY(h->logLines.contains(QStringLiteral("[多端] 外部凭据体系不一致（当前 quorvex，收到 halvento），丢弃")));
        // A dropped credential must not mark the current token as the phone's either.
        QVERIFY(!c().isDelegatedCredential());

        // Not sent by the server or the user's own account: refused.
        h->wait(s().receive().onImMessage(QStringLiteral("r2"), QStringLiteral("u9"),
                                relay(credential(QStringLiteral("quorvex"), QStringLiteral("q-evil"))), 55));
        // The provider matches and the cipher would open, so the sender "u9" is the only reason to
        // refuse it. The next packet is alike but comes from "0" and is accepted.
        QVERIFY(h->gate->currentAuthToken() != std::optional<QString>(QStringLiteral("q-evil")));

        h->wait(s().receive().onImMessage(QStringLiteral("r3"), QStringLiteral("0"),
                                relay(credential(QStringLiteral("quorvex"), QStringLiteral("q-new"))), 55));
        QCOMPARE(h->gate->currentAuthToken(), std::optional<QString>(QStringLiteral("q-new")));
        QVERIFY(c().isDelegatedCredential());
        // The log gives the length of the token, five characters for "q-new", and not the token
        // itself.
        QVERIFY(h->logLines.contains(QStringLiteral("[多端] 已收到手机转来的外部凭据 provider=quorvex tokenLen=5")));
        QVERIFY(!h->leaked(QStringLiteral("q-new")));

        // These two go straight to the service, past the check of the sender.
        h->wait(c().onCredentialRelay(QStringLiteral(R"({"act":"none","reason":"no token"})")));
        QVERIFY(h->logLines.contains(QStringLiteral("[多端] 手机未提供外部凭据 act=none reason=no token")));
        // "{}" parses but has no fields, so it ends like a cipher that cannot be opened.
        h->wait(c().onCredentialRelay(QStringLiteral(R"({"act":"cred","cipher":"{}"})")));
        QVERIFY(h->logLines.contains(QStringLiteral("[多端] 外部凭据解密失败或字段缺失")));
    }

    void renewalAsksThePhoneOnlyForAnExpiringDelegatedToken()
    {
        signIn(true);
        h->rest->onEnvelope(1027, -1, -1, FakeRestServer::envelopeReply(true, R"({"code":"sent"})"));
        // Counts the requests sent to the phone so far; each step below changes one condition and
        // looks at the count.
        const auto asked = [this]() { return int(h->rest->envelopes(1027, -1, -1).size()); };
        h->wait(c().renewDelegatedCredentialIfNeeded());
        QCOMPARE(asked(), 0); // the token is our own, not the phone's

        // Marks the token as the phone's by hand. From here on only the time left decides.
        h->prefs->setBool(QStringLiteral("pc_delegated_credential"), true);
        h->wait(h->gate->applyLoginSuccess(h->jwt(3 * 3600), QStringLiteral("quorvex"), std::nullopt));
        h->wait(c().renewDelegatedCredentialIfNeeded());
        QCOMPARE(asked(), 0); // three hours left

        // One hour left is little enough to ask, three hours were not, so the limit lies between
        // them.
        h->wait(h->gate->applyLoginSuccess(h->jwt(3600), QStringLiteral("quorvex"), std::nullopt));
        h->wait(c().renewDelegatedCredentialIfNeeded());
        QCOMPARE(asked(), 1);
        const auto body = h->rest->envelopes(1027, -1, -1).first().newDataJson();
        QCOMPARE(qv::json::text(*body, {"act"}), QStringLiteral("req"));
        QCOMPARE(qv::json::text(*body, {"provider"}), QStringLiteral("quorvex"));
        QVERIFY(h->logLines.contains(QStringLiteral("[多端] 请求手机续期外部凭据 provider=quorvex code=sent")));
        // 20 minutes in milliseconds, which gives about three ticks in the hour left on the token
        // above.
        QCOMPARE(c().delegatedCredentialTimer().interval(), 20 * 60 * 1000);
        QVERIFY(c().delegatedCredentialTimer().isActive());
    }

    // --- mirrored packets -----------------------------------------------------------

    void syncPackets()
    {
        // An ordinary login is enough here: mirrored packets are handled without companion mode.
        signIn(false);
        GroupEntity g;
        g.gId = QStringLiteral("g1");
        g.gName = QStringLiteral("Team");
        s().roster().setRoster({}, {g});

        // The user's own group message sent on the phone: stored as outgoing in its group.
        const QString own = syncBody(QStringLiteral("s1"), 44, QStringLiteral("out"), QStringLiteral("u1"),
                                     QStringLiteral("0"), chatBody(QStringLiteral("u1"), QStringLiteral("g1"), QStringLiteral("mine")));
        // The outer packet has the id "x1", but the message is stored under "s1", the fingerprint
        // of the original.
        h->wait(s().receive().onImMessage(QStringLiteral("x1"), QStringLiteral("0"), own, 52));
        auto stored = h->wait(h->database->messageByFingerprint(QStringLiteral("s1")));
        QVERIFY(stored && stored.value());
        QVERIFY(stored.value()->isOutgoing);
        // The receiver in the packet is "0", so the group can only come from the chat body inside
        // it.
        QCOMPARE(stored.value()->toId, QStringLiteral("g1"));
        QCOMPARE(stored.value()->chatType, int(ChatType::Group));

        // The user's own one-to-one message sent on the phone: outgoing, to its receiver.
        sync(syncBody(QStringLiteral("s0"), 3, QStringLiteral("out"), QStringLiteral("u1"),
                                               QStringLiteral("u5"), chatBody(QStringLiteral("u1"), QStringLiteral("u5"), QStringLiteral("yo"))));
        stored = h->wait(h->database->messageByFingerprint(QStringLiteral("s0")));
        QVERIFY(stored && stored.value());
        QVERIFY(stored.value()->isOutgoing);
        QCOMPARE(stored.value()->toId, QStringLiteral("u5"));
        // Other "out" packets and unknown directions are remembered but do nothing.
        sync(syncBody(QStringLiteral("s9"), 45, QStringLiteral("sideways"), QStringLiteral("u2"),
                                               QStringLiteral("g1"), chatBody(QStringLiteral("u2"), QStringLiteral("g1"), QStringLiteral("x"))));
        // No message is stored, yet "s9" appears in the list of fingerprints below.
        QVERIFY(!h->wait(h->database->messageByFingerprint(QStringLiteral("s9"))).value());

        // A received one; delivered twice, handled once ("ou" as text).
        const QString in = syncBody(QStringLiteral("s2"), Json("3"), QStringLiteral("in"), QStringLiteral("u2"),
                                    QStringLiteral("u1"), chatBody(QStringLiteral("u2"), QStringLiteral("u1"), QStringLiteral("hi")));
        sync(in);
        // With the row gone, only the remembered fingerprint can stop the second delivery from
        // storing the message again.
        h->wait(h->database->deleteMessageByFingerprint(QStringLiteral("s2")));
        sync(in);
        QVERIFY(!h->wait(h->database->messageByFingerprint(QStringLiteral("s2"))).value());
        // In order of arrival, with "s2" once although it came twice.
        QCOMPARE(c().syncFingerprints(), QStringList({"s1", "s0", "s9", "s2"}));

        // Nested sync packets are ignored before they are remembered.
        sync(syncBody(QStringLiteral("s3"), 52, QStringLiteral("in"), QStringLiteral("u2"),
                                               QStringLiteral("u1"), own));
        // 52 is the number under which sync packets themselves arrive, so this is a sync packet
        // within another. The count stays at four.
        QCOMPARE(c().syncFingerprints().size(), 4);

        // Calls answered or declined on the phone.
        for (int ou : {62, 34, 20})
            sync(syncBody(QStringLiteral("c%1").arg(ou), ou, QStringLiteral("out"),
                                                   QStringLiteral("u1"), QStringLiteral("u7"), QString()));
        // The user is the sender of these packets, so the peer told to the call handler is their
        // receiver, "u7". The order is kept.
        QCOMPARE(m_calls.handled, (QList<std::pair<QString, int>>{{"u7", 62}, {"u7", 34}, {"u7", 20}}));
    }

    void syncFingerprintsKeepTheNewestThousand()
    {
        signIn(false);
        // Sends f0 to f1000, one more than the list holds, so the oldest, f0, has to go. Number 99
        // leads to no other action than being remembered.
        for (int i = 0; i < 1001; ++i)
            sync(syncBody(QStringLiteral("f%1").arg(i), 99, QStringLiteral("out"),
                                                   QStringLiteral("u1"), QStringLiteral("u2"), QString()));
        QCOMPARE(c().syncFingerprints().size(), 1000);
        QCOMPARE(c().syncFingerprints().first(), QStringLiteral("f1"));
        QCOMPARE(c().syncFingerprints().last(), QStringLiteral("f1000"));
    }

    // --- roaming ------------------------------------------------------------------

    void roamingWindowAndPaging()
    {
        // Not a companion login: that would already roam while signing in and store a start, and
        // the first window below would be shorter.
        signIn(false);
        QList<Json> bodies;
        int page = 0;
        h->rest->onEnvelope(1028, -1, -1, [&](const FakeRestServer::Envelope &e) {
            bodies << *e.newDataJson();
            ++page;
            // The first page is not the last and names 7 as the next cursor, which the second
            // request must send back.
            if (page == 1)
                return FakeRestServer::envelopeReply(true, qv::json::dump(Json{
                    {"code", "ok"}, {"list", Json::array({roamRecord("r1", 0, "u2", "u1", h->clockMs - 1000)})},
                    {"next", 7}, {"done", false}}));
            return FakeRestServer::envelopeReply(true, qv::json::dump(Json{{"code", "ok"}, {"list", Json::array()}, {"done", true}}));
        });
        const qint64 start = h->clockMs;
        h->wait(c().roamFromServer(QStringLiteral("u1")));
        QCOMPARE(bodies.size(), 2);
        // With no start stored, the window opens three days and one minute back: 259,200,000 +
        // 60,000 ms. The first request has no cursor.
        QCOMPARE(qv::json::integer(bodies[0], {"since"}), start - kThreeDaysMs - 60'000);
        QVERIFY(!bodies[0].contains("cursor"));
        QCOMPARE(qv::json::integer(bodies[1], {"cursor"}), 7);
        // Kept per user, and set to the time of this run, so the next one can take up from there.
        QCOMPARE(h->prefs->getInt(QStringLiteral("pc_roam_since:u1")), start);
        QVERIFY(h->logLines.contains(QStringLiteral("[多端] 漫游完成，新增 1 条")));

        // The next one starts a minute before the last complete one; a failed
        // page keeps the stored start.
        h->clockMs += 3'600'000;
        bodies.clear();
        page = 0;
        h->rest->onEnvelope(1028, -1, -1, [&](const FakeRestServer::Envelope &e) {
            bodies << *e.newDataJson();
            // "done" is missing here, which counts as not finished: the loop goes on with cursor
            // 2.
            if (++page == 1)
                return FakeRestServer::envelopeReply(true, qv::json::dump(Json{{"code", "ok"}, {"list", Json::array()}, {"next", 2}}));
            return FakeRestServer::envelopeReply(true, R"({"code":"busy"})");
        });
        h->wait(c().roamFromServer(QStringLiteral("u1")));
        QCOMPARE(bodies.size(), 2);
        // Counted from the last complete run and not from the present, which is an hour later.
        QCOMPARE(qv::json::integer(bodies[0], {"since"}), start - 60'000);
        // Moving the start after a broken run would leave a gap, as the pages not fetched would
        // never be asked for again.
        QCOMPARE(h->prefs->getInt(QStringLiteral("pc_roam_since:u1")), start);
        QVERIFY(h->logLines.contains(QStringLiteral("[多端] 漫游中断 code=busy")));
    }

    void roamedRecords()
    {
        signIn(false);
        // A group message whose parent is already stored is skipped.
        ChatMessage parent;
        parent.fingerprint = QStringLiteral("p1");
        parent.fromUid = QStringLiteral("u2");
        parent.toId = QStringLiteral("g1");
        parent.chatType = ChatType::Group;
        parent.time = QDateTime::fromMSecsSinceEpoch(h->clockMs);
        // The parent has to be in the database before the record that names it is taken in.
        QVERIFY(h->wait(h->database->insertMessage(parent)));
        QVERIFY(!h->wait(c().ingestRoamed(QStringLiteral("u1"), roamRecord("child", 2, "u2", "g1", h->clockMs, "p1"))));
        // A record without a fingerprint is refused as well.
        QVERIFY(!h->wait(c().ingestRoamed(QStringLiteral("u1"), roamRecord("", 0, "u2", "u1", h->clockMs))));

        // A new incoming message raises the unread count and the preview.
        QVERIFY(h->wait(c().ingestRoamed(QStringLiteral("u1"), roamRecord("n1", 0, "u2", "u1", h->clockMs))));
        // Searches the list anew on each call, since every record taken in may change it. When
        // there is no such conversation a default one is returned, and the checks fail instead of
        // reading past the list.
        const auto conv = [&]() {
            for (const Conversation &c : s().conversations().list())
                if (c.dataId == QStringLiteral("u2"))
                    return c;
            return Conversation();
        };
        QCOMPARE(conv().unread, 1);
        const QString preview = conv().lastContent;
        // An older one is history seen past on the phone: neither unread nor preview change.
        QVERIFY(h->wait(c().ingestRoamed(QStringLiteral("u1"), roamRecord("o1", 0, "u2", "u1", h->clockMs - 60'000))));
        // It is stored all the same; only the conversation stays as it was.
        QVERIFY(h->wait(h->database->messageByFingerprint(QStringLiteral("o1"))).value());
        // "o1" differs from "n1" only in fingerprint and time: it is 60 s older than the newest
        // message of the conversation, so the count stays at one.
        QCOMPARE(conv().unread, 1);
        QCOMPARE(conv().lastContent, preview);
        // Our own message sent from the phone is outgoing, to the peer.
        QVERIFY(h->wait(c().ingestRoamed(QStringLiteral("u1"), roamRecord("m1", 0, "u1", "u3", h->clockMs))));
        // The sender is the user "u1", which is what makes the record outgoing.
        QVERIFY(h->wait(h->database->messageByFingerprint(QStringLiteral("m1"))).value()->isOutgoing);

        // A group mention marks the group.
        Json mention = roamRecord("g-at", 2, "u2", "g9", h->clockMs);
        // The mentioned users are a JSON list stored as text.
        mention["be_at"] = "[\"u1\"]";
        QVERIFY(h->wait(c().ingestRoamed(QStringLiteral("u1"), mention)));
        QVERIFY(s().conversations().isAtMe(AlarmType::Group, QStringLiteral("g9")));
    }

    // --- kick-outs ----------------------------------------------------------------

    void kickReasonTexts_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("text");
        QTest::newRow("mobile_logout") << "mobile_logout" << "You logged out on your phone, so this computer was logged out too";
        QTest::newRow("mobile_replaced") << "mobile_replaced" << "Your account logged in on another phone, so this computer was logged out";
        QTest::newRow("replaced") << "replaced" << "Your account logged in on another computer";
        QTest::newRow("remote_kick") << "remote_kick" << "This computer was logged out from your phone";
        QTest::newRow("user_disabled") << "user_disabled" << "Account unavailable";
        QTest::newRow("logout") << "logout" << "Your login has expired. Please log in again";
        // Any reason without a text of its own falls back to the one for an expired login.
        QTest::newRow("unknown") << "whatever" << "Your login has expired. Please log in again";
    }
    void kickReasonTexts()
    {
        QFETCH(QString, reason);
        QFETCH(QString, text);
        // Compared word for word, so the texts must be in English while this runs.
        QCOMPARE(CompanionDeviceService::kickReasonText(reason), text);
    }

    void kickOutEndsOnlyACompanionLogin()
    {
        // An ordinary login ignores even a reason that ends a companion login.
        signIn(false);
        c().onKickOutInfo(2, QStringLiteral("replaced"));
        QVERIFY(s().user());
        // Starts over with a new harness and session, as the second half needs the other kind of
        // login.
        cleanup();
        init();

        signIn(true);
        // A companion login stays too when the reason is not one that ends it.
        c().onKickOutInfo(2, QStringLiteral("other"));
        QVERIFY(s().user());
        c().onKickOutInfo(2, QStringLiteral("replaced"));
        // The sign-out goes on after onKickOutInfo has returned, so the result is awaited. The
        // reason's text is left as the sign-in error.
        QTRY_COMPARE(s().signIn().lastError(), std::optional<QString>(QStringLiteral("Your account logged in on another computer")));
        QVERIFY(!s().user());
    }

    void refusedReloginEndsACompanionLogin()
    {
        signIn(true);
        // Of the two codes tried here only 1101 ends the login; after 1100 the user stays.
        c().onReloginFailed(1100);
        QVERIFY(s().user());
        c().onReloginFailed(1101);
        QTRY_COMPARE(s().signIn().lastError(), std::optional<QString>(QStringLiteral("Your login has expired. Please log in again")));
        QVERIFY(!s().user());
    }

    // A companion login fetches its history from the server instead of the offline queue.
    void companionRefreshRoams()
    {
        // Registered before signIn(), because the history is fetched while signing in.
        h->rest->onEnvelope(1028, -1, -1, FakeRestServer::envelopeReply(true, R"({"code":"ok","list":[],"done":true})"));
        signIn(true);
        // At least one, as the number of refreshes during sign-in is not what is tested.
        QVERIFY(h->rest->envelopes(1028, -1, -1).size() >= 1);
        // The start is stored only after a complete run, so this shows that the roaming finished.
        QVERIFY(h->prefs->contains(QStringLiteral("pc_roam_since:u1")));
    }
};

QV_TEST_MAIN(TestCompanionDeviceService)

} // namespace tst_companion_device_service

#include "tst_companion_device_service.moc"
