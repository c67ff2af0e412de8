#pragma once

// A signed-in messenger session for the benchmarks: the saved user restored
// from the preferences in a run's folder, its chat database and the
// session's services, started as the program starts them and logged in to
// the IM server the configuration names (a fake one on loopback).

#include "app/core/db/chat_database.h"
#include "app/core/db/chat_mute_store.h"
#include "app/im/account/auth_provider_gate.h"
#include "app/im/im_client.h"
#include "app/im/session/saved_user_store.h"
#include "app/im/session/session_lifecycle.h"
#include "app/im/session/session_services.h"
#include "platform/preference_store.h"
#include "platform/secure_storage.h"

#include <QCoroTask>
#include <QDir>

#include <cstdio>
#include <memory>

namespace qv::bench {

class BenchSession
{
public:
    // `secretsService`: the secret store's service name of this run. Secure
    // storage is only read at start-up (nothing is in it); without a running
    // secret service those reads fail and the run goes on.
    BenchSession(const QString &dir, const UserEntity &me, const QString &secretsService)
        : prefs(QDir(dir).filePath(QStringLiteral("preferences.json")))
        , database(QDir(dir).filePath(QStringLiteral("chat")))
        , mutes(prefs)
        , secrets(secretsService)
        , gate(prefs, &secrets)
        , m_me(me)
    {
        QCoro::waitFor(SavedUserStore(prefs, nullptr).save(me));
        SessionEnvironment env;
        env.prefs = prefs;
        env.secrets = &secrets;
        env.gate = &gate;
        env.im = &ImClient::instance();
        env.database = &database;
        env.mutes = &mutes;
        env.calls = &calls;
        session = std::make_unique<SessionServices>(env);
    }

    // Bootstraps the session and logs in with `token`; false (said on
    // standard error) when either fails.
    bool start(const QString &token)
    {
        QCoro::waitFor(session->lifecycle().bootstrap());
        if (!session->user()) {
            std::fprintf(stderr, "no signed-in user\n");
            return false;
        }
        if (QCoro::waitFor(ImClient::instance().login(QString(), token, m_me.userUid)) != 0) {
            std::fprintf(stderr, "login to the fake server failed\n");
            return false;
        }
        return true;
    }

    PreferenceStore prefs;
    ChatDatabase database;
    ChatMuteStore mutes;
    SecureStorage secrets;
    AuthProviderGate gate;
    NullCallSignalHandler calls;
    std::unique_ptr<SessionServices> session;

private:
    UserEntity m_me;
};

} // namespace qv::bench
