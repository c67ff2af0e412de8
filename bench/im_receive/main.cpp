// Received messages per second through the whole receiving path: packets
// pushed by FakeImServer over TCP, taken by ImClient, stored by
// session services (message row, conversation update) and acknowledged,
// against raw single-row SQLite inserts of the same rows (WAL, synchronous
// NORMAL) in the same run. Both sides keep the same files' settings; log
// lines go to a counting sink. Run by hand:
//   build/bin/bench_im_receive [messages]   (default 20000; goal: ratio >= 0.6)

#include "app/core/db/chat_database.h"
#include "app/core/db/chat_mute_store.h"
#include "app/im/account/auth_provider_gate.h"
#include "app/im/im_client.h"
#include "app/im/session/saved_user_store.h"
#include "app/im/session/session_lifecycle.h"
#include "app/im/session/session_services.h"
#include "bench/common/bench_session.h"
#include "fakes/fake_im_server.h"
#include "platform/app_config.h"
#include "platform/log.h"
#include "platform/secure_storage.h"
#include "testutil/program_usage.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int kWindow = 100;
constexpr int kPeers = 100;
const QString kText = QStringLiteral("benchmark message text of a typical length, 你好");

QString fingerprintOf(int i)
{
    return QStringLiteral("bench-fp-%1").arg(i);
}

QString peerOf(int i)
{
    return QStringLiteral("p%1").arg(i % kPeers);
}

QString bodyOf(int i)
{
    Json b = Json::object();
    b["f"] = qv::json::utf8(peerOf(i));
    b["t"] = "me";
    b["m"] = qv::json::utf8(kText);
    b["ty"] = 0;
    b["cy"] = 0;
    b["nickName"] = qv::json::utf8(QStringLiteral("Nick %1").arg(i % kPeers));
    return qv::json::dumpText(b);
}

double perSecond(int count, qint64 ns)
{
    return ns > 0 ? count * 1e9 / double(ns) : 0;
}

// Pushes `count` chat packets with kWindow in flight; the elapsed ns until the
// last acknowledgement came back (0 when it did not within two minutes).
qint64 runSession(FakeImServer &server, int count)
{
    // The server's frames are built before the clock starts: the run measures
    // the client's side and the link.
    QList<QByteArray> frames;
    frames.reserve(count);
    for (int i = 0; i < count; ++i) {
        const Json packet =
            FakeImServer::makePacket(2, bodyOf(i), peerOf(i), QStringLiteral("me"), fingerprintOf(i), true, 3);
        frames.append(FakeImServer::frame(QByteArray::fromStdString(qv::json::dump(packet))));
    }
    int pushed = 0;
    int acked = 0;
    QEventLoop loop;
    const auto pushOne = [&] { server.sendRaw(frames[pushed++]); };
    QObject::connect(&server, &FakeImServer::packetReceived, &loop, [&](const Json &packet) {
        if (packet.value("type", 0) != 4)
            return;
        if (++acked == count)
            loop.quit();
        else if (pushed < count)
            pushOne();
    });
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kWindow && pushed < count; ++i)
        pushOne();
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    return acked == count ? clock.nsecsElapsed() : 0;
}

// The same rows as single-row inserts, each its own commit, into a chat
// database file of the same schema and indexes.
qint64 runRawInserts(const QString &folder, int count)
{
    {
        ChatDatabase schema(folder);
        if (!QCoro::waitFor(schema.switchUser(QStringLiteral("raw"))))
            return 0;
    }
    qv::sqlite::Database db;
    if (!db.open(*ChatDatabase(folder).filePathFor(QStringLiteral("raw"))))
        return 0;
    db.exec("PRAGMA journal_mode=WAL");
    db.exec("PRAGMA synchronous=NORMAL");
    const qint64 base = QDateTime::currentMSecsSinceEpoch();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i) {
        qv::sqlite::Statement st =
            db.prepare("INSERT OR IGNORE INTO messages (fingerprint, from_uid, to_id, chat_type, msg_type, content,"
                       " nick_name, parent_fp, time_ms, is_outgoing) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        st.bind(1, fingerprintOf(i)).bind(2, peerOf(i)).bind(3, peerOf(i)).bind(4, 0).bind(5, 0).bind(6, kText);
        st.bind(7, QStringLiteral("Nick %1").arg(i % kPeers)).bind(8, nullptr).bind(9, base + i).bind(10, false);
        if (!st.exec())
            return 0;
    }
    return clock.nsecsElapsed();
}

} // namespace

const char *const kUsage =
    "usage: bench_im_receive [MESSAGES]\n"
    "Received messages per second through the whole receiving path against raw SQLite inserts\n"
    "(MESSAGES: how many, default 20000; goal: ratio >= 0.6).\n";

int main(int argc, char **argv)
{
    qv::program::benchArguments(argc, argv, kUsage, 1);
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    bool countOk = true;
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt(&countOk) : 20000;
    if (!countOk || count <= 0) {
        std::fprintf(stderr, "bench_im_receive: MESSAGES must be a positive whole number\n%s", kUsage);
        return 2;
    }
    qint64 logLines = 0;
    qv::log::setSink([&logLines](const QString &) { ++logLines; });

    QTemporaryDir dir;
    FakeImServer server;
    if (!dir.isValid() || !server.listen())
        return 1;
    AppConfig::instance().set(QStringLiteral("im.host"), server.host());
    AppConfig::instance().set(QStringLiteral("im.port"), server.port());

    // A signed-in user "me" restored from the saved user (receiving needs no token).
    UserEntity me;
    me.userUid = QStringLiteral("me");
    me.nickname = QStringLiteral("Me");
    qv::bench::BenchSession bench(dir.path(), me, QStringLiteral("qv.bench.im_receive"));
    if (!bench.start(QStringLiteral("bench-token")))
        return 1;

    const qint64 sessionNs = runSession(server, count);
    ImClient::instance().logout();
    const qint64 rawNs = runRawInserts(dir.filePath(QStringLiteral("raw")), count);
    if (sessionNs == 0 || rawNs == 0) {
        std::fprintf(stderr, "a run did not complete\n");
        return 1;
    }
    const double viaSession = perSecond(count, sessionNs);
    const double raw = perSecond(count, rawNs);
    std::printf("messages: %d from %d peers, in flight: %d\n", count, kPeers, kWindow);
    std::printf("receive, store, conversation, acknowledgement: %.0f msg/s\n", viaSession);
    std::printf("raw single-row inserts (WAL, NORMAL):         %.0f msg/s\n", raw);
    std::printf("ratio: %.2f (goal >= 0.6)\n", raw > 0 ? viaSession / raw : 0.0);
    std::printf("log lines (not printed): %lld\n", logLines);
    return 0;
}
