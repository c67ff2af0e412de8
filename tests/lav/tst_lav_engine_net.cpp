#include "lav_api.h"
#include "lav_fake_server.h"
#include "lav_log.h"
#include "lav_test_util.h"
#include "testutil/test_main.h"

#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tst_lav_engine_net {

using namespace lav;

namespace {

int bindUdp(const char *ip, uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, ip, &a.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The port a socket is bound to.
uint16_t portOf(int fd)
{
    sockaddr_in a {};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    return ntohs(a.sin_port);
}

// `count` UDP sockets bound on `ip` to consecutive ports that nothing else
// held, the first of them handed out by the system; empty when no such run
// was found.
std::vector<int> bindPortRun(const char *ip, int count)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        std::vector<int> run{bindUdp(ip, 0)};
        if (run.front() < 0)
            return {};
        const uint16_t first = portOf(run.front());
        while (int(run.size()) < count && first + run.size() <= 65535) {
            const int fd = bindUdp(ip, uint16_t(first + run.size()));
            if (fd < 0)
                break;
            run.push_back(fd);
        }
        if (int(run.size()) == count)
            return run;
        for (int fd : run)
            close(fd);
    }
    return {};
}

// A TCP listener standing in for the video relay: the test writes the stream itself.
class RawRelay
{
public:
    bool listenOn(const char *ip, uint16_t port)
    {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        inet_pton(AF_INET, ip, &a.sin_addr);
        return bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && listen(m_listen, 4) == 0;
    }
    uint16_t port() const { return portOf(m_listen); }
    bool acceptOne()
    {
        timeval tv {5, 0};
        setsockopt(m_listen, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        m_conn = accept(m_listen, nullptr, nullptr);
        setsockopt(m_conn, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        return m_conn >= 0;
    }
    // Reads one framed packet; its command, or -1.
    int readPacket()
    {
        uint8_t head[kHeaderSize];
        if (!readAll(head, sizeof head))
            return -1;
        const size_t len = size_t(head[0]) << 8 | head[1];
        std::vector<uint8_t> rest(len - kHeaderSize);
        if (!readAll(rest.data(), rest.size()))
            return -1;
        return head[2] << 8 | head[3];
    }
    void write(const std::vector<uint8_t> &bytes) { ::send(m_conn, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    ~RawRelay()
    {
        if (m_conn >= 0)
            close(m_conn);
        if (m_listen >= 0)
            close(m_listen);
    }

private:
    bool readAll(uint8_t *p, size_t n)
    {
        while (n) {
            const ssize_t r = recv(m_conn, p, n, 0);
            if (r <= 0)
                return false;
            p += r;
            n -= size_t(r);
        }
        return true;
    }
    int m_listen = -1;
    int m_conn = -1;
};

std::vector<uint8_t> loginRsp(int64_t account, uint16_t status)
{
    std::vector<uint8_t> out(size::AddressRsp);
    size_t len = 0;
    encodeLoginRsp(1, status, {{account, "127.0.0.47", 1, "", 0}}, out, len);
    return out;
}

} // namespace

class TstLavEngineNet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void logsInWithRelaysAndKeepsPasswordOutOfTheLog();
    void takesFirstFreePort();
    void allPortsTakenRetriesWithinRange();
    void reloginAfterStatus4();
    void relaysReconnectAfterSilence();
    void videoRelayFraming();

private:
    QStringList m_log;
    std::mutex m_logMutex;
};

void TstLavEngineNet::init()
{
    m_log.clear();
    lav::setLogObserver([this](const std::string &, const std::string &message) {
        std::lock_guard lock(m_logMutex);
        m_log << QString::fromStdString(message);
    });
}

void TstLavEngineNet::cleanup()
{
    lav::setLogObserver({});
}

void TstLavEngineNet::logsInWithRelaysAndKeepsPasswordOutOfTheLog()
{
    LavFakeServer server({"127.0.0.40", 0, "qzx"});
    QVERIFY(server.start());
    auto engine = makeEngine("127.0.0.41");
    EventRecorder events;
    events.attach(*engine);
    engine->p2pInit(server.ip(), server.port(), 0, 10);
    engine->p2pSetLocalIpAndPort("127.0.0.41");
    engine->c2sLogin(5001, "qzx");
    QVERIFY(QTest::qWaitFor([&] { return events.has(event::LoggedIn, 5001); }, realMs(5)));
    QVERIFY(QTest::qWaitFor([&] {
        const auto s = engine->state();
        return s.audioState == 1 && s.videoState == 1;
    }, realMs(10)));
    QVERIFY(events.has(event::VideoRelayConnected, 0));
    QVERIFY(server.audioRelayLoggedIn(5001));
    QVERIFY(server.videoRelayLoggedIn(5001));
    LavFakeServer::Address a;
    QVERIFY(server.address(5001, a));
    QCOMPARE(a.ip, std::string("127.0.0.41"));
    QCOMPARE(a.localIp, std::string("127.0.0.41"));
    const auto s = engine->state();
    QCOMPARE(s.myIp, std::string("127.0.0.41"));
    QCOMPARE(a.port, s.myLocalPort);
    {
        std::lock_guard lock(m_logMutex);
        QVERIFY(!m_log.filter(QStringLiteral("c2sInnerLogin|")).isEmpty());
        QVERIFY(m_log.filter(QStringLiteral("qzx")).isEmpty());
    }
    // Logout reaches the server and all three links; the account is gone.
    engine->c2sLogout();
    QVERIFY(QTest::qWaitFor([&] { return !server.loggedIn(5001); }, 30000));
    QCOMPARE(engine->state().myAccount, 0);
    engine->p2pExit();
    QCOMPARE(engine->isTerminated(), 1);
}

// The engine's port range lies where the test holds ports that nothing else
// on the machine held (the range of a real engine, 9901-9999, may be in use).
void TstLavEngineNet::takesFirstFreePort()
{
    std::vector<int> taken = bindPortRun("127.0.0.42", 7);
    QVERIFY(!taken.empty());
    const uint16_t first = portOf(taken.front());
    // The first five stay taken; the sixth is let go for the engine.
    close(taken[5]);
    taken.erase(taken.begin() + 5);
    auto engine = makeEngine("127.0.0.42", 20, {first, uint16_t(first + 6)});
    engine->p2pInit("127.0.0.49", 10000, 0, 10);
    QVERIFY(QTest::qWaitFor([&] { return engine->state().srvSock; }, 30000));
    QCOMPARE(engine->state().myLocalPort, first + 5);
    engine->p2pExit();
    for (int fd : taken)
        close(fd);
}

void TstLavEngineNet::allPortsTakenRetriesWithinRange()
{
    // The range and the port after it, all held; the one after is let go.
    constexpr int kRange = 99;
    std::vector<int> taken = bindPortRun("127.0.0.43", kRange + 1);
    QVERIFY(!taken.empty());
    const uint16_t first = portOf(taken.front());
    const uint16_t after = first + kRange;
    close(taken.back());
    taken.pop_back();
    auto engine = makeEngine("127.0.0.43", 20, {first, uint16_t(after - 1)});
    engine->p2pInit("127.0.0.49", 10000, 0, 10);
    QVERIFY(QTest::qWaitFor([&] {
        std::lock_guard lock(m_logMutex);
        return m_log.count(QStringLiteral("p2pThread|MySrvCreate fail")) >= 3;
    }, 30000));
    QVERIFY(!engine->state().srvSock);
    const int beyond = bindUdp("127.0.0.43", after); // never taken by the engine
    QVERIFY(beyond >= 0);
    close(beyond);
    // A port that frees up is taken on the next tick.
    close(taken[50]);
    QVERIFY(QTest::qWaitFor([&] { return engine->state().srvSock; }, 30000));
    QCOMPARE(engine->state().myLocalPort, first + 50);
    engine->p2pExit();
    for (int i = 0; i < int(taken.size()); ++i)
        if (i != 50)
            close(taken[size_t(i)]);
}

void TstLavEngineNet::reloginAfterStatus4()
{
    LavFakeServer server({"127.0.0.44", 0, ""});
    QVERIFY(server.start());
    auto engine = makeEngine("127.0.0.45");
    EventRecorder events;
    events.attach(*engine);
    engine->p2pInit(server.ip(), server.port(), 0, 10);
    engine->c2sLogin(6001, kDefaultLoginPassword);
    QVERIFY(QTest::qWaitFor([&] { return events.count(event::LoggedIn) == 1; }, realMs(5)));
    const int logins = server.receivedCount(cmd::Login);
    // The next keep-alive answer says "not logged in": the engine logs in again at once.
    server.answerStatus4(1);
    QVERIFY(QTest::qWaitFor([&] { return events.count(event::LoggedIn) == 2; }, realMs(15)));
    QCOMPARE(server.receivedCount(cmd::Login), logins + 1);
    {
        std::lock_guard lock(m_logMutex);
        QVERIFY(!m_log.filter(QRegularExpression(QStringLiteral("^p2p_proc_data\\|.*status:4.*\\|not login$"))).isEmpty());
    }
    QCOMPARE(engine->state().srvState, 1);
}

void TstLavEngineNet::relaysReconnectAfterSilence()
{
    const double scale = 50;
    LavFakeServer server({"127.0.0.46", 0, ""});
    QVERIFY(server.start());
    auto engine = makeEngine("127.0.0.47", scale);
    engine->p2pInit(server.ip(), server.port(), 0, 10);
    engine->c2sLogin(7001, kDefaultLoginPassword);
    QVERIFY(QTest::qWaitFor([&] {
        const auto s = engine->state();
        return s.srvState == 1 && s.audioState == 1 && s.videoState == 1;
    }, realMs(10, scale)));
    QCOMPARE(server.videoRelayConnections(), 1);
    const int audioLogins = server.audioRelayCount(cmd::Login);
    // Both relays fall silent for more than 30 s: the engine drops and rebuilds both links.
    server.setRelaysSilent(true);
    QVERIFY(QTest::qWaitFor([&] { return server.videoRelayConnections() >= 2; }, realMs(40, scale)));
    QVERIFY(QTest::qWaitFor([&] { return server.audioRelayCount(cmd::Login) > audioLogins; }, realMs(10, scale)));
    {
        std::lock_guard lock(m_logMutex);
        QVERIFY(m_log.contains(QStringLiteral("p2pThread|video read timeout")));
        QVERIFY(m_log.contains(QStringLiteral("p2pThread|audio read timeout")));
    }
    server.setRelaysSilent(false);
    QVERIFY(QTest::qWaitFor([&] {
        const auto s = engine->state();
        return s.audioState == 1 && s.videoState == 1;
    }, realMs(10, scale)));
}

void TstLavEngineNet::videoRelayFraming()
{
    // Nothing listens on the server's UDP port; the test itself is the video relay at P + 2,
    // on a port the system hands out.
    RawRelay relay;
    QVERIFY(relay.listenOn("127.0.0.48", 0));
    QVERIFY(relay.port() > 2);
    const uint16_t base = relay.port() - 2;
    auto engine = makeEngine("127.0.0.49");
    engine->p2pInit("127.0.0.48", base, 0, 10);
    engine->c2sLogin(8001, kDefaultLoginPassword);
    QVERIFY(relay.acceptOne());
    QCOMPARE(relay.readPacket(), int(cmd::Login));

    // A LoginRsp cut in two writes is put together again.
    const auto rsp = loginRsp(8001, 0);
    relay.write({rsp.begin(), rsp.begin() + 10});
    QTest::qWait(50);
    QCOMPARE(engine->state().videoState, 0);
    relay.write({rsp.begin() + 10, rsp.end()});
    QVERIFY(QTest::qWaitFor([&] { return engine->state().videoState == 1; }, 30000));

    // Garbage lengths (7, 9000) throw away everything buffered.
    relay.write({0x00, 0x07, 0x10, 0x02, 0x00, 0x00, 0x00, 0x04});
    QTest::qWait(50);
    relay.write({0x23, 0x28, 0x10, 0x02, 0x00, 0x00, 0x00, 0x04});
    QTest::qWait(50);
    QCOMPARE(engine->state().videoState, 1);

    // Two packets in one write: an ignored frame, then a "not logged in" LoginRsp that
    // makes the engine log in to the relay again.
    std::vector<uint8_t> both(size::VideoFrameEx + 4, 0);
    size_t len = 0;
    encodeVideoFrameEx(0, 0, {1, 8001, {}}, std::vector<uint8_t>(4, 9), both, len);
    const auto notLoggedIn = loginRsp(8001, kStatusNotLoggedIn);
    both.insert(both.end(), notLoggedIn.begin(), notLoggedIn.end());
    relay.write(both);
    QCOMPARE(relay.readPacket(), int(cmd::Login));
    QCOMPARE(engine->state().videoState, 0);
    {
        std::lock_guard lock(m_logMutex);
        QVERIFY(!m_log.filter(QRegularExpression(QStringLiteral("^video_proc_data\\|.*\\|not login$"))).isEmpty());
    }
    engine->p2pExit();
}

QV_TEST_GUILESS_MAIN(TstLavEngineNet)

} // namespace tst_lav_engine_net

#include "tst_lav_engine_net.moc"
