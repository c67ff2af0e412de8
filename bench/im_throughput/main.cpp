// Messages per second through ImClient to the fake IM server and back
// (each message acknowledged), against a raw QTcpSocket writing the same
// frames (built beforehand) and reading the same acknowledgements. Both keep
// the same number of messages in flight. Log lines of ImClient go to a counting sink so the
// terminal does not take part in the measurement.

#include "app/im/im_client.h"
#include "app/im/protocol_factory.h"
#include "fakes/fake_im_server.h"
#include "platform/app_config.h"
#include "platform/log.h"
#include "testutil/program_usage.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>
#include <QtEndian>

#include <cstdio>
#include <functional>

namespace {

constexpr int kMessages = 20000;
constexpr int kWindow = 100;

struct Result
{
    int acked = 0;
    qint64 ms = 0;
    double perSecond() const { return ms > 0 ? acked * 1000.0 / double(ms) : 0; }
};

// Puts the first kWindow messages in flight, runs `loop` until the last
// acknowledgement quits it (or two minutes pass) and returns the elapsed ms.
qint64 timeWindowedRun(QEventLoop &loop, const std::function<void()> &sendOne)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kWindow; ++i)
        sendOne();
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    return clock.elapsed();
}

Result runImClient(FakeImServer &server)
{
    AppConfig::instance().set(QStringLiteral("im.host"), server.host());
    AppConfig::instance().set(QStringLiteral("im.port"), server.port());
    ImClient &client = ImClient::instance();
    if (QCoro::waitFor(client.login(QString(), QStringLiteral("bench-token"), QStringLiteral("u9"))) != 0) {
        std::fprintf(stderr, "login to the fake server failed\n");
        return {};
    }
    const QString body = QStringLiteral("benchmark message text of a typical length, 你好");
    Result r;
    int sent = 0;
    QEventLoop loop;
    auto sendOne = [&]() {
        if (client.sendFriendMessage(body, QStringLiteral("u9"), QStringLiteral("u2")) != 0) {
            std::fprintf(stderr, "send failed\n");
            loop.quit();
        }
        ++sent;
    };
    QObject::connect(&client, &ImClient::packetAcknowledged, &loop, [&]() {
        if (++r.acked == kMessages)
            loop.quit();
        else if (sent < kMessages)
            sendOne();
    });
    r.ms = timeWindowedRun(loop, sendOne);
    client.logout();
    return r;
}

Result runRawSocket(FakeImServer &server)
{
    QTcpSocket socket;
    socket.connectToHost(server.host(), server.port());
    if (!socket.waitForConnected(5000)) {
        std::fprintf(stderr, "raw connect failed\n");
        return {};
    }
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const QString body = QStringLiteral(R"({"f":"u9","t":"u2","m":"benchmark message text of a typical length, 你好","ty":0,"cy":0})");
    Result r;
    int sent = 0;
    QByteArray buffer;
    QEventLoop loop;
    // The frames are built before the clock starts: this side measures the
    // socket and the acknowledgement path only.
    QList<QByteArray> frames;
    frames.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i) {
        const Protocol p = ProtocolFactory::createCommonData(
            body, QStringLiteral("u9"), QStringLiteral("u2"), QUuid::createUuid().toString(QUuid::WithoutBraces), 3);
        const QByteArray bytes = QByteArray::fromStdString(p.toWireText());
        QByteArray frame(4, Qt::Uninitialized);
        qToBigEndian<qint32>(qint32(bytes.size()), frame.data());
        frames.append(frame + bytes);
    }
    auto sendOne = [&]() {
        socket.write(frames[sent]);
        socket.flush();
        ++sent;
    };
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&]() {
        buffer.append(socket.readAll());
        while (buffer.size() >= 4) {
            const qint32 n = qFromBigEndian<qint32>(buffer.constData());
            if (buffer.size() < n + 4)
                return;
            const auto packet = ProtocolFactory::parseFromString(QString::fromUtf8(buffer.mid(4, n)));
            buffer.remove(0, n + 4);
            if (!packet || packet->type != ProtocolFactory::RecivedBack)
                continue;
            if (++r.acked == kMessages) {
                loop.quit();
                return;
            }
            if (sent < kMessages)
                sendOne();
        }
    });
    r.ms = timeWindowedRun(loop, sendOne);
    return r;
}

} // namespace

const char *const kUsage =
    "usage: bench_im_throughput\n"
    "Messages per second through ImClient to a fake IM server and back, against a raw socket.\n";

int main(int argc, char **argv)
{
    qv::program::benchArguments(argc, argv, kUsage, 0);
    QCoreApplication app(argc, argv);
    qint64 logLines = 0;
    qv::log::setSink([&logLines](const QString &) { ++logLines; });

    FakeImServer server;
    if (!server.listen())
        return 1;
    const Result im = runImClient(server);
    server.dropConnections();
    const Result raw = runRawSocket(server);

    std::printf("messages: %d, in flight: %d\n", kMessages, kWindow);
    std::printf("ImClient:   %d acknowledged in %lld ms = %.0f msg/s\n", im.acked, qint64(im.ms), im.perSecond());
    std::printf("raw socket: %d acknowledged in %lld ms = %.0f msg/s\n", raw.acked, qint64(raw.ms), raw.perSecond());
    std::printf("ratio ImClient / raw: %.2f\n", raw.perSecond() > 0 ? im.perSecond() / raw.perSecond() : 0.0);
    std::printf("ImClient log lines (not printed): %lld\n", logLines);
    return im.acked == kMessages && raw.acked == kMessages ? 0 : 1;
}
