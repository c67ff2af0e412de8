// What the development server does with bad input: HTTP requests whose
// Content-Length is negative, huge or not a number are refused and their
// connection closed, other clients still answered; IM packets with a type of
// any size or form are read without an undefined conversion.
#include "fakes/fake_im_server.h"
#include "fakes/fake_rest_server.h"
#include "testutil/test_main.h"
#include "tools/devserver/dev_im_input.h"
#include "tools/devserver/dev_server.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace devserver_input_test {

// Runs the development server's input parsing in two ways. The request, packet type and frame
// parsers are called directly on byte strings in memory, and a whole DevServer is driven over
// loopback sockets. Qt Test runs a slot once for each row of the function named after it with
// _data, and QFETCH picks the row's values by column name, so names and column types must agree on
// both sides. The slots share no state: buffers, folder, server and sockets are local to a run.
class TstDevserverInput : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void takeRequest_data();
    void takeRequest();
    void badLengthsAreRefused_data();
    void badLengthsAreRefused();
    void imTypes_data();
    void imTypes();
    void imFrames();
};

void TstDevserverInput::takeRequest_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("take"); // FakeRestServer::Take
    QTest::addColumn<QByteArray>("body");
    using T = FakeRestServer::Take;
    // Puts the length into the header exactly as given, so signs, letters and an empty value reach
    // the parser unchanged.
    const auto head = [](const QByteArray &length) {
        return "POST /x HTTP/1.1\r\nContent-Length: " + length + "\r\n\r\n";
    };
    // With length 3 the body is "abc"; NEXT stands for bytes of a following request and must not
    // end up in it.
    QTest::newRow("whole") << head("3") + "abcNEXT" << int(T::Complete) << QByteArray("abc");
    QTest::newRow("no length") << QByteArray("GET / HTTP/1.1\r\n\r\n") << int(T::Complete) << QByteArray();
    QTest::newRow("body still coming") << head("10") + "abc" << int(T::Incomplete) << QByteArray();
    QTest::newRow("header still coming") << QByteArray("GET / HTTP/1.1\r\nHost: x") << int(T::Incomplete) << QByteArray();
    QTest::newRow("negative") << head("-5") + "abc" << int(T::Bad) << QByteArray();
    // This value still fits a signed 64-bit integer, so a failed conversion cannot be what refuses
    // it; adding a header size to it would overflow.
    QTest::newRow("int64 max") << head("9223372036854775807") + "abc" << int(T::Bad) << QByteArray();
    QTest::newRow("beyond 64 bits") << head("99999999999999999999999") << int(T::Bad) << QByteArray();
    // The first length over the limit. No body bytes follow, so the refusal has to come from the
    // header alone.
    QTest::newRow("above the limit") << head(QByteArray::number(FakeRestServer::kMaxBodyBytes + 1)) << int(T::Bad)
                                     << QByteArray();
    QTest::newRow("plus sign") << head("+3") + "abc" << int(T::Bad) << QByteArray();
    QTest::newRow("not a number") << head("three") + "abc" << int(T::Bad) << QByteArray();
    QTest::newRow("empty") << head("") + "abc" << int(T::Bad) << QByteArray();
    // Like "header still coming" there is no blank line, but after 70000 bytes the answer must be
    // Bad, or the buffer could grow without end.
    QTest::newRow("endless header") << QByteArray("GET / HTTP/1.1\r\nX: ") + QByteArray(70000, 'a') << int(T::Bad)
                                    << QByteArray();
}

void TstDevserverInput::takeRequest()
{
    QFETCH(QByteArray, stream);
    QFETCH(int, take);
    QFETCH(QByteArray, body);
    // takeRequest removes what it consumes from the stream itself, so the size has to be noted
    // before the call.
    const qsizetype before = stream.size();
    FakeRestServer::Request request;
    QCOMPARE(int(FakeRestServer::takeRequest(stream, request)), take);
    if (take == int(FakeRestServer::Take::Complete)) {
        QCOMPARE(request.body, body);
        QVERIFY(stream.size() < before);
    } else {
        QCOMPARE(stream.size(), before); // nothing taken
    }
}

void TstDevserverInput::badLengthsAreRefused_data()
{
    QTest::addColumn<QByteArray>("length");
    QTest::newRow("negative") << QByteArray("-5");
    QTest::newRow("int64 max") << QByteArray("9223372036854775807");
    // A floating-point reading would make this 1000000000; as a Content-Length it is not plain
    // digits.
    QTest::newRow("text") << QByteArray("1e9");
}

// The bad client gets 400 and is disconnected at once; a good client is
// answered meanwhile (no loop, no growing buffer).
void TstDevserverInput::badLengthsAreRefused()
{
    QFETCH(QByteArray, length);
    QTemporaryDir dir;
    DevServer server;
    QVERIFY(server.start({dir.filePath(QStringLiteral("db.sqlite")), dir.filePath(QStringLiteral("files"))}));

    QTcpSocket bad;
    bad.connectToHost(QStringLiteral("127.0.0.1"), server.webPort());
    QVERIFY(bad.waitForConnected(3000));
    bad.write("POST /lumivorchat-pro/rest_post HTTP/1.1\r\nContent-Length: " + length + "\r\n\r\nabc");
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    while (bad.state() == QAbstractSocket::ConnectedState && clock.elapsed() < 5000) {
        // qWait runs the event loop, which the socket needs to send, receive and notice the
        // disconnect; a plain sleep would stall it.
        QTest::qWait(10);
        answer += bad.readAll();
    }
    answer += bad.readAll();
    QVERIFY2(answer.startsWith("HTTP/1.1 400"), answer.constData());
    // The loop also ends in ClosingState or on timeout, so the full disconnect is checked
    // separately.
    QCOMPARE(bad.state(), QAbstractSocket::UnconnectedState);

    QTcpSocket good;
    good.connectToHost(QStringLiteral("127.0.0.1"), server.webPort());
    QVERIFY(good.waitForConnected(3000));
    good.write("GET /nothing HTTP/1.1\r\n\r\n");
    QByteArray reply;
    // The macro evaluates its expression repeatedly; appending to reply keeps the pieces read by
    // earlier evaluations.
    QTRY_VERIFY_WITH_TIMEOUT((reply += good.readAll()).contains("\r\n\r\n"), 30000);
    QVERIFY2(reply.startsWith("HTTP/1.1 404"), reply.constData());
}

void TstDevserverInput::imTypes_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<int>("type");
    QTest::newRow("keep-alive") << QByteArray(R"({"type":1})") << 1;
    QTest::newRow("float truncated") << QByteArray(R"({"type":2.9})") << 2;
    QTest::newRow("text") << QByteArray(R"({"type":"3"})") << 3;
    // A finite double far outside int, where a bare C++ conversion would be undefined.
    QTest::newRow("1e300") << QByteArray(R"({"type":1e300})") << -1;
    QTest::newRow("-1e300") << QByteArray(R"({"type":-1e300})") << -1;
    // This is 2^32: cut to its low 32 bits it would become 0, so -1 shows the range is checked.
    QTest::newRow("beyond int") << QByteArray(R"({"type":4294967296})") << -1;
    QTest::newRow("beyond 64 bits") << QByteArray(R"({"type":18446744073709551615})") << -1;
    QTest::newRow("null") << QByteArray(R"({"type":null})") << -1;
    QTest::newRow("missing") << QByteArray(R"({})") << -1;
}

void TstDevserverInput::imTypes()
{
    QFETCH(QByteArray, packet);
    QFETCH(int, type);
    // The parse result is dereferenced unchecked, so a packet row has to be valid JSON.
    QCOMPARE(DevImInput::packetType(*qv::json::parse(packet)), type);
}

// Frames are taken whole and in order; a negative or oversized length is
// refused without taking anything.
void TstDevserverInput::imFrames()
{
    // The second frame is cut to 5 bytes, its 4-byte length and one of the two body bytes, so it
    // must be reported Incomplete.
    QByteArray stream = FakeImServer::frame("{\"a\":1}") + FakeImServer::frame("{}").left(5);
    QByteArray body;
    QCOMPARE(DevImInput::takeFrame(stream, body), DevImInput::Take::Frame);
    QCOMPARE(body, QByteArray("{\"a\":1}"));
    QCOMPARE(DevImInput::takeFrame(stream, body), DevImInput::Take::Incomplete);
    // The nearest refused values on either side: -1 is below zero, kMaxFrame + 1 just above the
    // limit.
    for (const qint32 length : {qint32(-1), qint32(DevImInput::kMaxFrame + 1)}) {
        QByteArray bad(4, '\0');
        qToBigEndian<qint32>(length, bad.data());
        bad += "xxxx";
        QCOMPARE(DevImInput::takeFrame(bad, body), DevImInput::Take::Bad);
        // The 4 length bytes and the 4 x bytes are all still there.
        QCOMPARE(bad.size(), 8);
    }
}

QV_TEST_GUILESS_MAIN(TstDevserverInput)

} // namespace devserver_input_test

#include "devserver_input_test.moc"
