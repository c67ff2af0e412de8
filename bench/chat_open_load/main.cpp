// Memory and time per received message while the receiving chat is open.
// FakeImServer pushes one-to-one messages from one friend over TCP, one at a
// time; each goes the whole way (ImClient, session services, the database,
// the open ChatPage showing it) before the next is sent. Every thousand
// messages the run notes the heap in use, the resident memory and the CPU
// and wall time per message of that thousand; at the end it prints the first
// thousand beside the last (the goal: both flat), the memory once the page
// is closed, and how often the friend's avatar, which the file server does
// not have (HTTP 404), was asked for. Run by hand:
//   build/bin/bench_chat_open_load [messages]   (default 20000; offscreen)

#include "app/chat/chat_page/chat_message_list.h"
#include "app/chat/chat_page/chat_page.h"
#include "app/core/db/chat_database.h"
#include "app/core/db/chat_mute_store.h"
#include "app/core/l10n/app_strings.h"
#include "app/im/account/auth_provider_gate.h"
#include "app/im/im_client.h"
#include "app/im/qos4_receive_daemon.h"
#include "app/im/session/conversation_service.h"
#include "app/im/session/saved_user_store.h"
#include "app/im/session/session_lifecycle.h"
#include "app/im/session/session_services.h"
#include "app/ui/theme_look.h"
#include "fakes/fake_file_server.h"
#include "bench/common/bench_session.h"
#include "fakes/fake_im_server.h"
#include "platform/app_config.h"
#include "platform/log.h"
#include "platform/secure_storage.h"
#include "testutil/program_usage.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kStep = 1000;
const QString kMe = QStringLiteral("me");
const QString kPeer = QStringLiteral("p1");
const QString kText = QStringLiteral("benchmark message text of a typical length, 你好");

QString bodyOf(int i)
{
    Json b = Json::object();
    b["f"] = qv::json::utf8(kPeer);
    b["t"] = qv::json::utf8(kMe);
    b["m"] = qv::json::utf8(kText + QStringLiteral(" #%1").arg(i));
    b["ty"] = 0;
    return qv::json::dumpText(b);
}

double mib(double bytes)
{
    return bytes / (1024.0 * 1024.0);
}

// Bytes the allocator has handed out and not taken back.
double heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

double residentBytes()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 : 0;
}

qint64 cpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

struct Mark
{
    int messages = 0;
    double heap = 0;
    double resident = 0;
    double cpuMsPerMessage = 0;
    double wallMsPerMessage = 0;
};

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

} // namespace

const char *const kUsage =
    "usage: bench_chat_open_load [MESSAGES]\n"
    "Memory and time per message while the receiving chat is open, per thousand messages, the first\n"
    "thousand beside the last (MESSAGES: how many, at least 1000, default 20000; offscreen).\n";

int main(int argc, char **argv)
{
    qv::program::benchArguments(argc, argv, kUsage, 1);
    bool countOk = true;
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt(&countOk) : 20000;
    if (!countOk || count < kStep) {
        std::fprintf(stderr, "bench_chat_open_load: MESSAGES must be a whole number of at least %d\n%s", kStep, kUsage);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QTemporaryDir dir;
    // The image cache and the other per-user folders stay inside the run's folder.
    qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    qint64 logLines = 0;
    qv::log::setSink([&logLines](const QString &) { ++logLines; });
    AppStrings::setLanguage(QStringLiteral("en"));
    ThemeLook::setAnimationsEnabled(false);

    FakeImServer server;
    FakeFileServer files; // has no avatars: every request is answered 404
    if (!dir.isValid() || !server.listen() || !files.listen())
        return 1;
    AppConfig::instance().set(QStringLiteral("im.host"), server.host());
    AppConfig::instance().set(QStringLiteral("im.port"), server.port());
    AppConfig::instance().set(QStringLiteral("web.base"), files.webBase());

    UserEntity me;
    me.userUid = kMe;
    me.nickname = QStringLiteral("Me");
    me.token = QStringLiteral("bench-token");
    qv::bench::BenchSession bench(dir.path(), me, QStringLiteral("qv.bench.chat_open_load"));
    SessionServices &session = *bench.session;
    if (!bench.start(me.token))
        return 1;

    FriendEntity peer;
    peer.userUid = kPeer;
    peer.nickname = QStringLiteral("Peer");
    const Conversation conversation = QCoro::waitFor(session.conversations().ensureFriendConversation(peer));
    auto page = std::make_unique<ChatPage>(nullptr, session, conversation);
    page->resize(900, 800);
    page->show();
    {
        QElapsedTimer wait;
        wait.start();
        while (page->loading() && wait.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    const auto shows = [&page](const QString &fingerprint) {
        const QList<ChatMessage> &shown = page->list()->messages();
        return !shown.isEmpty() && shown.last().fingerprint == fingerprint;
    };

    std::printf("load average at the start: %.1f\n", loadAverage());
    std::vector<Mark> marks;
    marks.push_back({0, heapInUse(), residentBytes(), 0, 0});
    qint64 stepCpu = cpuNs();
    QElapsedTimer stepWall;
    stepWall.start();
    QEventLoop loop;
    bool acknowledged = false;
    QObject::connect(&server, &FakeImServer::packetReceived, &loop, [&](const Json &packet) {
        if (packet.value("type", 0) == 4)
            acknowledged = true;
    });
    for (int i = 0; i < count; ++i) {
        const QString fingerprint = QStringLiteral("bench-fp-%1").arg(i);
        acknowledged = false;
        const Json packet = FakeImServer::makePacket(2, bodyOf(i), kPeer, kMe, fingerprint, true, 3);
        server.sendRaw(FakeImServer::frame(QByteArray::fromStdString(qv::json::dump(packet))));
        QElapsedTimer waited;
        waited.start();
        while (!(acknowledged && shows(fingerprint))) {
            if (waited.elapsed() > 30000) {
                std::fprintf(stderr, "message %d did not reach the page\n", i);
                return 1;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        }
        server.clearReceived(); // the fake's record of what came back is not the client's memory
        if ((i + 1) % kStep == 0) {
            // What is left to do for this thousand (deferred deletes, layouts) belongs to it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            const qint64 cpu = cpuNs();
            Mark m;
            m.messages = i + 1;
            m.heap = heapInUse();
            m.resident = residentBytes();
            m.cpuMsPerMessage = double(cpu - stepCpu) / 1e6 / kStep;
            m.wallMsPerMessage = double(stepWall.nsecsElapsed()) / 1e6 / kStep;
            marks.push_back(m);
            std::printf("%6d messages: heap %7.1f MiB, resident %7.1f MiB, %6.2f ms CPU, %6.2f ms wall per message\n",
                        m.messages, mib(m.heap), mib(m.resident), m.cpuMsPerMessage, m.wallMsPerMessage);
            stepCpu = cpuNs();
            stepWall.restart();
        }
    }
    const int avatarAsks = files.requestCount(QStringLiteral("UserAvatarDownloader"));
    const int remembered = QoS4ReceiveDaemon::instance().size();

    // The chat is left: what it held goes back.
    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    const double heapAfterLeaving = heapInUse();
    ImClient::instance().logout();

    const Mark &first = marks[1];
    const Mark &last = marks.back();
    const auto perMessageKiB = [&](const Mark &a, const Mark &b) {
        return b.messages > a.messages ? (b.heap - a.heap) / 1024.0 / (b.messages - a.messages) : 0.0;
    };
    std::printf("\n%-28s %14s %14s\n", "", "first 1000", QStringLiteral("last 1000 (to %1)").arg(last.messages).toUtf8().constData());
    std::printf("%-28s %14.2f %14.2f\n", "CPU ms per message", first.cpuMsPerMessage, last.cpuMsPerMessage);
    std::printf("%-28s %14.2f %14.2f\n", "wall ms per message", first.wallMsPerMessage, last.wallMsPerMessage);
    std::printf("%-28s %14.1f %14.1f\n", "heap in use, MiB", mib(first.heap), mib(last.heap));
    std::printf("%-28s %14.1f %14.1f\n", "resident, MiB", mib(first.resident), mib(last.resident));
    std::printf("%-28s %14.2f %14.2f\n", "heap growth, KiB per message", perMessageKiB(marks[0], first),
                perMessageKiB(marks[marks.size() - 2], last));
    std::printf("heap growth from message %d to %d: %.2f KiB per message\n", first.messages, last.messages,
                perMessageKiB(first, last));
    std::printf("heap after leaving the chat: %.1f MiB (before the first message: %.1f MiB)\n", mib(heapAfterLeaving),
                mib(marks[0].heap));
    std::printf("requests for the missing avatar: %d\n", avatarAsks);
    // The transport keeps each received fingerprint for ten minutes against
    // duplicates (about 0.1 KiB each); a run shorter than that keeps them all.
    std::printf("fingerprints the transport remembers against duplicates: %d\n", remembered);
    std::printf("load average at the end: %.1f; log lines (not printed): %lld\n", loadAverage(), logLines);
    return 0;
}
