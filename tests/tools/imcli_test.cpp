/*
 * Runs the imcli program named by IMCLI_PATH as a child process and checks its exit status, the
 * JSON events on its standard output and the text on its standard error. The fake servers live in
 * the test process, so the test's event loop must keep turning while the child runs. A case
 * therefore sets up server replies, packet handlers, environment and standard input first, then
 * calls runImcli, which returns only once the child has ended or failed. What the servers recorded
 * is checked afterwards. init gives every case and data row a fresh IM server, while the QR cases
 * add a REST server and the e-mail case a development server.
 */
#include "devserver_process.h"
#include "fakes/fake_im_server.h"
#include "fakes/fake_rest_server.h"
#include "testutil/child_fault.h"
#include "testutil/test_main.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace imcli_test {

// imcli against the fake IM server: log in, send, print what arrives.
class TstImcli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void logsInSendsAndPrintsMessages();
    void refusedLoginExitsWithOne();
    void tokenFromStandardInput();
    void waitEndsWhileTheLinkIsDown();
    void refusedSendExitsWithThree();
    void serverFromTheConfiguration();
    void usageErrors_data();
    void usageErrors();
    void qrPrintsEachStateUntilTheLoopEnds();
    void qrConfirmedSignsIn();
    void helpSaysWhereTheTokenComesFrom();
    void emailSignInAgainstTheDevelopmentServer();

private:
    // Runs imcli while the event loop serves the fake server.
    int runImcli(const QStringList &args, QList<Json> *events = nullptr, QByteArray *err = nullptr,
                 QByteArray *out = nullptr);
    // Replaced for each case, so packet counts and a changed loginReply or acknowledgeData do not
    // reach the next one.
    std::unique_ptr<FakeImServer> m_server;
    QByteArray m_stdin; // written to imcli's standard input, then closed
    // The child's environment, not the test's own: a case that inserts a variable here changes
    // only what imcli sees.
    QProcessEnvironment m_env = QProcessEnvironment::systemEnvironment();
};

// Qt Test calls this before every case and every data row. When listen fails, the QVERIFY fails
// the case before its body runs.
void TstImcli::init()
{
    m_server = std::make_unique<FakeImServer>();
    QVERIFY(m_server->listen());
}

// Destroying the server also ends the packetReceived connections a case made on it. Restoring the
// environment takes out QV_CONFIG_FILE, which would otherwise lead later runs to a configuration
// file in a deleted directory.
void TstImcli::cleanup()
{
    m_server.reset();
    m_env = QProcessEnvironment::systemEnvironment();
}

// Returns imcli's own status, or a negative number that none of the expected statuses 0 to 3 can
// be mistaken for: -100 not started, -101 still running after 30 seconds, -102 ended by a crash.
// The output arguments may be null and stay untouched on -100 and -101. Events are appended to the
// caller's list, while err and out are overwritten.
int TstImcli::runImcli(const QStringList &args, QList<Json> *events, QByteArray *err, QByteArray *out)
{
    QProcess process;
    process.setProcessEnvironment(m_env);
    process.start(qEnvironmentVariable("IMCLI_PATH"), args);
    if (!process.waitForStarted(5000))
        return -100;
    process.write(m_stdin);
    // Closing the channel gives imcli the end of its input. With an empty m_stdin it sees that end
    // at once instead of waiting for text.
    process.closeWriteChannel();
    // qWaitFor turns the event loop, which lets the fake servers in this process accept and
    // answer. A blocking waitForFinished here would leave imcli without replies until the time ran
    // out.
    const bool ended = QTest::qWaitFor([&]() { return process.state() == QProcess::NotRunning; }, 30000);
    if (!ended) {
        process.kill();
        // Waits for the killed process to be gone, so what it wrote before can still be read and
        // reported below.
        process.waitForFinished();
    }
    const QByteArray stdoutText = process.readAllStandardOutput();
    const QByteArray stderrText = process.readAllStandardError();
    // Its status is what the cases check; a report or a signal fails any of them.
    // Its standard input closed, it ends by itself: one still running after
    // the bound hangs.
    qv::test::failOnChildFaults({qv::test::childFault(
        QStringLiteral("imcli"), ended ? qv::test::ChildEnd::of(process, 0, true) : qv::test::ChildEnd::hung(process, 30000, true),
        stderrText + stdoutText)});
    if (!ended)
        return -101;
    if (out)
        *out = stdoutText;
    if (err)
        *err = stderrText;
    if (events) {
        // The output is one JSON value per line. Its last newline leaves an empty piece after the
        // split, which is skipped; a line that does not parse is left out of the events without
        // failing the run.
        for (const QByteArray &line : stdoutText.split('\n')) {
            if (line.isEmpty())
                continue;
            const auto e = qv::json::parse(line);
            if (e)
                events->append(*e);
        }
    }
    // exitCode means something only after a normal exit, so a crash gets its own value.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -102;
}

void TstImcli::logsInSendsAndPrintsMessages()
{
    // When the client's first data packet arrives, the server delivers a message to it.
    connect(m_server.get(), &FakeImServer::packetReceived, this, [this](const Json &packet) {
        // The count keeps this to the first data packet. Without it the second send would bring
        // another message, and the check for exactly one message event would fail.
        if (packet.value("type", -1) == 2 && m_server->countOfType(2) == 1)
            m_server->sendPacket(FakeImServer::makePacket(2, QStringLiteral("{\"m\":\"pong\"}"), QStringLiteral("u2"),
                                                          QStringLiteral("u9"), QStringLiteral("in-1"), true, 3));
    });
    QList<Json> events;
    QByteArray err, out;
    const QString server = QStringLiteral("127.0.0.1:%1").arg(m_server->port());
    const int rc = runImcli({"--server", server, "--user", "u9", "--token", "secret-token-xyz", "--send", "u2", "ping",
                             "--send-group", "g1", "hello group", "--wait", "1"},
                            &events, &err, &out);
    // Comes before the lists are read: on a failed run events may be empty, and first() needs an
    // element.
    QCOMPARE(rc, 0);

    QStringList names;
    for (const Json &e : std::as_const(events))
        names.append(qv::json::text(e, {"event"}));
    QCOMPARE(names.first(), QStringLiteral("login"));
    QCOMPARE(qv::json::integer(events.first(), {"code"}), 0);
    // One private and one group send make two sent and two ack events; the single message is the
    // server's pong.
    QCOMPARE(names.count(QStringLiteral("sent")), 2);
    QCOMPARE(names.count(QStringLiteral("ack")), 2);
    QCOMPARE(names.count(QStringLiteral("message")), 1);
    for (const Json &e : std::as_const(events)) {
        if (qv::json::text(e, {"event"}) == QLatin1String("sent"))
            QCOMPARE(qv::json::integer(e, {"code"}), 0);
        if (qv::json::text(e, {"event"}) == QLatin1String("message")) {
            QCOMPARE(qv::json::text(e, {"from"}), QStringLiteral("u2"));
            QCOMPARE(qv::json::text(e, {"content"}), QStringLiteral("{\"m\":\"pong\"}"));
        }
    }
    // Sends went out in order; the incoming message was acknowledged; logout at the end.
    const QList<Json> data = m_server->keptPacketsOfType(2);
    // The size is checked first because the next lines index both packets. They follow the order
    // of the arguments: the send to u2, then the group send, told by its typeu of 44.
    QCOMPARE(data.size(), 2);
    QCOMPARE(qv::json::text(data[0], {"to"}), QStringLiteral("u2"));
    QCOMPARE(qv::json::integer(data[1], {"typeu"}), 44);
    QCOMPARE(m_server->countOfType(4), 1);
    QCOMPARE(m_server->countOfType(3), 1);
    // The token was given on the command line and must not be echoed on either stream.
    QVERIFY(!out.contains("secret-token-xyz"));
    QVERIFY(!err.contains("secret-token-xyz"));
}

void TstImcli::refusedLoginExitsWithOne()
{
    // Set before the run, so the very first login is refused. The send given on the command line
    // must then never leave, hence the zero data packets at the end.
    m_server->loginReply = FakeImServer::LoginReply::Refuse;
    QByteArray err, out;
    const QString server = QStringLiteral("127.0.0.1:%1").arg(m_server->port());
    QCOMPARE(runImcli({"--server", server, "--user", "u9", "--token", "secret-token-xyz", "--send", "u2", "x"}, nullptr,
                      &err, &out),
             1);
    QVERIFY2(err.contains("login failed with code 1101"), err.constData());
    QVERIFY(!out.contains("secret-token-xyz") && !err.contains("secret-token-xyz"));
    QCOMPARE(m_server->countOfType(2), 0);
}

void TstImcli::tokenFromStandardInput()
{
    // The newline ends the line and is not part of the token: the login must carry
    // token-from-stdin without it.
    m_stdin = "token-from-stdin\n";
    const QString server = QStringLiteral("127.0.0.1:%1").arg(m_server->port());
    QByteArray err;
    QCOMPARE(runImcli({"--server", server, "--user", "u9", "--token", "-"}, nullptr, &err), 0);
    const QList<Json> logins = m_server->packetsOfType(0);
    QVERIFY(!logins.isEmpty());
    // dataContent is a string that itself holds JSON, so it takes a second parse to reach
    // loginToken.
    const auto info = qv::json::parseObject(qv::json::text(logins.first(), {"dataContent"}));
    QVERIFY(info.has_value());
    QCOMPARE(qv::json::text(*info, {"loginToken"}), QStringLiteral("token-from-stdin"));
}

void TstImcli::waitEndsWhileTheLinkIsDown()
{
    // The link ends right after the first data packet and every re-login is
    // refused: the send never settles, and --wait still ends the run.
    m_server->acknowledgeData = false;
    // Refusal starts only with the first data packet, since the first login has to succeed for the
    // send to go out at all.
    connect(m_server.get(), &FakeImServer::packetReceived, this, [this](const Json &packet) {
        if (packet.value("type", -1) != 2)
            return;
        m_server->loginReply = FakeImServer::LoginReply::Refuse;
        // A zero timer runs the drop from the event loop after this handler has returned, not from
        // inside the signal of the connection being dropped. With the server as context, the call
        // is cancelled if the server is destroyed first.
        QTimer::singleShot(0, m_server.get(), [this] { m_server->dropConnections(); });
    });
    QList<Json> events;
    QByteArray err;
    const QString server = QStringLiteral("127.0.0.1:%1").arg(m_server->port());
    // Without the end, imcli would run until runImcli gives up (-101).
    QCOMPARE(runImcli({"--server", server, "--user", "u9", "--token", "t", "--send", "u2", "x", "--wait", "2"},
                      &events, &err),
             0);
    QStringList names;
    for (const Json &e : std::as_const(events))
        names.append(qv::json::text(e, {"event"}));
    // Shows that the link really went down; otherwise the missing ack alone would prove little.
    // The unsettled send is reported on standard error, yet the status stays 0.
    QVERIFY2(names.contains(QStringLiteral("linkClose")), qPrintable(names.join(u',')));
    QVERIFY(!names.contains(QStringLiteral("ack")));
    QVERIFY2(err.contains("1 send(s) not settled"), err.constData());
}

// A send the server refuses (an error answer naming its fingerprint) is a
// failed run: status 3, after the refusal is printed.
void TstImcli::refusedSendExitsWithThree()
{
    // Without the normal acknowledgement, the error packet below is the only answer the send gets.
    m_server->acknowledgeData = false;
    connect(m_server.get(), &FakeImServer::packetReceived, this, [this](const Json &packet) {
        if (packet.value("type", -1) != 2)
            return;
        // The fingerprint is taken from the packet just received, so the refusal matches this very
        // send.
        const QString fp = qv::json::text(packet, {"fp"});
        m_server->sendPacket(FakeImServer::makePacket(
            52, QStringLiteral("{\"errorCode\":1203,\"errorMsg\":\"not your friend\"}"), QStringLiteral("0"),
            QStringLiteral("u9"), fp));
    });
    QList<Json> events;
    QByteArray err;
    const QString server = QStringLiteral("127.0.0.1:%1").arg(m_server->port());
    QCOMPARE(runImcli({"--server", server, "--user", "u9", "--token", "t", "--send", "u2", "x"}, &events, &err), 3);
    QStringList names;
    for (const Json &e : std::as_const(events))
        names.append(qv::json::text(e, {"event"}));
    QVERIFY2(names.contains(QStringLiteral("refused")), qPrintable(names.join(u',')));
    QVERIFY2(err.contains("1 send(s) refused or lost"), err.constData());
}

// --user and --token without --server log in to the IM server of the
// configuration file, as --email does; without a configured server the run
// says what is missing.
void TstImcli::serverFromTheConfiguration()
{
    // Has to outlive both runs, as its destructor removes the directory with the configuration in
    // it.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("client.json"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The port goes in as a bare JSON number: port 40123 gives "im.port":40123.
    file.write(QStringLiteral("{\"im.host\":\"127.0.0.1\",\"im.port\":%1}").arg(m_server->port()).toUtf8());
    // Closing writes out what is buffered, so the child finds the whole file.
    file.close();
    m_env.insert(QStringLiteral("QV_CONFIG_FILE"), config);
    QList<Json> events;
    QByteArray err;
    QCOMPARE(runImcli({"--user", "u9", "--token", "t", "--send", "u2", "hello"}, &events, &err), 0);
    // The default of -1 makes an event without a code fail instead of passing as 0.
    QVERIFY2(!events.isEmpty() && qv::json::integer(events.first(), {"code"}, -1) == 0, err.constData());
    QCOMPARE(m_server->keptCountOfType(2), 1);

    // This file is never created, so the second run has no configured server and must end with the
    // usage status 2.
    m_env.insert(QStringLiteral("QV_CONFIG_FILE"), dir.filePath(QStringLiteral("none.json")));
    QCOMPARE(runImcli({"--user", "u9", "--token", "t"}, nullptr, &err), 2);
    QVERIFY2(err.contains("--server HOST:PORT"), err.constData());
}

// Each row is an argument list that imcli must turn down. The addresses with port 1 only fill the
// syntax; no server is meant to answer there.
void TstImcli::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("nothing") << QStringList();
    QTest::newRow("no token") << QStringList{"--server", "127.0.0.1:1", "--user", "u9"};
    QTest::newRow("bad server") << QStringList{"--server", "nohost", "--user", "u9", "--token", "t"};
    QTest::newRow("send without text") << QStringList{"--server", "127.0.0.1:1", "--user", "u9", "--token", "t", "--send", "u2"};
    QTest::newRow("unknown flag") << QStringList{"--server", "127.0.0.1:1", "--user", "u9", "--token", "t", "--bogus"};
    QTest::newRow("qr without web base") << QStringList{"--qr"};
    QTest::newRow("qr with a file url") << QStringList{"--qr", "--web-base", "file:///etc"};
    QTest::newRow("qr with a user") << QStringList{"--qr", "--web-base", "http://127.0.0.1:1/x", "--user", "u9"};
    QTest::newRow("email without code") << QStringList{"--email", "a@example.org"};
    QTest::newRow("email with a token") << QStringList{"--email", "a@example.org", "--code", "1", "--token", "t"};
}

// One check serves all rows: status 2 and the usage text on standard error.
void TstImcli::usageErrors()
{
    QFETCH(QStringList, args);
    QByteArray err;
    QCOMPARE(runImcli(args, nullptr, &err), 2);
    QVERIFY(err.contains("usage: imcli"));
}

// Asked for, the usage goes to standard output with status 0, unlike the usage errors, which put
// it on standard error with 2.
void TstImcli::helpSaysWhereTheTokenComesFrom()
{
    QByteArray out;
    QCOMPARE(runImcli({"--help"}, nullptr, nullptr, &out), 0);
    QVERIFY2(out.contains("usage: imcli") && out.contains("TOKEN: the IM user id and token")
                 && out.contains("--email ADDRESS --code CODE"),
             out.constData());
}

// The README's way to a token: sign in with the e-mail code on the servers of
// a development server's client.json, send to Echo, read its answer.
void TstImcli::emailSignInAgainstTheDevelopmentServer()
{
    // Declared before the server, so it is destroyed after it and the directory is still there
    // while the server object exists.
    QTemporaryDir data;
    DevserverProcess server;
    QVERIFY(server.start(data.path()));
    m_env.insert(QStringLiteral("QV_CONFIG_FILE"), data.filePath(QStringLiteral("client.json")));
    QList<Json> events;
    QByteArray err;
    QByteArray out;
    // The three seconds of --wait leave time for Echo's answer to arrive after the send is
    // acknowledged.
    QCOMPARE(runImcli({"--email", "ivy@example.org", "--code", "123456", "--send", "100003", "hello echo", "--wait", "3"},
                      &events, &err, &out),
             0);
    QStringList names;
    bool answered = false;
    for (const Json &e : events) {
        names.append(qv::json::text(e, {"event"}));
        // Stays true once a message from 100003 was seen, whatever events follow.
        answered = answered || (qv::json::text(e, {"event"}) == QLatin1String("message")
                                && qv::json::text(e, {"from"}) == QLatin1String("100003"));
    }
    // value(0) gives an empty string when there are no events, so the check fails with the error
    // text instead of reading past the list.
    QVERIFY2(names.value(0) == QLatin1String("signedIn") && names.contains(QStringLiteral("ack")),
             qPrintable(names.join(u',') + QString::fromUtf8(err)));
    QVERIFY2(answered, out.constData());
}

namespace {

// The REST side of a companion login: a code, then the polls answered in turn
// (the last answer repeats).
void serveQr(FakeRestServer &rest, QList<Json> polls)
{
    rest.onEnvelope(1022, -1, -1,
                    FakeRestServer::envelopeReply(true, qv::json::dump(Json{{"code", "ok"}, {"qid", "q1"}, {"ps", "p1"},
                                                                              {"exp", 60}, {"qr", "qv://pc?q1"}})));
    // The list outlives this function and shrinks from call to call. The shared pointer keeps it
    // alive with the handler and lets copies of the handler use the same remaining answers.
    auto left = std::make_shared<QList<Json>>(std::move(polls));
    rest.onEnvelope(1023, -1, -1, [left](const FakeRestServer::Envelope &) {
        // Takes answers off the front until one is left. With waiting, scanned and cancelled, the
        // third poll gets cancelled, and so would a fourth.
        const Json next = left->size() > 1 ? left->takeFirst() : left->first();
        return FakeRestServer::envelopeReply(true, qv::json::dump(next));
    });
}

// Keeps only the state names, in the order they were printed, so a case can compare the whole
// sequence at once.
QStringList states(const QList<Json> &events)
{
    QStringList out;
    for (const Json &e : events)
        if (qv::json::text(e, {"event"}) == QLatin1String("qrState"))
            out << qv::json::text(e, {"state"});
    return out;
}

} // namespace

void TstImcli::qrPrintsEachStateUntilTheLoopEnds()
{
    FakeRestServer rest;
    QVERIFY(rest.listen());
    serveQr(rest, {Json{{"code", "ok"}, {"status", "waiting"}},
                   Json{{"code", "ok"}, {"status", "scanned"}, {"nickname", "Ann"}},
                   Json{{"code", "ok"}, {"status", "cancelled"}}});
    QList<Json> events;
    // A sign-in cancelled on the phone is a failed run: status 1.
    QCOMPARE(runImcli({"--qr", "--web-base", rest.webBase()}, &events), 1);
    QVERIFY(!events.isEmpty());
    QCOMPARE(qv::json::text(events.first(), {"event"}), QStringLiteral("qrState"));
    int qr = -1;
    for (int i = 0; i < events.size(); ++i)
        if (qv::json::text(events[i], {"event"}) == QLatin1String("qr"))
            qr = i;
    // Rules out both -1, no qr event at all, and 0, so the index below is valid and the code comes
    // after the first state.
    QVERIFY(qr > 0);
    QCOMPARE(qv::json::text(events[qr], {"text"}), QStringLiteral("qv://pc?q1"));
    // The loading state comes from imcli itself; the other three match the poll answers.
    QCOMPARE(states(events), QStringList({"loading", "waiting", "scanned", "cancelled"}));
    for (const Json &e : events)
        if (qv::json::text(e, {"state"}) == QLatin1String("scanned"))
            QCOMPARE(qv::json::text(e, {"nickname"}), QStringLiteral("Ann"));
    QCOMPARE(qv::json::text(events.last(), {"event"}), QStringLiteral("qrDone"));
    QVERIFY(!qv::json::boolean(events.last(), {"signedIn"}));
    // Three polls for three answers: imcli stops asking after cancelled, although the server would
    // repeat it.
    QCOMPARE(int(rest.envelopes(1023, -1, -1).size()), 3);
}

void TstImcli::qrConfirmedSignsIn()
{
    FakeRestServer rest;
    QVERIFY(rest.listen());
    const Json authed{{"user_uid", "u1"}, {"token", "im-token-1"}, {"nickname", "Nick"}, {"imLoginId", "u1#pc"}};
    // The only poll answer is already the confirmed one, so the waiting state expected below does
    // not depend on the server reporting it.
    serveQr(rest, {Json{{"code", "ok"},
                        {"status", "confirmed"},
                        {"result", Json{{"authed_info", authed}, {"ap", "quorvex"}}}}});
    // An empty list marked done leaves nothing further to fetch from this request.
    rest.onEnvelope(1028, -1, -1, FakeRestServer::envelopeReply(true, R"({"code":"ok","list":[],"done":true})"));
    QList<Json> events;
    QByteArray out;
    const QString server = QStringLiteral("127.0.0.1:%1").arg(m_server->port());
    // The REST server hands out the token, while --server sends the IM login that follows to the
    // fake IM server.
    QCOMPARE(runImcli({"--qr", "--web-base", rest.webBase(), "--server", server}, &events, nullptr, &out), 0);
    QCOMPARE(states(events), QStringList({"loading", "waiting", "loggingIn"}));
    QVERIFY(qv::json::boolean(events.last(), {"signedIn"}));
    // The uid is the user_uid of the confirmed answer, not its imLoginId, u1#pc.
    QCOMPARE(qv::json::text(events.last(), {"uid"}), QStringLiteral("u1"));
    QVERIFY(!out.contains("im-token-1"));
}

QV_TEST_GUILESS_MAIN(TstImcli)

} // namespace imcli_test

#include "imcli_test.moc"
