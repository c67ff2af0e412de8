/*
 * Runs the probe program as a child process against a fake media server on loopback addresses.
 * runProbe waits for the child and returns its output lines and exit code; the tests compare these
 * with what the server itself saw. One test logs in without a password, the other with a wrong
 * one.
 */
#include "lav_fake_server.h"
#include "testutil/test_main.h"
#include "testutil/waited_for.h"

#include <QProcess>
#include <QTest>

namespace tst_lav_probe {

// lav_probe against the fake media server: a login with its event and both relays logged in.
class TstLavProbe : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void logsInAndReportsRelays();
    void wrongPasswordNeverLogsIn();
};

// Sets rc to the exit code, to -2 after a crash, or to -1 when the wait fails, in which case no
// lines are returned. The program's path comes from LAV_PROBE_PATH.
static QStringList runProbe(const QStringList &args, const QProcessEnvironment &env, int *rc)
{
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.start(qEnvironmentVariable("LAV_PROBE_PATH"), args);
    if (!qv::test::waitedFor(probe.waitForFinished(20000), QStringLiteral("the probe to end"))) {
        probe.kill();
        // Waits for the killed child to be gone before the QProcess object is destroyed.
        probe.waitForFinished();
        *rc = -1;
        return {};
    }
    *rc = probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -2;
    return QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

void TstLavProbe::logsInAndReportsRelays()
{
    // Port 0 leaves the choice to the system, so the real port is asked for after start.
    LavFakeServer server({"127.0.0.60", 0, ""});
    QVERIFY(server.start());
    int rc = 0;
    const QStringList lines = runProbe({"--server", QStringLiteral("127.0.0.60:%1").arg(server.port()), "--account",
                                        "90001", "--bind", "127.0.0.61", "--scale", "20", "--wait", "10",
                                        "--until-ready"},
                                       QProcessEnvironment::systemEnvironment(), &rc);
    QCOMPARE(rc, 0);
    QVERIFY2(lines.contains(QStringLiteral("event 23 90001")), qPrintable(lines.join('|')));
    QVERIFY(lines.contains(QStringLiteral("event 24 0")));
    QVERIFY(lines.contains(QStringLiteral("relays audio=1 video=1")));
    // The server may handle the logout only after the child has ended, so this polls instead of
    // checking once.
    QVERIFY(QTest::qWaitFor([&] { return !server.loggedIn(90001); }, 30000)); // logged out on exit
}

void TstLavProbe::wrongPasswordNeverLogsIn()
{
    LavFakeServer server({"127.0.0.62", 0, "srv"});
    QVERIFY(server.start());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The probe gets abc while the server was set up with srv.
    env.insert(QStringLiteral("QV_LAV_PASSWORD"), QStringLiteral("abc"));
    int rc = 0;
    const QStringList lines = runProbe({"--server", QStringLiteral("127.0.0.62:%1").arg(server.port()), "--account",
                                        "90002", "--bind", "127.0.0.63", "--scale", "20", "--wait", "1"},
                                       env, &rc);
    QCOMPARE(rc, 1);
    QVERIFY(!lines.contains(QStringLiteral("event 23 90002")));
    // 0x0002 is the Login command. Having received one shows that the probe reached the server, so
    // the missing event is not just a failed connection.
    QVERIFY(server.receivedCount(0x0002) >= 1);
}

QV_TEST_GUILESS_MAIN(TstLavProbe)

} // namespace tst_lav_probe

#include "tst_lav_probe.moc"
