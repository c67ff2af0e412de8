/*
 * Checks how the gate keeps the credentials of two account systems apart while storing the active
 * provider in a preference file and the tokens in secure storage. Each test gets a new file and a
 * new keyring service name, seeds them if needed, then builds a gate and hydrates it so that it
 * reads what is stored. A second gate on the same storage plays another window or a restart, which
 * separates what was saved from what is merely held in memory. Some tests also sign in against a
 * fake server to obtain real-looking tokens and count renewal calls.
 */
#include "app/im/account/auth_provider_gate.h"
#include "app/im/account/halvento_auth_api.h"
#include "app/im/account/quorvex_auth_api.h"
#include "fakes/fake_account_services.h"
#include "fakes/fake_rest_server.h"
#include "platform/log.h"
#include "platform/secure_storage.h"
#include "testutil/test_main.h"

#include <QTemporaryDir>
#include <QTest>

namespace tst_auth_provider_gate {

// Runs inside with_test_keyring.sh: the tokens land in a real Secret Service.
class TestAuthProviderGate : public QObject
{
    Q_OBJECT
private:
    // One directory serves the whole run and is removed with the test object. Tests are kept apart
    // by the file name inside it, not by the directory.
    QTemporaryDir m_dir;
    QStringList m_log;
    // Numbers both the preference file and the keyring service. Keyring entries outlive a test
    // because cleanup() does not delete them, so reusing a number would let one test see the
    // tokens of another.
    int m_round = 0;
    QString m_prefsPath;
    std::unique_ptr<SecureStorage> m_secure;

    // The gate receives a plain pointer to m_secure and does not own it, so a gate must not live
    // beyond the test that made it: init() replaces that object. Pass false to get a gate that has
    // not yet read secure storage.
    std::unique_ptr<AuthProviderGate> newGate(bool hydrated = true)
    {
        auto gate = std::make_unique<AuthProviderGate>(PreferenceStore(m_prefsPath), m_secure.get());
        if (hydrated)
            QCoro::waitFor(gate->hydrate());
        return gate;
    }
    // Returns an empty array if the file cannot be opened. A check that some text is absent would
    // then pass by itself, so pair it with a check for text that must be present.
    QByteArray prefsFile() const
    {
        QFile f(m_prefsPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Drops the read status and returns the value alone. To prove that an entry is gone, read it
    // directly and compare the status with NotFound, as the tests below do.
    QString secret(QStringView key) const { return QCoro::waitFor(m_secure->read(key.toString())).value; }

private slots:
    void init()
    {
        // A fresh preference file and keyring service per test.
        ++m_round;
        m_prefsPath = m_dir.filePath(QStringLiteral("prefs-%1.json").arg(m_round));
        m_secure = std::make_unique<SecureStorage>(QStringLiteral("qv.test.gate.%1").arg(m_round));
        m_log.clear();
        qv::log::setSink([this](const QString &line) { m_log.append(line); });
    }
    void cleanup() { qv::log::setSink({}); }

    void currentProvider_data()
    {
        QTest::addColumn<QString>("stored"); // "" for none
        QTest::addColumn<QString>("jwt");    // "" for none
        QTest::addColumn<QString>("provider"); // "" for none
        QTest::newRow("stored halvento") << "halvento" << "" << "halvento";
        QTest::newRow("stored quorvex") << "quorvex" << "" << "quorvex";
        // An unrecognised provider name is ignored and the stored product token decides instead.
        // The placeholder text N/A counts as no token, so the next row ends with no provider.
        QTest::newRow("other text with usable JWT") << "wechat" << "jwt-1" << "quorvex";
        QTest::newRow("other text with N/A JWT") << "wechat" << "N/A" << "";
        QTest::newRow("nothing stored, usable JWT") << "" << "jwt-1" << "quorvex";
        QTest::newRow("nothing at all") << "" << "" << "";
    }
    void currentProvider()
    {
        QFETCH(QString, stored);
        QFETCH(QString, jwt);
        QFETCH(QString, provider);
        // The storage is filled before the gate exists, because hydrate() is what loads it. Empty
        // columns write nothing, which keeps a missing entry distinct from an empty one.
        PreferenceStore prefs(m_prefsPath);
        if (!stored.isEmpty())
            prefs.setString(QStringLiteral("auth_provider"), stored);
        if (!jwt.isEmpty())
            QVERIFY(QCoro::waitFor(m_secure->write(QStringLiteral("quorvex_jwt_token"), jwt)).ok());
        auto gate = newGate();
        QCOMPARE(gate->currentProvider().value_or(QString()), provider);
        // Having no provider behaves like the product side here: login type 0 and wallet features
        // on. Only a partner session changes both.
        QCOMPARE(gate->imLoginType(), provider == "halvento" ? QStringLiteral("3") : QStringLiteral("0"));
        QCOMPARE(gate->walletFeaturesEnabled(), provider != "halvento");
    }

    // The inactive provider's credentials are never handed out, and the two
    // accounts are never held together.
    void mutualExclusion()
    {
        auto gate = newGate();
        QVERIFY(QCoro::waitFor(gate->applyLoginSuccess("q-jwt", "quorvex", QStringLiteral("q-refresh"))));
        QCOMPARE(gate->currentAuthToken().value_or(""), QStringLiteral("q-jwt"));
        QCOMPARE(gate->quorvexRefreshTokenOrNil().value_or(""), QStringLiteral("q-refresh"));
        // Storing partner tokens during a product session reports success, yet neither getter
        // hands them out. The return value therefore says nothing about which provider is active.
        QVERIFY(QCoro::waitFor(gate->setHalventoTokens("h-sneak", QStringLiteral("h-sneak-r"))));
        QVERIFY(!gate->halventoAccessTokenOrNil());
        QVERIFY(!gate->halventoRefreshTokenOrNil());

        QVERIFY(QCoro::waitFor(gate->applyLoginSuccess("h-access", "halvento", QStringLiteral("h-refresh"))));
        QVERIFY(gate->isHalventoSession());
        // Emptied so that the whole log can be compared: asking for the product token in a partner
        // session must write exactly this one line.
        m_log.clear();
        QVERIFY(!gate->quorvexJwtOrNil());
        QCOMPARE(m_log, QStringList{"【账户体系互斥】当前是 Qv.Vuru 会话，拒绝提供 Quorvex 凭据"});
        QVERIFY(!gate->quorvexRefreshTokenOrNil());
        QCOMPARE(gate->currentAuthToken().value_or(""), QStringLiteral("h-access"));
        QCOMPARE(gate->halventoRefreshTokenOrNil().value_or(""), QStringLiteral("h-refresh"));
        // The product tokens are gone from the keyring too, not merely hidden.
        QCOMPARE(QCoro::waitFor(m_secure->read("quorvex_jwt_token")).status, SecureStorage::Status::NotFound);
        QCOMPARE(QCoro::waitFor(m_secure->read("quorvex_refresh_token")).status, SecureStorage::Status::NotFound);
        QCOMPARE(secret(u"halvento_access_token"), QStringLiteral("h-access"));

        // A refresh without a new refresh token keeps the stored one.
        QVERIFY(QCoro::waitFor(gate->setHalventoTokens("h-access-2")));
        auto other = newGate(); // another window after its hydrate
        QCOMPARE(other->halventoAccessTokenOrNil().value_or(""), QStringLiteral("h-access-2"));
        QCOMPARE(other->halventoRefreshTokenOrNil().value_or(""), QStringLiteral("h-refresh"));

        // The placeholder N/A is treated as no token, so the getter returns nothing rather than
        // passing the text on as a credential.
        QVERIFY(QCoro::waitFor(gate->setHalventoTokens("N/A")));
        QVERIFY(!gate->halventoAccessTokenOrNil());

        // Read before the sign-out and compared with a new gate afterwards. The sign-out removes
        // the provider and the tokens but must leave the device id, which identifies the
        // installation rather than the account.
        const QString device = gate->deviceId();
        QVERIFY(QCoro::waitFor(gate->clearAllCredentials()));
        QVERIFY(!gate->currentProvider());
        QVERIFY(!gate->currentAuthToken());
        QCOMPARE(QCoro::waitFor(m_secure->read("halvento_refresh_token")).status, SecureStorage::Status::NotFound);
        QVERIFY(!PreferenceStore(m_prefsPath).contains("auth_provider"));
        QCOMPARE(newGate()->deviceId(), device); // survives sign-out
    }

    void deviceIdIsMadeOnce()
    {
        // No hydration is needed, since the device id lives in the preference file and not in
        // secure storage.
        auto gate = newGate(false);
        const QString id = gate->deviceId();
        QVERIFY(id.startsWith(QStringLiteral("desktop-")));
        // The prefix desktop- is 8 characters long, so the rest must parse as a UUID.
        // QUuid::fromString() gives a null id for malformed text.
        QVERIFY(!QUuid::fromString(id.mid(8)).isNull());
        QCOMPARE(gate->deviceId(), id);
        // A second gate must find the saved id instead of making another one. The line after reads
        // the file through a separate store and expects the same value.
        QCOMPARE(newGate(false)->deviceId(), id);
        QCOMPARE(PreferenceStore(m_prefsPath).getString("halvento_device_id"), id);
    }

    // Tokens an older program left in the preference file move into secure storage.
    void legacyTokensMoveOutOfThePreferences()
    {
        {
            // The inner block ends this store before the gate opens the same file, so two writers
            // do not overlap.
            PreferenceStore prefs(m_prefsPath);
            prefs.setString("auth_provider", "quorvex");
            prefs.setString("quorvex_jwt_token", "legacy-jwt");
            prefs.setString("quorvex_refresh_token", "legacy-refresh");
            prefs.setString("halvento_device_id", "desktop-x");
        }
        // Gives the refresh token a value in both places. The one in secure storage must win,
        // while the access token exists only in the file and has to be moved.
        QVERIFY(QCoro::waitFor(m_secure->write("quorvex_refresh_token", "newer-refresh")).ok());
        auto gate = newGate();
        QCOMPARE(gate->quorvexJwtOrNil().value_or(""), QStringLiteral("legacy-jwt"));
        QCOMPARE(gate->quorvexRefreshTokenOrNil().value_or(""), QStringLiteral("newer-refresh"));
        QCOMPARE(secret(u"quorvex_jwt_token"), QStringLiteral("legacy-jwt"));
        const QByteArray file = prefsFile();
        // The word legacy occurs in both old values and _token in both old keys, so these two
        // checks cover values and key names. The device id must remain, which also shows that the
        // file was really read.
        QVERIFY(!file.contains("legacy"));
        QVERIFY(!file.contains("_token"));
        QVERIFY(file.contains("desktop-x"));
        QCOMPARE(gate->deviceId(), QStringLiteral("desktop-x"));
    }

    // A refused token renewed for the window's services: a partner session
    // renews at the partner service and keeps the new pair; a product session
    // answers its own token (the session renews it) and sends nothing; a
    // refused renewal answers none and changes nothing stored.
    void renewedAuthToken_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<bool>("validRefresh");
        QTest::addColumn<QString>("expected"); // "new", "jwt" or "" for none
        QTest::newRow("partner renews") << "halvento" << true << "new";
        QTest::newRow("partner, refused refresh") << "halvento" << false << "";
        QTest::newRow("product answers its token") << "quorvex" << true << "jwt";
    }
    void renewedAuthToken()
    {
        QFETCH(QString, provider);
        QFETCH(bool, validRefresh);
        QFETCH(QString, expected);
        FakeRestServer server;
        QVERIFY(server.listen());
        server.pointConfigHere();
        FakeAccountServices accounts(server);

        auto gate = newGate();
        HalventoAuthApi halvento;
        // Signs in through the fake service even for the product row, because the partner rows
        // need a refresh token that the service knows. The refused row swaps in a text it never
        // issued.
        const HalventoLoginResult login = QCoro::waitFor(halvento.loginWithEmailCode("123456", gate->deviceId(), "a@x.com"));
        QVERIFY(login.success);
        const QString refresh = validRefresh ? *login.refreshToken : QStringLiteral("refresh-unknown");
        QVERIFY(QCoro::waitFor(gate->applyLoginSuccess(provider == u"halvento" ? *login.accessToken : QStringLiteral("jwt"),
                                                       provider, refresh)));
        const QString accessBefore = gate->currentAuthToken().value_or("");

        const std::optional<QString> renewed = QCoro::waitFor(gate->renewedAuthToken());
        // Counted right after the renewal and before any further gate is built, so the number
        // belongs to this one call.
        const int refreshCalls = server.requestCount("POST", QStringLiteral("/api/auth/v1/refresh"));
        // The new token cannot be known in advance, so it is checked by being non-empty and
        // different from the old one.
        if (expected == u"new") {
            QVERIFY(renewed && !renewed->isEmpty() && *renewed != accessBefore);
            QCOMPARE(refreshCalls, 1);
            QCOMPARE(gate->currentAuthToken(), renewed);
            // The fallback is the old refresh token, so a missing one fails this check just as an
            // unchanged one does.
            QVERIFY(gate->halventoRefreshTokenOrNil().value_or(refresh) != refresh);
            QCOMPARE(newGate()->currentAuthToken(), renewed); // stored, not only in memory
        } else {
            QCOMPARE(renewed, expected.isEmpty() ? std::nullopt : std::optional<QString>(expected));
            // A refused partner renewal still costs one request and is not repeated. A product
            // session sends none and returns the token it already holds.
            QCOMPARE(refreshCalls, provider == u"halvento" ? 1 : 0);
            QCOMPARE(gate->currentAuthToken().value_or(""), accessBefore);
        }
    }

    // A whole sign-in and refresh against the fake services: no token in the
    // preference file or in any log line.
    void signInAndRefreshLeaveNoTokenInTheClear()
    {
        FakeRestServer server;
        QVERIFY(server.listen());
        server.pointConfigHere();
        FakeAccountServices accounts(server);
        QStringList tokens;

        auto gate = newGate();
        HalventoAuthApi halvento;
        const HalventoLoginResult login = QCoro::waitFor(halvento.loginWithEmailCode("123456", gate->deviceId(), "a@x.com"));
        QVERIFY(login.success);
        QVERIFY(QCoro::waitFor(gate->applyLoginSuccess(*login.accessToken, "halvento", login.refreshToken)));
        const HalventoLoginResult refreshed = QCoro::waitFor(halvento.refreshAccessToken(*gate->halventoRefreshTokenOrNil()));
        QVERIFY(refreshed.success);
        QVERIFY(QCoro::waitFor(gate->setHalventoTokens(*refreshed.accessToken, refreshed.refreshToken)));
        // Partner tokens take positions 0 to 3, and the product ones added later take 4 to 7. The
        // check with at(6) relies on this order, so append new entries at the end.
        tokens << *login.accessToken << *login.refreshToken << *refreshed.accessToken << *refreshed.refreshToken;

        QuorvexAuthApi quorvex;
        const Json signIn = QCoro::waitFor(quorvex.loginWithEmailCode("123456", "a@x.com"));
        const QString jwt = qv::json::text(signIn["data"], {"token"});
        const QString refresh = qv::json::text(signIn["data"], {"refresh_token"});
        // Signs in with the product account on the same gate, so one preference file and one log
        // see the tokens of both providers.
        QVERIFY(QCoro::waitFor(gate->applyLoginSuccess(jwt, "quorvex", refresh)));
        const Json renewed = QCoro::waitFor(quorvex.refreshToken(*gate->quorvexRefreshTokenOrNil()));
        QVERIFY(QCoro::waitFor(gate->setQuorvexTokens(qv::json::text(renewed["data"], {"token"}),
                                                      qv::json::text(renewed["data"], {"refresh_token"}))));
        tokens << jwt << refresh << qv::json::text(renewed["data"], {"token"}) << qv::json::text(renewed["data"], {"refresh_token"});
        QCOMPARE(newGate()->quorvexJwtOrNil().value_or(""), tokens.at(6));

        const QByteArray file = prefsFile();
        // Shows that the file exists and was written, since the absence checks below would pass on
        // an empty result.
        QVERIFY(file.contains("auth_provider"));
        for (const QString &token : tokens) {
            // An empty token would be found in any text, so this reports a missing token as such
            // instead of as a leak.
            QVERIFY(!token.isEmpty());
            QVERIFY2(!file.contains(token.toUtf8()), "a token reached the preference file");
            for (const QString &line : m_log)
                QVERIFY2(!line.contains(token), qPrintable(line));
        }
    }
};

QV_TEST_GUILESS_MAIN(TestAuthProviderGate)

} // namespace tst_auth_provider_gate

#include "tst_auth_provider_gate.moc"
