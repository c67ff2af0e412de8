// What the session stores from outside: one input is a live chat packet's body
// (one-to-one or group), a mirrored packet of the user's phone, an offline
// record or a batch of them, or a roamed history record, handled by the session
// services of a signed-in user over a chat database in a temporary folder.
//
// The first byte picks the road; the rest is the JSON text.

#include "fuzz_input.h"

#include "app/core/db/chat_database.h"
#include "app/core/db/chat_mute_store.h"
#include "app/im/account/auth_provider_gate.h"
#include "app/im/session/companion_device_service.h"
#include "app/im/session/saved_user_store.h"
#include "app/im/session/receive_service.h"
#include "app/im/session/roster_service.h"
#include "app/im/session/session_lifecycle.h"
#include "app/im/session/session_services.h"
#include "platform/log.h"
#include "platform/secure_storage.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace fuzz_session_records {

struct World
{
    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> prefs;
    std::unique_ptr<ChatDatabase> database;
    std::unique_ptr<ChatMuteStore> mutes;
    // Read once at start-up (nothing is in it); without a secret service the
    // reads fail and the session goes on.
    std::unique_ptr<SecureStorage> secrets;
    std::unique_ptr<AuthProviderGate> gate;
    std::unique_ptr<SessionServices> session;
};

World &world()
{
    static World *w = [] {
        static int argc = 1;
        static char name[] = "fuzz_session_records";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
        qv::log::setSink([](const QString &) {});
        auto *made = new World;
        // The world lives as long as the program; its folder goes when the program ends.
        static QTemporaryDir *folder = &made->dir;
        std::atexit([] { folder->remove(); });
        made->prefs = std::make_unique<PreferenceStore>(made->dir.filePath(QStringLiteral("preferences.json")));
        UserEntity me;
        me.userUid = QStringLiteral("me");
        me.nickname = QStringLiteral("Me");
        QCoro::waitFor(SavedUserStore(*made->prefs, nullptr).save(me));
        made->database = std::make_unique<ChatDatabase>(made->dir.filePath(QStringLiteral("chat")));
        made->mutes = std::make_unique<ChatMuteStore>(*made->prefs);
        made->secrets = std::make_unique<SecureStorage>(QStringLiteral("qv.fuzz.session_records"));
        made->gate = std::make_unique<AuthProviderGate>(*made->prefs, made->secrets.get());
        SessionEnvironment env;
        env.prefs = *made->prefs;
        env.secrets = made->secrets.get();
        env.gate = made->gate.get();
        env.database = made->database.get();
        env.mutes = made->mutes.get();
        made->session = std::make_unique<SessionServices>(env);
        QCoro::waitFor(made->session->lifecycle().bootstrap());
        SessionServices &s = *made->session;
        FriendEntity f;
        f.userUid = QStringLiteral("p1");
        f.nickname = QStringLiteral("Peer");
        GroupEntity g;
        g.gId = QStringLiteral("g1");
        g.gName = QStringLiteral("Group");
        g.ownerUid = QStringLiteral("p1");
        s.roster().setRoster({f}, {g});
        return made;
    }();
    return *w;
}

QV_FUZZ_TARGET(session_records)
{
    World &w = world();
    SessionServices &s = *w.session;
    if (!s.user() || size == 0)
        return 0;
    const QString text = qv::fuzz::text(data + 1, size - 1);
    switch (data[0] % 6) {
    case 0:
        QCoro::waitFor(s.receive().onImMessage(QStringLiteral("fz"), QStringLiteral("p1"), text, 3));
        break;
    case 1:
        QCoro::waitFor(s.receive().onImMessage(QString(), QStringLiteral("p1"), text, 45));
        break;
    case 2:
        QCoro::waitFor(s.receive().onImMessage(QStringLiteral("fz-sync"), QStringLiteral("0"), text, 52));
        break;
    case 3:
        if (const std::optional<Json> record = qv::json::parse(text))
            QCoro::waitFor(s.receive().ingestOffline(*record));
        break;
    case 4:
        if (const std::optional<Json> records = qv::json::parse(text))
            QCoro::waitFor(s.receive().ingestOfflineBatch(*records));
        break;
    default:
        if (const std::optional<Json> record = qv::json::parse(text))
            QCoro::waitFor(s.companion().ingestRoamed(QStringLiteral("me"), *record));
        break;
    }
    QCoreApplication::processEvents();
    return 0;
}

} // namespace fuzz_session_records
