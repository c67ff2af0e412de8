/*
 * Runs the wallet's HTTP client, device login, configuration request and address check against a
 * fake backend and compares what comes back with what the backend recorded. One backend serves the
 * whole class, while init() builds a fresh WalletNetFixture for each test and puts the backend
 * back to a known state. A test scripts faults or routes under the server path, runs the coroutine
 * to its end with await, then looks at the answer, the request log and the stored token. The
 * application settings written in initTestCase() outlive the single test, so a test that changes
 * one must put it back.
 */
#include "app/wallet/services/hive/risk_manager.h"
#include "app/wallet/services/network/check_roster.h"
#include "app/wallet/services/network/device_login_signer.h"
#include "app/wallet/services/network/request_imlp.h"
#include "app/wallet/services/network/system_app_service.h"
#include "app/wallet/services/network/system_auth_service.h"
#include "fakes/fake_wallet_backend.h"
#include "testutil/test_main.h"
#include "wallet_net_fixture.h"

#include <QSignalSpy>
#include <QTest>

namespace tst_wallet_request {

using namespace qv::wallet;
using qv::test::await;
using Fault = FakeHttpResponder::Fault;

namespace {

// The client is asked for this path, but the backend sees the request under kServerPath, because
// the base address adds "/api". Faults, routes and counts must use kServerPath.
const QString kPath = QStringLiteral("/probe");
const QString kServerPath = QStringLiteral("/api/probe");

// Runs one GET of the probe path; an exception is reported as its text.
struct Answer
{
    // Three outcomes are told apart: json set for a usable answer, error set for a thrown failure,
    // and both empty when get() returned null without throwing.
    std::optional<Json> json;
    std::optional<RequestError> error;
};

// QCoro::waitFor never returns when its task throws: catch inside.
QCoro::Task<Answer> probe(Request &client)
{
    // Starts with both fields empty. A throw leaves the co_await before json is assigned, so json
    // and error are never set together.
    Answer a;
    try {
        QCoro::Task<std::optional<Json>> task = client.get(kPath);
        a.json = co_await task;
    } catch (const RequestError &e) {
        // Only RequestError is turned into a value. Another exception type would still leave
        // through the task and run into the endless wait described above.
        a.error = e;
    }
    co_return a;
}

// Blocks until the probe has ended. The coroutine holds the client by reference, which works
// because await returns only after the task is finished.
Answer getProbe(Request &client)
{
    return await(probe(client));
}

} // namespace

class TestWalletRequest : public QObject
{
    Q_OBJECT
private:
    // Declared before m_net, so it is destroyed after it: members go in reverse order, and the
    // fixture is gone before the backend it talks to.
    FakeWalletBackend m_backend;
    // Replaced in init() and again inside two tests. A reference obtained from config() must not
    // be kept across such an assignment.
    std::unique_ptr<qv::test::WalletNetFixture> m_net;
    // The key the backend expects from an honest login. It is kept here because one test
    // overwrites expectedPublicKey and init() has to restore it.
    QString m_publicKey;

    ConfigService &config() { return *m_net->config; }

private slots:
    void initTestCase()
    {
        // The order matters: the backend listens before its origin goes into the settings, and the
        // seed is stored before fromConfig() builds the signer whose public key the backend will
        // expect.
        QVERIFY(m_backend.listen());
        AppConfig::instance().set(QLatin1String(ConfigService::kApiBaseSetting), m_backend.origin());
        AppConfig::instance().set(QLatin1String(DeviceLoginSigner::kSeedSetting), qv::test::testDeviceLoginSeed());
        const auto signer = DeviceLoginSigner::fromConfig();
        QVERIFY(signer);
        m_publicKey = signer->publicKeyBase64();
    }

    void init()
    {
        // The log is emptied before the fixture starts. The tests that expect no request at all
        // therefore also rely on start() sending nothing.
        m_backend.clearRequests();
        m_backend.resetSession();
        m_backend.clearFaults();
        // Lets go of requests that an earlier test left without an answer, such as those of the
        // time-out row in retries().
        m_backend.releaseHung();
        m_backend.expectedPublicKey = m_publicKey;
        m_backend.protectedPaths.clear();
        m_backend.routes.clear();
        // The default answer of the probe path is 200 with ok set to true. Scripted faults come
        // before it, and answersThatThrow() replaces it.
        m_backend.routes.insert(kServerPath, [](const FakeHttpResponder::Request &) {
            return FakeHttpResponder::json(200, Json{{"ok", true}});
        });
        m_net = std::make_unique<qv::test::WalletNetFixture>();
        QVERIFY(m_net->start());
    }

    // Transient failures are sent again after 1, 2 and 3 pause units; other
    // failures are not.
    void retries_data()
    {
        QTest::addColumn<QList<Fault>>("faults");
        QTest::addColumn<bool>("answered");
        // The number of requests the backend must have seen, the first send included. A value of
        // -1 leaves the exact count open and asks for at least two.
        QTest::addColumn<int>("sends");

        // One send and three repeats use up the four faults. After the third repeat the client
        // gives up and returns null instead of throwing.
        QTest::newRow("503 four times: four sends, null") << QList<Fault>(4, Fault::status(503)) << false << 4;
        // The two faults answer sends one and two; the third send finds no fault left and reaches
        // the route, so three sends end with an answer.
        QTest::newRow("500, 502, then 200") << QList<Fault>{Fault::status(500), Fault::status(502)} << true << 3;
        QTest::newRow("404 is not retried") << QList<Fault>{Fault::status(404)} << false << 1;
        QTest::newRow("400 is not retried") << QList<Fault>{Fault::status(400)} << false << 1;
        QTest::newRow("closed without answer, then 200") << QList<Fault>{Fault::drop()} << true << -1;
        // The backend holds each request unanswered, so every send has to end by the client's own
        // receive timeout.
        QTest::newRow("time-outs four times: four sends") << QList<Fault>(4, Fault::hang()) << false << 4;
    }
    void retries()
    {
        QFETCH(QList<Fault>, faults);
        QFETCH(bool, answered);
        QFETCH(int, sends);
        // Only the receive timeout is shortened, so that four time-outs in a row stay quick. The
        // pause unit is left as the fixture set it and is read again below for the gaps.
        auto timings = config().requestTimings();
        timings.receiveTimeout = std::chrono::milliseconds(150);
        config().setRequestTimings(timings);
        m_backend.scriptFaults(kServerPath, faults);

        RequestImlp client(config());
        const Answer a = getProbe(client);
        // Giving up after the last repeat, and a status that is not repeated, both give null.
        // Neither is reported by a throw.
        QVERIFY(!a.error);
        QCOMPARE(a.json.has_value(), answered);
        if (answered)
            QCOMPARE(a.json->value("ok", false), true);
        const auto requests = m_backend.requestsTo(kServerPath);
        if (sends >= 0) {
            QCOMPARE(int(requests.size()), sends);
        } else {
            QVERIFY(requests.size() >= 2);
        }
        // The n-th repeat waits at least n units after the previous send.
        const qint64 unit = timings.retryUnit.count();
        // With four sends the gaps must reach 1, 2 and 3 units, less 2 ms of tolerance. In the
        // time-out row each gap also contains the wait for the timeout, so the lower bound still
        // holds. The row with the open count is left out.
        for (int n = 1; sends > 0 && n < requests.size(); ++n)
            QVERIFY2(requests[n].receivedAtMs - requests[n - 1].receivedAtMs >= n * unit - 2,
                     qPrintable(QStringLiteral("gap before send %1").arg(n + 1)));
    }

    // The window's network manager deleted while a request waits for its
    // answer (the window closed): the request ends as cancelled and never
    // touches the reply the manager deleted (it was deleted again later,
    // which corrupted the heap).
    void networkManagerGoneMidRequest()
    {
        // A plain pointer, because the test itself deletes the manager in the middle of the
        // request. The fixture made by init() is already started, so a new one is built and given
        // this manager before start().
        auto *network = new QNetworkAccessManager;
        m_net = std::make_unique<qv::test::WalletNetFixture>();
        m_net->network = network;
        QVERIFY(m_net->start());
        m_backend.scriptFaults(kServerPath, {Fault::hang()});
        RequestImlp client(config());
        bool done = false;
        Answer answer;
        // The captures live in the closure, not in the coroutine's frame, so run has to stay a
        // named local that outlives the task. A temporary lambda would leave the resumed coroutine
        // with dangling references.
        auto run = [&]() -> QCoro::Task<void> {
            answer = co_await probe(client);
            done = true;
        };
        QCoro::Task<void> task = run();
        // Waits until the backend has the request. Deleting the manager earlier could end the test
        // before anything was in flight.
        QTRY_COMPARE(int(m_backend.requestsTo(kServerPath).size()), 1);
        delete network;
        // The backend is still holding the request here, so only the deletion of the manager can
        // have ended the wait well before an answer came.
        QTRY_VERIFY(done);
        QVERIFY(!answer.json);
        QTest::qWait(50); // the deferred deletions ran
        // Released only now, after the checks, so that a late answer cannot be mistaken for the
        // reason the request ended.
        m_backend.releaseHung();
    }

    // A 401 renews the token once through the device login and repeats the
    // request once with the new token; the token lands in the secret store.
    void unauthorizedRenewsOnceAndRepeats()
    {
        // From here the path answers 401 unless the request carries the current token. The fresh
        // fixture has none stored, so the first send must fail.
        m_backend.protectedPaths.insert(kServerPath);
        RequestImlp client(config());
        const Answer a = getProbe(client);
        QVERIFY(a.json);
        QCOMPARE(m_backend.loginsAccepted(), 1);
        QVERIFY2(m_backend.lastLoginError().isEmpty(), qPrintable(m_backend.lastLoginError()));
        // The log shows both sends: the first without a token and the repeat with the one the
        // login has just issued.
        const auto probes = m_backend.requestsTo(kServerPath);
        QCOMPARE(probes.size(), 2);
        QVERIFY(!probes[0].bearer());
        QCOMPARE(probes[1].bearer(), std::optional<QString>(m_backend.currentToken()));
        // Read once through the storage and once straight from the fixture's secret store, so a
        // token kept only in memory would fail the second check.
        QCOMPARE(m_net->storage().token(), std::optional<QString>(m_backend.currentToken()));
        QCOMPARE(m_net->secrets.values.value(StorageImpl::kTokenSecretKey.toString()), m_backend.currentToken());

        // The next client sends the stored token at once.
        m_backend.clearRequests();
        // A second client on the same configuration shares nothing with the first but what was
        // stored. The login count is not touched by clearRequests(), so 1 still means the renewal
        // above.
        RequestImlp next(config());
        QVERIFY(getProbe(next).json);
        QCOMPARE(m_backend.countTo(kServerPath), 1);
        QCOMPARE(m_backend.loginsAccepted(), 1);
    }

    // Parallel 401 failures of one client share one renewal.
    void parallelUnauthorizedShareOneRenewal()
    {
        m_backend.protectedPaths.insert(kServerPath);
        // The renewal is still running when the second 401 arrives.
        m_backend.scriptFaults(FakeWalletBackend::kNoncePath, {Fault::delay(300)});
        RequestImlp client(config());
        // A QCoro task runs at once up to its first suspension, so both requests are started
        // before either is awaited. Awaiting the first before starting the second would give the
        // second a stored token and no 401 at all.
        auto first = client.get(kPath);
        auto second = client.get(kPath);
        const auto a = await(std::move(first));
        const auto b = await(std::move(second));
        QVERIFY(a && b);
        QCOMPARE(m_backend.loginsAccepted(), 1);
        // Counting the nonce as well shows that the second failure joined the running renewal and
        // did not begin a login of its own.
        QCOMPARE(m_backend.countTo(FakeWalletBackend::kNoncePath), 1);
    }

    // A renewal that brings no new token (login refused) is not repeated.
    void failedRenewalIsNotRepeated()
    {
        m_backend.protectedPaths.insert(kServerPath);
        // The signer still uses the test seed, so its key no longer matches and the backend
        // refuses the login after handing out a nonce.
        m_backend.expectedPublicKey = QStringLiteral("another application key");
        RequestImlp client(config());
        const Answer a = getProbe(client);
        QVERIFY(!a.json && !a.error);
        // One probe, one nonce and one login: without a new token there is nothing to repeat the
        // probe with, and the caller gets null, not an exception.
        QCOMPARE(m_backend.countTo(kServerPath), 1);
        QCOMPARE(m_backend.countTo(FakeWalletBackend::kNoncePath), 1);
        QCOMPARE(m_backend.countTo(FakeWalletBackend::kLoginPath), 1);
        QVERIFY(!m_net->storage().token());
    }

    // A 401 on the nonce or the login itself never starts another device login.
    void unauthorizedLoginDoesNotRecurse_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("nonce") << FakeWalletBackend::kNoncePath;
        QTest::newRow("login") << FakeWalletBackend::kLoginPath;
    }
    void unauthorizedLoginDoesNotRecurse()
    {
        QFETCH(QString, path);
        // Five faults are more than one login can use, so a wrongly started second login would
        // meet a 401 too and show up in the counts.
        m_backend.scriptFaults(path, QList<Fault>(5, Fault::status(401, Json{{"code", 401}, {"message", "no"}})));
        SystemAuthService auth(config());
        QCOMPARE(await(auth.login()), std::nullopt);
        QCOMPARE(m_backend.countTo(FakeWalletBackend::kNoncePath), 1);
        // A refused nonce ends the login before its second step, so the login path is then never
        // asked. In the other row the nonce succeeds and the login is sent once.
        QCOMPARE(m_backend.countTo(FakeWalletBackend::kLoginPath), path == FakeWalletBackend::kLoginPath ? 1 : 0);
    }

    // The login body carries its keys in the backend's order, and the fake
    // verifies the signature of "nonce_deviceId___publicKey".
    void deviceLogin()
    {
        SystemAuthService auth(config());
        const std::optional<QString> token = await(auth.login());
        QVERIFY2(token, qPrintable(m_backend.lastLoginError()));
        QCOMPARE(*token, m_backend.currentToken());
        const auto logins = m_backend.requestsTo(FakeWalletBackend::kLoginPath);
        QCOMPARE(logins.size(), 1);
        const Json body = *logins[0].json();
        QStringList keys;
        // Walking the parsed body gives the order on the wire because Json keeps the keys in their
        // order instead of sorting them.
        for (auto it = body.begin(); it != body.end(); ++it)
            keys.append(QString::fromStdString(it.key()));
        QCOMPARE(keys, FakeWalletBackend::loginKeyOrder());
        QCOMPARE(qv::json::text(body, {"deviceId"}), m_net->storage().readDbUuid());
        QCOMPARE(qv::json::text(body, {"publicKey"}).size(), 44);
        QCOMPARE(logins[0].header("content-type"), QByteArray("application/json; charset=utf-8"));
        // login() itself stores nothing: only the renewal does.
        QVERIFY(!m_net->storage().token());
    }

    void deviceLoginWithoutSeedSendsNothing()
    {
        // This setting is shared by all tests of the class, unlike the fixture, so init() does not
        // bring the seed back.
        AppConfig::instance().set(QLatin1String(DeviceLoginSigner::kSeedSetting), QString());
        SystemAuthService auth(config());
        const auto token = await(auth.login());
        // The seed is restored before the checks, because a failing QVERIFY leaves the method at
        // once and the tests after it would run without a seed.
        AppConfig::instance().set(QLatin1String(DeviceLoginSigner::kSeedSetting), qv::test::testDeviceLoginSeed());
        QVERIFY(!token);
        QCOMPARE(m_backend.requests().size(), 0);
    }

    // Success statuses other than 200 and missing bodies are thrown; a body
    // without an integer code gives null.
    void answersThatThrow_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("message");

        QTest::newRow("201 with error body") << 201 << QByteArray(R"({"code":7,"message":"busy"})") << true
                                             << qint64(7) << QStringLiteral("busy");
        QTest::newRow("201 with msg") << 201 << QByteArray(R"({"code":8,"msg":"later"})") << true << qint64(8)
                                      << QStringLiteral("later");
        // The code is the string "7", not a number, so this body does not count as an error
        // description and the result is null instead of a throw.
        QTest::newRow("201 without integer code") << 201 << QByteArray(R"({"code":"7","message":"x"})") << false
                                                  << qint64(0) << QString();
        // No body to take a code from: the thrown error has code 2 and the text "unknown", while
        // its status stays 200. A JSON null is treated the same way.
        QTest::newRow("200 without body") << 200 << QByteArray() << true << qint64(2) << QStringLiteral("unknown");
        QTest::newRow("200 with JSON null") << 200 << QByteArray("null") << true << qint64(2)
                                            << QStringLiteral("unknown");
        QTest::newRow("200 not JSON") << 200 << QByteArray("<html>") << false << qint64(0) << QString();
    }
    void answersThatThrow()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, throws);
        QFETCH(qint64, code);
        QFETCH(QString, message);
        // Captured by value, because the route stays in the backend after this method has
        // returned, until the next init() clears it.
        m_backend.routes.insert(kServerPath, [status, body](const FakeHttpResponder::Request &) {
            return FakeHttpResponder::Reply{status, body, "application/json"};
        });
        RequestImlp client(config());
        const Answer a = getProbe(client);
        QVERIFY(!a.json);
        QCOMPARE(a.error.has_value(), throws);
        if (throws) {
            QCOMPARE(a.error->code, code);
            QCOMPARE(a.error->message, message);
            QCOMPARE(a.error->statusCode, std::optional<int>(status));
            // For the first row this reads "RequestError: [7] busy"; the HTTP status is not part
            // of the text.
            QCOMPARE(a.error->toString(), QStringLiteral("RequestError: [%1] %2").arg(code).arg(message));
        }
        // None of these answers is sent again, whether it was thrown or turned into null.
        QCOMPARE(m_backend.countTo(kServerPath), 1);
    }

    void offlineSendsNothing()
    {
        m_net->connectivity->setKind(QStringLiteral("none"));
        RequestImlp client(config());
        // The spy has to be connected before the probe runs, as it records only signals emitted
        // after its creation.
        QSignalSpy refused(&config(), &ConfigService::requestRefusedOffline);
        QVERIFY(!getProbe(client).json);
        QCOMPARE(m_backend.requests().size(), 0);
        // The wallet screens show the offline notice on this.
        QCOMPARE(refused.size(), 1);
    }

    void retiredVendorHostIsRefused()
    {
        // The base address is handed to the client directly, so the configured backend address
        // plays no part here.
        const QString retired = QStringLiteral("http://api.retired-wallet-vendor.invalid:%1/api").arg(m_backend.port());
        RequestImlp client(config(), retired);
        QVERIFY(!getProbe(client).json);
        // The host is compared without regard to case, and an address with a path still counts. A
        // null address is not taken for a retired one.
        QVERIFY(ConfigService::isRetiredWalletVendorHost(QStringLiteral("https://RETIRED-WALLETAPI.example/x")));
        QVERIFY(!ConfigService::isRetiredWalletVendorHost(QString()));
        QCOMPARE(m_backend.requests().size(), 0);
    }

    // The log description of each failure kind.
    void errorDescriptions_data()
    {
        // The kind travels through the data table as an int and is cast back in
        // errorDescriptions().
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        using K = Request::ErrorKind;
        QTest::newRow("connection timeout")
            << int(K::connectionTimeout)
            << QStringLiteral("Connection timeout: Server did not respond within the specified time, please check "
                              "your network connection or try again later");
        QTest::newRow("send timeout") << int(K::sendTimeout)
                                      << QStringLiteral("Send timeout: Request data send timeout, please check your "
                                                        "network and try again");
        QTest::newRow("receive timeout")
            << int(K::receiveTimeout)
            << QStringLiteral("Receive timeout: Server response receive timeout, please try again later");
        QTest::newRow("bad certificate") << int(K::badCertificate)
                                         << QStringLiteral("Certificate error: Server certificate verification "
                                                           "failed, please check your network environment or "
                                                           "contact administrator");
        QTest::newRow("bad response") << int(K::badResponse)
                                      << QStringLiteral("Response error: Server returned error status code 503");
        QTest::newRow("cancelled") << int(K::cancelled) << QStringLiteral("Request cancelled");
        QTest::newRow("connection error") << int(K::connectionError)
                                          << QStringLiteral("Network error: Unable to connect to server, please "
                                                            "check your network connection or confirm server "
                                                            "address");
        QTest::newRow("other") << int(K::unknown) << QStringLiteral("Unknown error: boom");
    }
    void errorDescriptions()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        // Each row gets the same status and detail. Only the bad response text shows the 503 and
        // only the unknown one shows "boom"; the others are fixed.
        QCOMPARE(Request::describe(Request::ErrorKind(kind), 503, QStringLiteral("boom")), text);
    }

    void logBodyIsOneShortLine()
    {
        // A carriage return with its line feed becomes one blank, not two. The limit of 80 is
        // inclusive: 80 characters stay whole, and 81 are cut to 80 with three dots added.
        QCOMPARE(Request::logBody("a\r\nb\nc"), QStringLiteral("a b c"));
        QCOMPARE(Request::logBody(QByteArray(81, 'x')), QString(80, u'x') + QStringLiteral("..."));
        QCOMPARE(Request::logBody(QByteArray(80, 'x')), QString(80, u'x'));
    }

    // The address check answers from the stored verdicts and asks nobody.
    void checkRosterReadsStoredVerdicts()
    {
        const CheckAddressInfo verdict{QStringLiteral("0xabc"), QStringLiteral("eoa"), QStringLiteral("risk"),
                                       QStringLiteral("warn"), true, std::nullopt};
        // Written into the same boxes the configuration uses, which is where the roster looks the
        // address up.
        RiskManager::getInstance(m_net->boxes).addHiveRisk(QStringLiteral("0xabc"), verdict);
        CheckRoster roster(config());
        QCOMPARE(roster.checkAddress(QStringLiteral("0xabc")), std::optional<CheckAddressInfo>(verdict));
        QCOMPARE(roster.checkAddress(QStringLiteral("0xdef")), std::nullopt);
        QCOMPARE(m_backend.requests().size(), 0);
        // Pins the key order and shows that the unset isNoPrompt is written as null, not left out.
        QCOMPARE(CheckRoster::toJson(verdict).dump(),
                 std::string("{\"address\":\"0xabc\",\"addressType\":\"eoa\",\"type\":\"risk\",\"action\":\"warn\","
                             "\"disable\":true,\"isNoPrompt\":null}"));
    }

    // The configuration request goes to the default origin, whatever backend
    // address the configuration in force names; query in order.
    void configRequestUsesDefaultOrigin()
    {
        FakeWalletBackend other;
        QVERIFY(other.listen());
        m_net = std::make_unique<qv::test::WalletNetFixture>();
        QVERIFY(m_net->start(true, QStringLiteral(R"({"is_ios_review":false,"api_base_url":"%1"})").arg(other.origin())));
        // Makes sure the stored configuration really is in force. Otherwise the empty log of the
        // other backend would prove nothing.
        QCOMPARE(config().baseUrl(), other.origin());
        // m_backend is the default origin, set in initTestCase(). The address it returns differs
        // from both backends, so the answer can only come from this response.
        m_backend.appConfig = Json{{"is_ios_review", false}, {"api_base_url", "https://wallet.example"}};

        SystemAppService service(config());
        const auto answer = await(service.getSystemAppConfig(QStringLiteral("42")));
        QVERIFY(answer);
        QCOMPARE(answer->apiBaseUrl, std::optional<QString>(QStringLiteral("https://wallet.example")));
        QCOMPARE(other.requests().size(), 0);
        const auto requests = m_backend.requestsTo(FakeWalletBackend::kConfigPath);
        QCOMPARE(requests.size(), 1);
        const QList<QPair<QString, QString>> query{{QStringLiteral("platform"), QStringLiteral("macos")},
                                                   {QStringLiteral("build"), QStringLiteral("42")}};
        // Comparing lists, not maps, also fixes the order of the two parameters.
        QCOMPARE(requests[0].query, query);
    }
};

QV_TEST_GUILESS_MAIN(TestWalletRequest)

} // namespace tst_wallet_request

#include "tst_wallet_request.moc"
