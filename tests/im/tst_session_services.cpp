/*
 * Runs a session's services against the harness's fake REST and IM servers, covering restoring a
 * sign-in at start-up, signing out, the unread badge, and a secondary window following the main
 * window's token. A test seeds preferences, secure storage or the database and scripts the server
 * replies, then runs bootstrap, sign-in or restore to its end. It then compares the state of the
 * services with what the servers, database and stores recorded. Seeding and scripting have to come
 * before the call that reads them. The harness is started before each test and dropped after it,
 * so each test prepares its own state.
 */
#include "im/session_harness.h"

#include "app/core/l10n/app_strings.h"
#include "platform/window_context.h"
#include "testutil/test_main.h"

#include <QSignalSpy>
#include <QTest>

namespace tst_session_services {

namespace {

// The alarm type and the id together address a conversation elsewhere: the draft key "4:p1" and
// setMuted(4, "p1") both mean the row made by conversation(4, "p1", n). The id also serves as the
// title.
Conversation conversation(int alarmType, const QString &id, int unread)
{
    Conversation c;
    c.alarmType = alarmType;
    c.dataId = id;
    c.title = id;
    c.updatedAt = QDateTime::currentDateTime();
    c.unread = unread;
    return c;
}

} // namespace

class TestSessionServices : public SessionTestCase
{
    Q_OBJECT
private slots:
    // Starts the harness without signing in, so a test can seed a saved user or tokens before it
    // first asks for the main session.
    void init() { QVERIFY(startHarness()); }
    void cleanup() { h.reset(); }

    // --- start-up -----------------------------------------------------------------------

    void bootstrapWithoutSavedUser()
    {
        SessionServices &s = h->mainSession();
        // Booting is true from construction on, not from the call to bootstrap(); bootstrap() is
        // what ends it, also when there is nobody to restore.
        QVERIFY(s.signIn().booting());
        h->wait(s.lifecycle().bootstrap());
        QVERIFY(!s.signIn().booting());
        QVERIFY(!s.user());
        QVERIFY(!s.imOnline());
        // Without a user the database is still opened, under the uid "guest".
        QCOMPARE(h->database->currentUid(), std::optional<QString>(QStringLiteral("guest")));
        // With nothing saved, a start sends no REST envelope and no packet of type 0, the IM
        // login.
        QVERIFY(h->rest->envelopes().isEmpty());
        QCOMPARE(h->im->countOfType(0), 0);
        QVERIFY(h->gate->isHydrated());
    }

    // Saved user, e-mail and a provider token with more than 60 s left: HTTP
    // login then TCP login, no provider refresh; the newData text in key order.
    void bootstrapAutoLogin()
    {
        // 3600 s is far above the 60 s limit, so the stored provider token is used as it is.
        const QString providerJwt = h->seedSignedIn(3600);
        const QString imToken = h->jwt(30 * 86400, QStringLiteral("im"));
        // The reply must be scripted before bootstrap(), which sends the login request itself.
        h->answerImHttpLogin(h->authedInfo(QStringLiteral("u1"), imToken));
        SessionServices &s = h->mainSession();
        h->wait(s.lifecycle().bootstrap());

        QVERIFY2(s.imOnline(), qPrintable(s.signIn().lastError().value_or(QString())));
        QVERIFY(!s.signIn().booting());
        QCOMPARE(s.user()->userUid, QStringLiteral("u1"));
        // From here on REST calls carry the IM token out of the login reply, not the provider
        // token that was used to get it.
        QCOMPARE(s.restClient().token, std::optional<QString>(imToken));
        QCOMPARE(h->accountRequests(QStringLiteral("/api/token/refresh")), 0);
        const auto logins = h->rest->envelopes(1017, -1, -1);
        QCOMPARE(logins.size(), 1);
        // Compared as text and not as parsed JSON, so the order of the keys and the quotes around
        // "0" count too. The provider token travels as loginPsw and the gate's device id as
        // installId.
        QCOMPARE(logins[0].newData,
                 QStringLiteral(R"({"appKey":"0123456789abcdef0123456789abcdef","loginName":"user@example.org",)"
                                R"("loginPsw":"%1","loginType":"0","clientVersion":"1.0.0-desktop",)"
                                R"("deviceInfo":"Quorvex Desktop","slot":"pc","installId":"%2"})")
                     .arg(providerJwt, h->gate->deviceId()));
        QVERIFY(h->gate->deviceId().startsWith(QStringLiteral("desktop-")));
        const auto tcpLogins = h->im->packetsOfType(0);
        QCOMPARE(tcpLogins.size(), 1);
        // Signing in moves the chat database and the favorites to the user's uid; a logout moves
        // them back to "guest".
        QCOMPARE(h->database->currentUid(), std::optional<QString>(QStringLiteral("u1")));
        QCOMPARE(h->favorites->currentUid(), QStringLiteral("u1"));
        // Both timers belong to a signed-in session; logoutClearsAndKeeps checks that they stop
        // again.
        QVERIFY(s.tokens().timer().isActive());
        QVERIFY(s.roster().timer().isActive());
        // The refresh token and the IM token are in secure storage, not in the file or the log.
        QCOMPARE(h->storedRefreshToken().token, QStringLiteral("im-refresh-1"));
        QCOMPARE(h->storedRefreshToken().uid, QStringLiteral("u1"));
        QVERIFY(h->secret(SavedUserStore::kSecretKey).value.contains(imToken));
        QVERIFY(h->prefs->getString(SavedUserStore::kPreferenceKey).contains(QStringLiteral("\"u1\"")));
        // These follow the checks that the tokens were stored, so a token that was never saved
        // cannot pass for one that was kept out of the file and the log.
        QVERIFY(!h->leaked(imToken));
        QVERIFY(!h->leaked(QStringLiteral("im-refresh-1")));
        QVERIFY(!h->leaked(providerJwt));
    }

    // A delegated credential never signs in over HTTP at start-up; the IM
    // refresh token brings the login back.
    void bootstrapDelegatedUsesRefreshToken()
    {
        h->seedSignedIn();
        // Set on top of a complete seeded sign-in: the provider token is there, and the flag alone
        // has to keep it from being used.
        h->prefs->setBool(QStringLiteral("pc_delegated_credential"), true);
        h->seedRefreshToken(QStringLiteral("im-refresh-1"), QStringLiteral("u1"));
        h->answerImRefresh(h->refreshOk(QStringLiteral("u1"), QStringLiteral("im-new")));
        SessionServices &s = h->mainSession();
        h->wait(s.lifecycle().bootstrap());
        // The same seeding without the flag gives one 1017 login in bootstrapAutoLogin; here the
        // single request is the 1021 refresh.
        QVERIFY(h->rest->envelopes(1017, -1, -1).isEmpty());
        QCOMPARE(h->rest->envelopes(1021, -1, -1).size(), 1);
        QVERIFY(s.imOnline());
        QCOMPARE(s.user()->token, QStringLiteral("im-new"));
        // A refresh also replaces the refresh token: im-refresh-1 was sent, im-refresh-2 came back
        // and is stored, with an expiry 60 days after the harness clock.
        QCOMPARE(h->storedRefreshToken().token, QStringLiteral("im-refresh-2"));
        QCOMPARE(h->storedRefreshToken().expiresMs, h->clockMs + 60 * SessionHarness::kDayMs);
        // The main window's new token is what a fresh start reads back.
        const auto reread = h->wait(SavedUserStore(*h->prefs, h->secrets.get()).load());
        // Read through a second store over the same preferences and secrets, so this proves the
        // token was written and not just held by the session in memory.
        QCOMPARE(reread->token, QStringLiteral("im-new"));
    }

    // No provider token: the saved user comes back through the refresh token alone.
    void bootstrapRestoresFromRefreshToken()
    {
        // Only the saved user and the refresh token are seeded, so there is no provider credential
        // to log in with over HTTP.
        h->seedSavedUser(h->savedUser(QStringLiteral("u1"), QStringLiteral("im-old")));
        h->seedRefreshToken(QStringLiteral("im-refresh-1"), QStringLiteral("u1"));
        h->answerImRefresh(h->refreshOk(QStringLiteral("u1"), QStringLiteral("im-new")));
        SessionServices &s = h->mainSession();
        h->wait(s.lifecycle().bootstrap());
        QVERIFY(s.imOnline());
        QVERIFY(!s.signIn().lastError());
        // value(0) gives a default envelope when no request was sent, instead of reading past the
        // end of the list.
        const auto body = h->rest->envelopes(1021, -1, -1).value(0).newDataJson();
        QVERIFY(body);
        // The refresh token goes out together with the uid it was stored for.
        QCOMPARE(qv::json::dump(*body), std::string(R"({"refresh_token":"im-refresh-1","uid":"u1"})"));
        QCOMPARE(h->im->packetsOfType(0).size(), 1);
    }

    // A saved user that is not JSON is ignored: the window starts signed out.
    void badSavedUserIgnored()
    {
        // Written straight into the preferences, past the store, because the store itself would
        // write valid JSON. The outcome has to match a start with no saved user: signed out, with
        // the database under "guest".
        h->prefs->setString(SavedUserStore::kPreferenceKey, QStringLiteral("{not json"));
        SessionServices &s = h->mainSession();
        h->wait(s.lifecycle().bootstrap());
        QVERIFY(!s.user());
        QCOMPARE(h->database->currentUid(), std::optional<QString>(QStringLiteral("guest")));
    }

    // A token an older version left in the preference file moves to secure storage.
    void legacyTokenMovedOutOfPreferences()
    {
        UserEntity u = h->savedUser(QStringLiteral("u1"), QStringLiteral("legacy-token"));
        // The whole user record, token included, goes into the preference file as plain JSON,
        // which is the old layout.
        h->prefs->setString(SavedUserStore::kPreferenceKey, qv::json::dumpText(u.toJson()));
        h->prefs->setString(ImRefreshTokenStore::kTokenKey, QStringLiteral("legacy-refresh"));
        SessionServices &s = h->mainSession();
        h->wait(s.lifecycle().bootstrap()); // the restore reads (and moves) the refresh token
        // The move must not lose the token for the running session: it is still in the user held
        // in memory.
        QCOMPARE(s.user()->token, QStringLiteral("legacy-token"));
        // Searches the text of the preference file, so a copy left behind after the move would be
        // found. The two checks after these show that the values arrived in secure storage.
        QVERIFY(!h->preferenceFileText().contains("legacy-token"));
        QVERIFY(!h->preferenceFileText().contains("legacy-refresh"));
        QVERIFY(h->secret(SavedUserStore::kSecretKey).value.contains(QStringLiteral("legacy-token")));
        QCOMPARE(h->secret(ImRefreshTokenStore::kTokenKey).value, QStringLiteral("legacy-refresh"));
    }

    // --- IM login failures ----------------------------------------------------------------

    // --- sign-out and reconnection --------------------------------------------------------

    void logoutClearsAndKeeps()
    {
        // The database has to be open and switched to u1 before the row is written; otherwise the
        // conversation would not be among u1's data when the sign-in loads the list.
        QVERIFY(h->wait(h->database->init()));
        QVERIFY(h->wait(h->database->switchUser(QStringLiteral("u1"))));
        QVERIFY(h->wait(h->database->upsertConversation(conversation(4, QStringLiteral("p1"), 2))));
        h->prefs->setString(QStringLiteral("chat_draft:u1:4:p1"), QStringLiteral("draft"));
        QVERIFY(h->signIn(QStringLiteral("im-token")));
        SessionServices &s = h->mainSession();
        QCOMPARE(s.conversations().list().size(), 1);
        // The preference key holds prefix, uid, alarm type and id; the map in memory drops the
        // first two, so "chat_draft:u1:4:p1" is found under "4:p1".
        QCOMPARE(s.conversations().drafts().value(QStringLiteral("4:p1")), QStringLiteral("draft"));

        h->wait(s.lifecycle().logout());
        QVERIFY(!s.user());
        QVERIFY(!s.imOnline());
        QVERIFY(s.conversations().list().isEmpty() && s.roster().friends().isEmpty() && s.roster().groups().isEmpty());
        QVERIFY(s.conversations().drafts().isEmpty());
        // Database, favorites and mutes all have to go back to "guest"; one left on u1 would show
        // that user's data to whoever comes next.
        QCOMPARE(h->database->currentUid(), std::optional<QString>(QStringLiteral("guest")));
        QCOMPARE(h->favorites->currentUid(), QStringLiteral("guest"));
        QCOMPARE(h->mutes->currentUid(), QStringLiteral("guest"));
        QCOMPARE(h->mediaCacheClears, 1);
        // The saved user and the refresh token are each split between preferences and secure
        // storage, so both places are checked for both of them.
        QVERIFY(!h->prefs->contains(SavedUserStore::kPreferenceKey));
        QCOMPARE(h->secret(SavedUserStore::kSecretKey).status, SecureStorage::Status::NotFound);
        QCOMPARE(h->secret(ImRefreshTokenStore::kTokenKey).status, SecureStorage::Status::NotFound);
        QVERIFY(!h->prefs->contains(ImRefreshTokenStore::kUidKey));
        QVERIFY(!h->gate->currentProvider());
        QCOMPARE(h->secret(QStringLiteral("quorvex_jwt_token")).status, SecureStorage::Status::NotFound);
        QVERIFY(!s.tokens().timer().isActive() && !s.roster().timer().isActive());
        // Kept: the e-mail of the last sign-in, the draft preference of the user.
        QCOMPARE(s.signIn().savedLoginEmail(), std::optional<QString>(QStringLiteral("user@example.org")));
        QVERIFY(h->prefs->contains(QStringLiteral("chat_draft:u1:4:p1")));
        // The server heard of it.
        const auto out = h->rest->envelopes(-2, -1, -1);
        // One sign-out request, and it still names u1 although the session has no user any more.
        QCOMPARE(out.size(), 1);
        QCOMPARE(out[0].newData, QStringLiteral(R"({"uid":"u1","deviceInfo":"Quorvex Desktop","osType":"2"})"));
        QCOMPARE(h->accountRequests(QStringLiteral("/api/auth/v1/logout")), 0); // not a partner session
    }

    // The partner is told only of a remote logout. The first round passes remote = false and
    // expects silence towards both servers; the second uses the default and expects one request to
    // the partner.
    void logoutOfPartnerSessionTellsPartner()
    {
        const QString logoutPath = QStringLiteral("/api/auth/v1/logout");
        h->seedProvider(QStringLiteral("halvento"), QStringLiteral("h-access"), QStringLiteral("h-refresh"));
        h->seedSavedUser(h->savedUser(QStringLiteral("u1"), QStringLiteral("im")));
        SessionServices &s = h->mainSession();
        h->wait(s.lifecycle().bootstrap());
        h->wait(s.lifecycle().logout(false));
        QCOMPARE(h->accountRequests(logoutPath), 0); // remote = false
        QVERIFY(h->rest->envelopes(-2, -1, -1).isEmpty());
        QVERIFY(!h->gate->currentProvider());

        // The first logout removed the provider and the saved user, so both are seeded again
        // before the same session boots a second time.
        h->seedProvider(QStringLiteral("halvento"), QStringLiteral("h-access"), QStringLiteral("h-refresh"));
        h->seedSavedUser(h->savedUser(QStringLiteral("u1"), QStringLiteral("im")));
        h->wait(s.lifecycle().bootstrap());
        h->wait(s.lifecycle().logout());
        QCOMPARE(h->accountRequests(logoutPath), 1);
        // Looks at the last request of all, so the test relies on nothing being sent after the
        // call to the partner.
        QCOMPARE(h->rest->requests().last().json()->value("accessToken", ""), "h-access");
    }

    // A forced logout ends the session on this machine only: the reason stays behind as the
    // sign-in error and the server gets no sign-out request. With nobody signed in the reason is
    // dropped, so an idle window shows no error.
    void forceLocalLogoutLeavesReason()
    {
        SessionServices &s = h->mainSession();
        h->wait(s.lifecycle().forceLocalLogout(QStringLiteral("why"))); // nobody signed in: nothing happens
        QVERIFY(!s.signIn().lastError());
        QVERIFY(h->signIn(QStringLiteral("im-token")));
        h->wait(s.lifecycle().forceLocalLogout(QStringLiteral("why")));
        QVERIFY(!s.user());
        QCOMPARE(s.signIn().lastError(), std::optional<QString>(QStringLiteral("why")));
        QVERIFY(h->rest->envelopes(-2, -1, -1).isEmpty());
        // The log line is matched in full, with the reason at its end, so a change to its wording
        // has to be made here too.
        QVERIFY(h->logLines.contains(QStringLiteral("[多端] 本机会话已失效，回到登录页：why")));
    }

    // --- badge --------------------------------------------------------------------------

    void badgeIsUnreadTotalWithoutMuted()
    {
        QVERIFY(h->wait(h->database->init()));
        QVERIFY(h->wait(h->database->switchUser(QStringLiteral("u1"))));
        QVERIFY(h->wait(h->database->upsertConversation(conversation(4, QStringLiteral("p1"), 5))));
        QVERIFY(h->wait(h->database->upsertConversation(conversation(9, QStringLiteral("g1"), 3))));
        QVERIFY(h->signIn(QStringLiteral("im-token")));
        SessionServices &s = h->mainSession();
        // Unread counts of 5 and 3 give 8 as soon as the sign-in has loaded the list.
        QCOMPARE(h->badges.last(), 8);
        // This goes directly to the mute store, past the conversation service, so
        // notifyListeners() is called by hand to have the badge worked out again. Muting p1 takes
        // its 5 off the 8.
        QVERIFY(h->mutes->setMuted(4, QStringLiteral("p1"), true));
        s.notifyListeners();
        QCOMPARE(s.conversations().unreadTotal(), 3);
        QCOMPARE(h->badges.last(), 3);

        // Unmuting through the conversations tells the mute listeners once
        // and moves the badge.
        QSignalSpy mutes(&s.conversations(), &ConversationService::mutesChanged);
        // Watched to show that a mute change is not announced as a draft change as well.
        QSignalSpy drafts(&s.conversations(), &ConversationService::draftsChanged);
        h->wait(s.conversations().setConversationMuted(4, QStringLiteral("p1"), false));
        QCOMPARE(mutes.count(), 1);
        QCOMPARE(drafts.count(), 0);
        QCOMPARE(h->badges.last(), 8);
    }

    // --- windows -------------------------------------------------------------------------

    // Each window has its own controller and gate; only the main window's
    // reaches the IM client and the chat database.
    void windowControllers()
    {
        WindowContext main(QStringLiteral("main"), WindowKind::Main, {});
        SessionServices &s = SessionServices::forWindow(main);
        // forWindow() makes the services once for a window and hands out the same object
        // afterwards.
        QCOMPARE(&SessionServices::forWindow(main), &s);
        // The window holds the services.
        QCOMPARE(main.find<SessionServices>(), &s);
        const SessionEnvironment &env = s.environment();
        QVERIFY(env.im && env.database && env.favorites && env.mutes && env.calls && env.setBadge);
        QCOMPARE(main.find<AuthProviderGate>(), env.gate);
        WindowContext sub(QStringLiteral("w2"), WindowKind::Secondary,
                          {QStringLiteral("multi_window"), QStringLiteral("w2"), QStringLiteral("{}")});
        // Asks for the environment alone; no session is made for the second window here.
        const SessionEnvironment subEnv = SessionServices::environmentFor(sub);
        QVERIFY(!subEnv.im && !subEnv.database && !subEnv.favorites && !subEnv.setBadge);
        // A secondary window does get a gate, but one of its own.
        QVERIFY(subEnv.gate && subEnv.gate != env.gate);
    }

    // --- secondary window ---------------------------------------------------------------

    void subWindowPicksUpMainWindowToken()
    {
        // The main session is never created in this test: the saved user in the shared stores
        // stands for all the main window has done.
        h->seedSavedUser(h->savedUser(QStringLiteral("u1"), QStringLiteral("im-old")));
        std::unique_ptr<SessionServices> sub = h->subWindowServices();
        h->wait(sub->lifecycle().restoreForSubWindow());
        QVERIFY(!sub->signIn().booting());
        QCOMPARE(sub->restClient().token, std::optional<QString>(QStringLiteral("im-old")));
        // Restoring a secondary window takes over the user and token only; it opens no database
        // and no IM connection.
        QVERIFY(!h->database->isOpen());
        QCOMPARE(h->im->connectionCount(), 0);

        QStringList usedTokens;
        // Accepts im-new and refuses any other token as expired, noting each token in order so
        // that a repeated request shows up as an extra entry.
        h->rest->onEnvelope(1008, 5, 7, [&](const FakeRestServer::Envelope &e) {
            usedTokens << qv::json::toText(e.token);
            return e.token == Json("im-new") ? FakeRestServer::envelopeReply(true, "ok")
                                             : FakeRestServer::envelopeReply(false, "expired", 1);
        });
        // The saved token is the refused one: no retry.
        RestResponse r = h->wait(sub->restClient().post(1008, 5, 7, Json::object()));
        QVERIFY(!r.success);
        // A single entry: the store still held the token that had just been refused, and repeating
        // the request with it would gain nothing.
        QCOMPARE(usedTokens, QStringList{QStringLiteral("im-old")});
        // The main window saved a new token: the refused request is repeated with it.
        h->seedSavedUser(h->savedUser(QStringLiteral("u1"), QStringLiteral("im-new")));
        r = h->wait(sub->restClient().post(1008, 5, 7, Json::object()));
        QVERIFY(r.success);
        // mid(1) skips the entry of the first call. The second call was refused with im-old,
        // reread the store and was repeated with im-new, so there are three entries in all.
        QCOMPARE(usedTokens.mid(1), (QStringList{QStringLiteral("im-old"), QStringLiteral("im-new")}));
        QCOMPARE(sub->user()->token, QStringLiteral("im-new"));
        // A saved user of another uid is not taken.
        h->seedSavedUser(h->savedUser(QStringLiteral("u2"), QStringLiteral("im-other")));
        // The stored token does differ from im-new, but it belongs to u2 and this window to u1, so
        // the reload reports false.
        QVERIFY(!h->wait(sub->signIn().reloadTokenFromMainWindow(QStringLiteral("im-new"))));
    }
};

QV_TEST_MAIN(TestSessionServices)

} // namespace tst_session_services

#include "tst_session_services.moc"
