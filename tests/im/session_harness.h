#pragma once

// Everything a SessionServices test needs, on loopback and in temporary
// folders: a preference file, a chat database folder, secure storage in the
// test keyring (run the test with KEYRING), FakeImServer for the TCP link,
// FakeRestServer for the REST envelope with both account services on it
// (FakeAccountServices), FakeFileServer for downloads, the window's provider
// gate, a movable clock, the log and the badge recorded. Timers of the IM
// transport are divided by `scale`, its limits for a lost link and an
// unanswered login excepted. "web.base" points at the REST fake; code
// that downloads takes `files->webBase()`.
//
//   SessionHarness h;
//   QVERIFY(h.start());
//   h.answerImHttpLogin(h.authedInfo("u1", h.jwt(30 * 86400)));
//   SessionServices &s = h.mainSession();
//   h.wait(s.lifecycle().bootstrap());

#include "app/core/db/chat_favorites_store.h"
#include "app/core/l10n/app_strings.h"
#include "app/core/db/chat_database.h"
#include "app/core/db/chat_mute_store.h"
#include "app/im/auto_relogin_daemon.h"
#include "app/im/im_client.h"
#include "app/im/keep_alive_daemon.h"
#include "app/im/qos4_send_daemon.h"
#include "app/im/session/call_record_service.h"
#include "app/im/session/companion_device_service.h"
#include "app/im/session/conversation_service.h"
#include "app/im/session/email_sign_in_service.h"
#include "app/im/session/im_link_service.h"
#include "app/im/session/im_token_service.h"
#include "app/im/session/message_service.h"
#include "app/im/session/receive_service.h"
#include "app/im/session/roster_service.h"
#include "app/im/session/conversation_service.h"
#include "app/im/session/session_services.h"
#include "app/im/session/session_lifecycle.h"
#include "app/im/session/session_services.h"
#include "app/im/session/sign_in_state.h"
#include "app/im/account/auth_provider_gate.h"
#include "fakes/fake_account_services.h"
#include "fakes/fake_file_server.h"
#include "fakes/fake_im_server.h"
#include "fakes/fake_rest_server.h"
#include "platform/app_config.h"
#include "platform/log.h"
#include "platform/preference_store.h"
#include "testutil/port_block.h"
#include "platform/secure_storage.h"
#include "testutil/remove_at_exit.h"

#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

struct SessionHarness
{
    static constexpr qint64 kDayMs = 24LL * 3600 * 1000;

    QTemporaryDir dir;
    std::unique_ptr<FakeImServer> im;
    std::unique_ptr<FakeRestServer> rest;
    std::unique_ptr<FakeFileServer> files;
    std::unique_ptr<PreferenceStore> prefs;
    std::unique_ptr<SecureStorage> secrets;
    std::unique_ptr<ChatDatabase> database;
    std::unique_ptr<ChatFavoritesStore> favorites;
    std::unique_ptr<ChatMuteStore> mutes;
    std::unique_ptr<AuthProviderGate> gate;
    std::unique_ptr<FakeAccountServices> accounts;
    NullCallSignalHandler calls;

    // The session's clock (ms since the epoch); starts at the real time, so
    // tokens of the fake account services read the same on both sides.
    qint64 clockMs = QDateTime::currentMSecsSinceEpoch();
    QStringList logLines;
    QList<qint64> badges;
    QList<SessionEnvironment::MessageNotification> notifications;
    int mediaCacheClears = 0;
    QStringList evictedImages; // URLs the session dropped from the image cache
    // The main window's service set.
    std::unique_ptr<SessionServices> session;

    // The folder goes with the harness; a save of the session that was still
    // waiting on secure storage writes the preference file once more when it
    // goes on, and so makes the folder again: it is removed again at exit.
    ~SessionHarness()
    {
        stop();
        qv::test::removeAgainAtExit(dir.path());
    }

    bool start(int scale = 50)
    {
        if (!dir.isValid())
            return false;
        im = std::make_unique<FakeImServer>();
        rest = std::make_unique<FakeRestServer>();
        files = std::make_unique<FakeFileServer>();
        // The IM server may go away and come back on its port (a lost link).
        if (!im->listen(qv::test::ownFreePort()) || !rest->listen() || !files->listen())
            return false;
        rest->pointConfigHere();
        accounts = std::make_unique<FakeAccountServices>(*rest);
        AppConfig &config = AppConfig::instance();
        config.set(QStringLiteral("im.host"), im->host());
        config.set(QStringLiteral("im.port"), im->port());
        config.set(QStringLiteral("im.app_key"), QStringLiteral("0123456789abcdef0123456789abcdef"));
        KeepAliveDaemon &keepAlive = KeepAliveDaemon::instance();
        keepAlive.keepAliveInterval = 5000 / scale;
        // A link counted lost for want of keep-alive answers, or a login left
        // unanswered, is never what a session test waits for: at the real
        // limits a loaded machine's pause is not taken for either (divided,
        // they were 160 and 300 ms).
        keepAlive.networkConnectionTimeout = 8000;
        keepAlive.networkConnectionTimeoutCheckInterval = 2000 / scale;
        AutoReLoginDaemon::instance().reloginDelay = 3000 / scale;
        AutoReLoginDaemon::instance().reloginPeriod = 3000 / scale;
        AutoReLoginDaemon::instance().reloginPeriodMax = 24000 / scale;
        QoS4SendDaemon::instance().checkPeriod = 5000 / scale;
        QoS4SendDaemon::instance().resendAge = 3000 / scale;
        ImClient::instance().loginTimeoutMs = 15000;

        prefs = std::make_unique<PreferenceStore>(dir.filePath(QStringLiteral("preferences.json")));
        secrets = std::make_unique<SecureStorage>(
            QStringLiteral("qv.test.session.") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        database = std::make_unique<ChatDatabase>(dir.filePath(QStringLiteral("chat")));
        favorites = std::make_unique<ChatFavoritesStore>(*prefs);
        mutes = std::make_unique<ChatMuteStore>(*prefs);
        gate = std::make_unique<AuthProviderGate>(*prefs, secrets.get());
        qv::log::setSink([this](const QString &line) { logLines.append(line); });
        return true;
    }

    void stop()
    {
        session.reset();
        gate.reset();
        ImClient::instance().logout();
        qv::log::setSink(nullptr);
        im.reset();
        rest.reset();
        files.reset();
    }

    // The environment of a main window (IM client, database, stores) or of a
    // secondary window (none of them).
    SessionEnvironment environment(bool mainWindow = true)
    {
        SessionEnvironment env;
        env.prefs = *prefs;
        env.secrets = secrets.get();
        env.gate = gate.get();
        env.setBadge = [this](qint64 count) { badges.append(count); };
        env.nowMs = [this]() { return clockMs; };
        env.showNotification = [this](SessionEnvironment::MessageNotification n) -> QCoro::Task<void> {
            notifications.append(n);
            co_return;
        };
        if (mainWindow) {
            env.im = &ImClient::instance();
            env.database = database.get();
            env.favorites = favorites.get();
            env.mutes = mutes.get();
            env.calls = &calls;
            env.clearMediaCaches = [this]() { ++mediaCacheClears; };
            env.evictCachedImage = [this](const QString &url) { evictedImages.append(url); };
        }
        return env;
    }

    // The harness's main-window services over `env` and the controller over
    // them (replacing earlier ones).
    SessionServices &makeMainSession(SessionEnvironment env)
    {
        session.reset();
        session = std::make_unique<SessionServices>(std::move(env));
        return *session;
    }
    // The harness's main-window controller (made once; its intervals scaled).
    SessionServices &mainSession()
    {
        if (!session)
            makeMainSession(environment(true));
        return *session;
    }
    // The services of a secondary window (no IM client, no database).
    std::unique_ptr<SessionServices> subWindowServices()
    {
        return std::make_unique<SessionServices>(environment(false));
    }

    template <typename T>
    static T wait(QCoro::Task<T> &&task)
    {
        return QCoro::waitFor(std::move(task));
    }
    static void wait(QCoro::Task<void> &&task) { QCoro::waitFor(std::move(task)); }

    // --- tokens and replies ----------------------------------------------------------
    // A JWT (unsigned) whose "exp" lies `secondsLeft` after the harness clock.
    QString jwt(qint64 secondsLeft, const QString &subject = QStringLiteral("u1")) const
    {
        const auto part = [](const QByteArray &json) {
            return QString::fromLatin1(json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        };
        const qint64 exp = clockMs / 1000 + secondsLeft;
        return part(R"({"alg":"HS256","typ":"JWT"})") + QLatin1Char('.')
               + part(QStringLiteral(R"({"sub":"%1","exp":%2})").arg(subject).arg(exp).toUtf8())
               + QStringLiteral(".c2ln");
    }

    // The IM login's authed_info; the refresh token lives 30 days.
    Json authedInfo(const QString &uid, const QString &token,
                    const std::optional<QString> &refreshToken = QStringLiteral("im-refresh-1")) const
    {
        const qint64 refreshExpires = clockMs + 30 * kDayMs;
        Json info = Json::object();
        info["user_uid"] = qv::json::utf8(uid);
        info["token"] = qv::json::utf8(token);
        info["nickname"] = "Nick";
        info["user_mail"] = "user@example.org";
        if (refreshToken) {
            info["imRefreshToken"] = qv::json::utf8(*refreshToken);
            info["imRefreshTokenExpires"] = refreshExpires;
        }
        return info;
    }

    // Answers the IM HTTP login (1017) with `returnValue` as the envelope's text.
    void answerImHttpLogin(const Json &authed)
    {
        Json rv = Json::object();
        rv["authed_info"] = authed;
        rest->onEnvelope(1017, -1, -1, FakeRestServer::envelopeReply(true, qv::json::dump(rv)));
    }

    // Answers the IM token refresh (1021) with this return value object.
    void answerImRefresh(const Json &returnValue, int delayMs = 0)
    {
        FakeRestServer::Reply reply = FakeRestServer::envelopeReply(true, qv::json::dump(returnValue));
        reply.delayMs = delayMs;
        rest->onEnvelope(1021, -1, -1, reply);
    }
    Json refreshOk(const QString &uid, const QString &token, const QString &next = QStringLiteral("im-refresh-2")) const
    {
        return Json{{"code", "ok"}, {"uid", qv::json::utf8(uid)}, {"token", qv::json::utf8(token)},
                    {"refresh_token", qv::json::utf8(next)}, {"refresh_expires", clockMs + 60 * kDayMs}};
    }

    // --- stored state ---------------------------------------------------------------
    // Saves `user` as an earlier run would have (token in secure storage).
    void seedSavedUser(const UserEntity &user)
    {
        wait(SavedUserStore(*prefs, secrets.get()).save(user));
    }
    void seedRefreshToken(const QString &token, const QString &uid, std::optional<qint64> expiresMs = std::nullopt)
    {
        wait(ImRefreshTokenStore(*prefs, secrets.get()).write({token, uid, expiresMs.value_or(clockMs + 30 * kDayMs)}));
    }
    // Stores provider tokens as an earlier sign-in would have, then reads
    // them into the window's gate.
    void seedProvider(const QString &provider, const QString &access, const std::optional<QString> &refresh)
    {
        AuthProviderGate earlier(*prefs, secrets.get());
        wait(earlier.applyLoginSuccess(access, provider, refresh));
        wait(gate->hydrate());
    }
    // A user an earlier run saved ("Saved", with this IM token).
    static UserEntity savedUser(const QString &uid, const QString &token)
    {
        UserEntity u;
        u.userUid = uid;
        u.token = token;
        u.nickname = QStringLiteral("Saved");
        return u;
    }
    // A product-provider user who signed in earlier: e-mail, a provider JWT
    // with `jwtSecondsLeft`, saved user "u1" with an IM token valid for 30
    // days. Returns the provider JWT.
    QString seedSignedIn(qint64 jwtSecondsLeft = 3600)
    {
        prefs->setString(QStringLiteral("saved_login_email"), QStringLiteral("user@example.org"));
        const QString providerJwt = jwt(jwtSecondsLeft);
        seedProvider(QStringLiteral("quorvex"), providerJwt, QStringLiteral("q-refresh"));
        seedSavedUser(savedUser(QStringLiteral("u1"), jwt(30 * 86400)));
        return providerJwt;
    }
    // seedSignedIn(), then the IM HTTP and TCP login with `imToken`. True when
    // the IM link came up.
    bool signIn(const QString &imToken)
    {
        seedSignedIn();
        answerImHttpLogin(authedInfo(QStringLiteral("u1"), imToken));
        wait(mainSession().lifecycle().bootstrap());
        return mainSession().imOnline();
    }
    // An earlier run's sign-in: user "u1" ("Me") saved with a 30-day IM token,
    // the provider signed in, the IM login answered; the main session's
    // bootstrap restores it. True when the IM link came up.
    bool restoreSignedInUser()
    {
        prefs->setString(QStringLiteral("saved_login_email"), QStringLiteral("user@example.org"));
        seedProvider(QStringLiteral("quorvex"), jwt(3600), QStringLiteral("q-refresh"));
        UserEntity u;
        u.userUid = QStringLiteral("u1");
        u.nickname = QStringLiteral("Me");
        u.token = jwt(30 * 86400);
        seedSavedUser(u);
        answerImHttpLogin(authedInfo(QStringLiteral("u1"), jwt(30 * 86400)));
        SessionServices &s = mainSession();
        wait(s.lifecycle().bootstrap());
        return s.imOnline();
    }
    // Requests the account services received at `path` (e.g. "/api/token/refresh").
    int accountRequests(const QString &path) const
    {
        return rest->requestCount("POST", path) + rest->requestCount("GET", path);
    }
    ImRefreshToken storedRefreshToken() { return wait(ImRefreshTokenStore(*prefs, secrets.get()).read()); }
    SecureStorage::Result secret(const QString &key) { return wait(secrets->read(key)); }

    QByteArray preferenceFileText() const
    {
        QFile f(prefs->filePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // True when `text` occurs in the preference file or in a log line.
    bool leaked(const QString &text) const
    {
        if (text.isEmpty())
            return false;
        if (preferenceFileText().contains(text.toUtf8()))
            return true;
        for (const QString &line : logLines)
            if (line.contains(text))
                return true;
        return false;
    }

    // --- messages, the chat database and the roster ----------------------------------
    // Sending without the pauses meant for the eye (the created pause, the
    // upload overlay's shortest showing); sent pictures go to dir/sent.
    void quickMessages()
    {
        MessageService &messages = mainSession().messages();
        messages.createdPauseMs = 0;
        messages.uploadOverlayMinMs = 0;
        messages.outgoingImageFolder = dir.filePath(QStringLiteral("sent"));
        QDir().mkpath(messages.outgoingImageFolder);
    }

    // From now on the IM server refuses every chat packet with an error
    // response of `code` naming the packet's fingerprint, as it refuses a
    // removed member's group message.
    void refuseChatPackets(int code)
    {
        im->acknowledgeData = false;
        QObject::connect(im.get(), &FakeImServer::packetReceived, im.get(), [this, code](const Json &packet) {
            if (packet.value("type", -1) != 2)
                return;
            const Json body{{"errorCode", code}, {"errorMsg", "refused"}};
            im->sendPacket(FakeImServer::makePacket(52, qv::json::dumpText(body), QStringLiteral("0"),
                                                    QStringLiteral("u1"), qv::json::text(packet, {"fp"})));
        });
    }

    std::optional<ChatMessage> stored(const QString &fp)
    {
        const auto r = wait(database->messageByFingerprint(fp));
        return r ? r.value() : std::nullopt;
    }
    // A message stored `ageMs` before the clock; outgoing when "u1" sent it.
    ChatMessage storedOutgoing(const QString &fp, qint64 ageMs, int chatType = ChatType::Single,
                               const QString &from = QStringLiteral("u1"), const QString &to = QStringLiteral("u2"))
    {
        ChatMessage m;
        m.fingerprint = fp;
        m.fromUid = from;
        m.toId = to;
        m.chatType = chatType;
        m.content = QStringLiteral("hello");
        m.nickName = QStringLiteral("n-") + from;
        m.time = QDateTime::fromMSecsSinceEpoch(clockMs - ageMs);
        m.isOutgoing = from == QStringLiteral("u1");
        wait(database->insertMessage(m));
        return m;
    }
    QList<Conversation> storedConversations()
    {
        const auto r = wait(database->loadConversations());
        return r ? r.value() : QList<Conversation>();
    }
    // The main session's conversation with this peer or group, null when it has none.
    const Conversation *conversation(int alarmType, const QString &id) const
    {
        for (const Conversation &c : session->conversations().list())
            if (c.alarmType == alarmType && c.dataId == id)
                return &c;
        return nullptr;
    }
    // Answers the friend list (1008-2-7) and the group list (1016-25-7).
    void answerFriends(const Json &list) { rest->onEnvelope(1008, 2, 7, FakeRestServer::envelopeReply(true, list)); }
    void answerGroups(const Json &list) { rest->onEnvelope(1016, 25, 7, FakeRestServer::envelopeReply(true, list)); }
    int friendLoads() const { return int(rest->envelopes(1008, 2, 7).size()); }
    static FriendEntity friendOf(const QString &uid, const QString &nick, const QString &remark = {})
    {
        FriendEntity f;
        f.userUid = uid;
        f.nickname = nick;
        if (!remark.isEmpty())
            f.remark = remark;
        return f;
    }
};

// The fixture the session services' tests share: a fresh harness for each
// test function (made by init(), dropped by cleanup()) with English texts,
// and the main window's controller over its services.
class SessionTestCase : public QObject
{
protected:
    std::unique_ptr<SessionHarness> h;

    SessionServices &s() { return h->mainSession(); }
    // A fresh harness with its servers listening; false when they could not
    // start. `scale` divides the IM link's timers (SessionHarness::start).
    bool startHarness(int scale = 50)
    {
        AppStrings::setLanguage(QStringLiteral("en"));
        h = std::make_unique<SessionHarness>();
        return h->start(scale);
    }
    // startHarness(), then an earlier run's sign-in restored (see
    // SessionHarness::restoreSignedInUser()).
    bool startSignedIn() { return startHarness() && h->restoreSignedInUser(); }
};
