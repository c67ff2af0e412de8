/*
 * Checks how the socket manager cuts the server's byte stream into messages and how it moves
 * between closed, connecting and connected. A frame is a four-byte big-endian length followed by a
 * UTF-8 body. init() ties the manager to a fake server with two callbacks, which fill m_messages
 * and m_doneCount. Most tests then open the link with connectManager(), push raw bytes from the
 * server and wait for those two to change; the connect tests call connectSocket() themselves to
 * get in between.
 */
#include "app/im/tcp_socket_manager.h"
#include "fakes/fake_im_server.h"
#include "testutil/port_block.h"
#include "testutil/test_main.h"

#include <QSignalSpy>
#include <QTest>

namespace tst_tcp_socket_manager {

// The framing and connect rules of the link, against the fake server.

class TstTcpSocketManager : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void sendWritesOneFrame();
    void framesSplitAndMerged();
    void bodyLimits_data();
    void bodyLimits();
    void invalidUtf8FrameIsDropped();
    void invalidLengthEndsLink_data();
    void invalidLengthEndsLink();
    void connectWhileHeldCallsNothing();
    void closeDuringConnectDiscardsSuccess();
    void closeDuringConnectDiscardsFailure();
    void failedConnectReportsFailure();

private:
    bool connectManager();

    // Declared before the manager and so destroyed after it, the same order as in cleanup().
    std::unique_ptr<FakeImServer> m_server;
    std::unique_ptr<TcpSocketManager> m_manager;
    QStringList m_messages;
    // Number of times the link was reported as ended; it stays 0 while the manager merely drops a
    // bad frame or waits for more bytes.
    int m_doneCount = 0;
};

void TstTcpSocketManager::init()
{
    m_server = std::make_unique<FakeImServer>();
    QVERIFY(m_server->listen());
    m_manager = std::make_unique<TcpSocketManager>();
    m_messages.clear();
    m_doneCount = 0;
    // The address given here is the one used by connectSocket({}, 0, ...) in the tests.
    m_manager->init(m_server->host(), m_server->port(), [this](const QString &t) { m_messages.append(t); },
                    [this]() { ++m_doneCount; });
}

void TstTcpSocketManager::cleanup()
{
    // The manager goes first, so the server is still there while the manager lets go of its
    // socket.
    m_manager.reset();
    m_server.reset();
}

// Succeeds only when both ends agree: the success callback ran and the server counts one open
// connection. Waiting for the server's side matters because the tests go on to send from it at
// once.
bool TstTcpSocketManager::connectManager()
{
    bool ok = false;
    m_manager->connectSocket({}, 0, [&ok]() { ok = true; }, nullptr);
    if (!QTest::qWaitFor([&]() { return ok && m_server->openConnections() == 1; }, 30000))
        return false;
    return ok && m_manager->isConnected() && m_server->openConnections() == 1;
}

void TstTcpSocketManager::sendWritesOneFrame()
{
    QVERIFY(!m_manager->sendMsg(QStringLiteral("{}")));  // closed: nothing written
    QVERIFY(connectManager());
    QVERIFY(m_manager->sendMsg(QStringLiteral(R"({"type":1,"m":"é"})")));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->received().size(), 1, 30000);
    // The "é" takes two bytes, so the body has 18 characters but 19 bytes. A length counted in
    // characters would cut off the closing brace.
    QCOMPARE(m_server->received().first().raw, QByteArray(R"({"type":1,"m":"é"})"));
}

void TstTcpSocketManager::framesSplitAndMerged()
{
    QVERIFY(connectManager());
    // Two frames in one chunk give two packets in order.
    m_server->sendRaw(FakeImServer::frame("first") + FakeImServer::frame("second"));
    QTRY_COMPARE_WITH_TIMEOUT(m_messages, QStringList({"first", "second"}), 30000);

    // One frame split over three chunks (inside the length, then inside the body).
    m_messages.clear();
    // Ten body bytes make a frame of 14. The chunks are two length bytes, then the other two with
    // "spl", then the remaining seven body bytes.
    const QByteArray f = FakeImServer::frame("split-body");
    m_server->sendRaw(f.left(2));
    // Gives the chunk time to arrive alone; sent back to back, the pieces could be read as one.
    QTest::qWait(50);
    m_server->sendRaw(f.mid(2, 5));
    QTest::qWait(50);
    QVERIFY(m_messages.isEmpty());
    // Three bytes of the next frame's length ride along. They have to stay in the buffer without
    // producing a message or disturbing the frame before them.
    m_server->sendRaw(f.mid(7) + FakeImServer::frame("").left(3));
    QTRY_COMPARE_WITH_TIMEOUT(m_messages, QStringList({"split-body"}), 30000);
    // The empty frame completes with its last length byte.
    m_server->sendRaw(QByteArray(1, '\0'));
    QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 2, 30000);
    QCOMPARE(m_messages.last(), QString());
    // Partial and empty frames are normal traffic and do not end the link.
    QCOMPARE(m_doneCount, 0);
}

void TstTcpSocketManager::bodyLimits_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("empty body") << 0;
    QTest::newRow("exactly the limit") << TcpSocketManager::tcpFrameMaxBodyLength;
}

void TstTcpSocketManager::bodyLimits()
{
    QFETCH(int, size);
    QVERIFY(connectManager());
    // The "next" frame shows that exactly size bytes were taken for the first one; one more or
    // less would put the following length out of place.
    m_server->sendRaw(FakeImServer::frame(QByteArray(size, 'a')) + FakeImServer::frame("next"));
    QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 2, 30000);
    QCOMPARE(m_messages.first().size(), size);
    QCOMPARE(m_messages.last(), QStringLiteral("next"));
    QVERIFY(m_manager->isConnected());
}

void TstTcpSocketManager::invalidUtf8FrameIsDropped()
{
    QVERIFY(connectManager());
    // 0xff occurs nowhere in valid UTF-8. The length of the frame is right, though, so the reader
    // stays in step and only this body is lost.
    m_server->sendRaw(FakeImServer::frame("\xff\xfe bad") + FakeImServer::frame("good"));
    QTRY_COMPARE_WITH_TIMEOUT(m_messages, QStringList({"good"}), 30000);
    QVERIFY(m_manager->isConnected());
}

void TstTcpSocketManager::invalidLengthEndsLink_data()
{
    QTest::addColumn<QByteArray>("header");
    // 0xf001 is 61441, the first length refused; bodyLimits covers 61440, the last one accepted.
    QTest::newRow("one above the limit") << QByteArray::fromHex("0000f001");
    // Read as a signed 32-bit number this is -1, so a check against the upper limit alone would
    // let it through.
    QTest::newRow("negative (high bit set)") << QByteArray::fromHex("ffffffff");
}

void TstTcpSocketManager::invalidLengthEndsLink()
{
    // A length outside 0..61440 leaves the stream out of step: the link ends
    // (done callback, socket closed) instead of staying open and misreading
    // every later frame.
    QFETCH(QByteArray, header);
    QVERIFY(connectManager());
    // Neither the filler nor the well-formed frame behind it may come out as a message, since
    // after a bad length no later frame boundary can be relied on.
    m_server->sendRaw(header + QByteArray(16, 'x') + FakeImServer::frame("after"));
    QTRY_COMPARE_WITH_TIMEOUT(m_doneCount, 1, 30000);
    QVERIFY(!m_manager->isConnected());
    QVERIFY(!m_manager->hasSocket());
    QTRY_COMPARE_WITH_TIMEOUT(m_server->openConnections(), 0, 30000);
    QTest::qWait(50);
    QVERIFY(m_messages.isEmpty());
    QVERIFY(!m_manager->sendMsg(QStringLiteral("{}")));

    // A new connection starts with a clean buffer.
    QVERIFY(connectManager());
    // Bytes kept from the old link would be read ahead of this frame and spoil it.
    m_server->sendRaw(FakeImServer::frame("fresh"));
    QTRY_COMPARE_WITH_TIMEOUT(m_messages, QStringList({"fresh"}), 30000);
}

// With a link already held, connectSocket() does nothing: neither callback runs, the sequence
// number stays and the server sees no second connection. A caller must therefore not wait for a
// callback in that state.
void TstTcpSocketManager::connectWhileHeldCallsNothing()
{
    QVERIFY(connectManager());
    const int seq = m_manager->connectSeq();
    int calls = 0;
    m_manager->connectSocket({}, 0, [&calls]() { ++calls; }, [&calls](const QString &) { ++calls; });
    QTest::qWait(100);
    QCOMPARE(calls, 0);
    QCOMPARE(m_manager->connectSeq(), seq);
    QCOMPARE(m_server->connectionCount(), 1);
}

void TstTcpSocketManager::closeDuringConnectDiscardsSuccess()
{
    bool success = false;
    m_manager->connectSocket({}, 0, [&success]() { success = true; }, nullptr);
    m_manager->doneHandler();  // close while the attempt is under way
    // The close is reported at once, before the attempt has had any result.
    QCOMPARE(m_doneCount, 1);
    // The attempt's connection is opened by the server and then dropped by us.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->connectionCount(), 1, 30000);
    // Zero open connections also holds before the server has accepted anything, so the total count
    // is waited for first.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->openConnections(), 0, 30000);
    QTest::qWait(50);
    QVERIFY(!success);
    QVERIFY(!m_manager->isConnected());
    QVERIFY(!m_manager->hasSocket());
}

void TstTcpSocketManager::closeDuringConnectDiscardsFailure()
{
    const quint16 port = qv::test::closedPort();
    int failures = 0;
    m_manager->connectSocket(QStringLiteral("127.0.0.1"), port, nullptr, [&failures](const QString &) { ++failures; });
    m_manager->doneHandler();
    // A fixed wait, because the test is for something that must not happen.
    // failedConnectReportsFailure makes the same attempt without the close and does get its
    // failure.
    QTest::qWait(300);
    QCOMPARE(failures, 0);
}

void TstTcpSocketManager::failedConnectReportsFailure()
{
    const quint16 port = qv::test::closedPort();
    int failures = 0;
    m_manager->connectSocket(QStringLiteral("127.0.0.1"), port, nullptr, [&failures](const QString &) { ++failures; });
    QTRY_COMPARE_WITH_TIMEOUT(failures, 1, 30000);
    QVERIFY(!m_manager->isConnected());
    QVERIFY(!m_manager->hasSocket());
    // The port passed to connectSocket() replaces the one from init(), and it stays after the
    // attempt has failed.
    QCOMPARE(m_manager->port(), int(port));
}

QV_TEST_GUILESS_MAIN(TstTcpSocketManager)

} // namespace tst_tcp_socket_manager

#include "tst_tcp_socket_manager.moc"
