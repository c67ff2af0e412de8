/*
 * Checks in two ways that a child process which ends badly turns into a failed test. The table
 * test hands made-up endings and output straight to qv::test::childFault and compares the text it
 * returns. The second test writes a shell script to stand in for the development server, then
 * starts this same executable again to run one function of FlowChildrenProbe against it, and
 * judges that run by its exit code and output. The probe runs in a process of its own because most
 * of its runs are meant to fail, which would otherwise fail this one.
 */
#include "flows/flow_world.h"
#include "testutil/test_main.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace flow_children {

using namespace qv::flows;

// The rule for the processes a test starts (testutil/child_fault.h), and the
// flows' use of it: a development server or a second program that ends by a
// signal the test did not send, with a status other than 0 (unless the test
// judges the status itself), writes a sanitizer's report, or does not end
// when asked to (the test kills it) fails its flow, and its output is shown;
// one the test kills on purpose does not.
class TstFlowChildren : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs the slots by name: the one ending in _data fills the table, then its partner
    // runs once for each row.
    void childFault_data();
    void childFault();
    void serverFailsTheFlow_data();
    void serverFailsTheFlow();
};

const QByteArray kAsanReport = "==4242==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010\n"
                               "READ of size 8 at 0x602000000010 thread T0\n"
                               "SUMMARY: AddressSanitizer: heap-use-after-free\n";

void TstFlowChildren::childFault_data()
{
    // Each row streams its values in this column order, and the first five go on to childFault in
    // the same order.
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("sent");
    QTest::addColumn<bool>("judged"); // the test judges the status itself
    QTest::addColumn<int>("hungMs");  // the test killed it this long after asking it to end
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("expected"); // empty: no fault
    QTest::addColumn<QByteArray>("shown"); // the end of the fault's text

    // Held as int because the column is int; streaming the enum itself would not match the
    // column's type.
    const int normal = QProcess::NormalExit;
    const int crash = QProcess::CrashExit;
    const QByteArray ubsan = "src/a.cpp:3:5: runtime error: signed integer overflow\n";
    QTest::newRow("stopped") << normal << 0 << SIGTERM << false << 0 << QByteArray("ready\n") << QString() << QByteArray();
    QTest::newRow("killed on purpose")
        << crash << SIGKILL << SIGKILL << false << 0 << QByteArray("ready\n") << QString() << QByteArray();
    // Differs from the row above in hungMs: the same SIGKILL counts as a hang once the test had
    // first asked for an end, and 20000 ms reads as "20 s".
    QTest::newRow("killed when it did not stop")
        << crash << SIGKILL << SIGKILL << false << 20000 << QByteArray("ready\nlast words\n")
        << QStringLiteral("hung at its stop: still running 20 s after the test asked it to end, so the test killed it "
                          "(it ended by signal 9)")
        << QByteArray("ready\nlast words\n");
    // A report outranks the hang: the text names the report and gives signal 9 only in brackets.
    QTest::newRow("report, then killed when it did not stop")
        << crash << SIGKILL << SIGKILL << false << 20000 << QByteArray("ready\n" + kAsanReport)
        << QStringLiteral("wrote a sanitizer's report (it ended by signal 9)") << kAsanReport;
    // The output has the words "AddressSanitizer" and "runtime error", but not in the form of a
    // report, so they must not count as one.
    QTest::newRow("a log line naming a sanitizer")
        << normal << 0 << SIGTERM << false << 0 << QByteArray("built with AddressSanitizer: yes\nruntime errors: none\n")
        << QString() << QByteArray();
    QTest::newRow("report, then abort") << crash << SIGABRT << SIGTERM << false << 0 << QByteArray("ready\n" + kAsanReport)
                                        << QStringLiteral("wrote a sanitizer's report (it ended by signal 6)")
                                        << kAsanReport;
    // Ending by the very signal that was sent is no excuse when the output holds a report.
    QTest::newRow("report under the signal it was sent")
        << crash << SIGTERM << SIGTERM << false << 0 << QByteArray("ready\n" + kAsanReport)
        << QStringLiteral("wrote a sanitizer's report") << kAsanReport;
    // Status 0 alone would pass; only the output gives this fault away.
    QTest::newRow("UBSan report, status 0") << normal << 0 << 0 << false << 0 << QByteArray("ready\n" + ubsan)
                                            << QStringLiteral("wrote a sanitizer's report (it ended by status 0)")
                                            << ubsan;
    QTest::newRow("signal it was not sent") << crash << SIGSEGV << SIGTERM << false << 0
                                            << QByteArray("ready\nlast words\n")
                                            << QStringLiteral("ended by signal 11") << QByteArray("ready\nlast words\n");
    QTest::newRow("status other than 0") << normal << 3 << SIGTERM << false << 0 << QByteArray("cannot bind\n")
                                         << QStringLiteral("ended with status 3") << QByteArray("cannot bind\n");
    QTest::newRow("status the test judges") << normal << 1 << 0 << true << 0 << QByteArray("in use\n") << QString()
                                            << QByteArray();
    QTest::newRow("UBSan report, status the test judges")
        << normal << 1 << 0 << true << 0 << QByteArray("ready\n" + ubsan)
        << QStringLiteral("wrote a sanitizer's report (it ended by status 1)") << ubsan;
    // Judging the status covers normal exits only, so signal 11 is still a fault here.
    QTest::newRow("signal, status the test judges") << crash << SIGSEGV << 0 << true << 0 << QByteArray("last words\n")
                                                    << QStringLiteral("ended by signal 11")
                                                    << QByteArray("last words\n");
}

void TstFlowChildren::childFault()
{
    QFETCH(int, status);
    QFETCH(int, code);
    QFETCH(int, sent);
    QFETCH(bool, judged);
    QFETCH(int, hungMs);
    QFETCH(QByteArray, output);
    QFETCH(QString, expected);
    QFETCH(QByteArray, shown);
    const QString fault =
        qv::test::childFault(QStringLiteral("the server"), {QProcess::ExitStatus(status), code, sent, judged, hungMs}, output);
    if (expected.isEmpty()) {
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        return;
    }
    // Only the start and the end of the text are compared. The end shows that the child's last
    // output is passed on.
    QVERIFY2(fault.startsWith(QStringLiteral("the server ") + expected), qPrintable(fault));
    QVERIFY2(fault.endsWith(QString::fromUtf8(shown)), qPrintable(fault));
}

// A stand-in of the development server for the flows that the test runs in a
// child: it says "ready", then does `body`.
void TstFlowChildren::serverFailsTheFlow_data()
{
    QTest::addColumn<QByteArray>("body");
    // The name of the probe's function to run, given to the child as an argument.
    QTest::addColumn<QString>("where"); // where the flow's world ends
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("shown");

    // A shell runs its trap only after the current command ends, so the short sleep keeps the
    // answer to SIGTERM within about 0.05 s.
    const QByteArray stops = "trap 'exit 0' TERM\nwhile :; do sleep 0.05; done\n";
    // On SIGTERM, printf repeats its format for both arguments and so writes two lines to stderr;
    // then the shell ends itself by SIGABRT.
    const QByteArray reports =
        "trap 'printf \"%s\\n\" \"==4242==ERROR: AddressSanitizer: heap-use-after-free on address 0x6020\" "
        "\"SUMMARY: AddressSanitizer: heap-use-after-free\" >&2; kill -ABRT $$' TERM\n"
        "while :; do sleep 0.05; done\n";
    // It ends by a signal of its own whenever the test asks it to stop.
    const QByteArray crashes = "trap '' TERM\nsleep 0.2\necho 'last words'\nkill -SEGV $$\n";
    // It does not end when asked to: the test kills it.
    const QByteArray hangs = "trap '' TERM\necho 'serving'\nwhile :; do sleep 0.05; done\n";
    QTest::newRow("stops, in a function") << stops << "worldEndsInFunction" << false << QString();
    QTest::newRow("stops, after the class") << stops << "worldEndsWithClass" << false << QString();
    QTest::newRow("report, in a function")
        << reports << "worldEndsInFunction" << true << QStringLiteral("SUMMARY: AddressSanitizer: heap-use-after-free");
    QTest::newRow("report, after the class")
        << reports << "worldEndsWithClass" << true << QStringLiteral("SUMMARY: AddressSanitizer: heap-use-after-free");
    QTest::newRow("ends by a signal it was not sent") << crashes << "worldEndsInFunction" << true
                                               << QStringLiteral("ended by signal 11");
    // Only the start of the message is expected, since the time that follows it depends on the
    // run.
    QTest::newRow("does not stop") << hangs << "worldEndsInFunction" << true
                                   << QStringLiteral("hung at its stop: still running");
}

void TstFlowChildren::serverFailsTheFlow()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, where);
    QFETCH(bool, fails);
    QFETCH(QString, shown);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString script = dir.filePath(QStringLiteral("server.sh"));
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // No core files, as some bodies end by SIGABRT or SIGSEGV on purpose.
    file.write("#!/bin/sh\nulimit -c 0\nprintf 'stand-in server\\nready\\n'\n" + body);
    // Closing writes out the buffer, and Linux refuses to execute a file that is still open for
    // writing.
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcess flow;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DEVSERVER_PATH"), script);
    flow.setProcessEnvironment(env);
    // Test results and messages may come on either channel; merged, one readAll gets both.
    flow.setProcessChannelMode(QProcess::MergedChannels);
    flow.start(QCoreApplication::applicationFilePath(), {QStringLiteral("FlowChildrenProbe"), where});
    QVERIFY(flow.waitForFinished(120000));
    const QString output = QString::fromUtf8(flow.readAll());
    // Checked first, because an exit code means something only after a normal exit.
    QCOMPARE(flow.exitStatus(), QProcess::NormalExit);
    if (!fails) {
        QVERIFY2(flow.exitCode() == 0, qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("child process:")), qPrintable(output));
        return;
    }
    QVERIFY2(flow.exitCode() != 0, qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("FAIL!")), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("child process: the development server")), qPrintable(output));
    QVERIFY2(output.contains(shown), qPrintable(output));
}

// The flow that the test above runs in a child, over the stand-in server.
class FlowChildrenProbe : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void worldEndsInFunction()
    {
        FlowWorld world;
        QVERIFY2(world.start(), qPrintable(world.error()));
        // Longer than the 0.2 s after which the crashing script ends, so that it dies while the
        // world is still up.
        QTest::qWait(500);
    }
    // The world outlives this function and ends with the probe object, after the last test
    // function has finished.
    void worldEndsWithClass()
    {
        m_world = std::make_unique<FlowWorld>();
        QVERIFY2(m_world->start(), qPrintable(m_world->error()));
        QTest::qWait(500);
    }

private:
    std::unique_ptr<FlowWorld> m_world;
};

[[maybe_unused]] static const bool kProbeRegistered =
    qv::test::registerTestClass("FlowChildrenProbe", qv::test::TestApp::Gui, [](int argc, char **argv) {
        // The probe is destroyed after qExec's result is taken, so a fault found while m_world
        // ends is not in that value. The "after the class" rows check that it still makes the run
        // fail.
        FlowChildrenProbe probe;
        return QTest::qExec(&probe, argc, argv);
    });

QV_TEST_MAIN(TstFlowChildren)

} // namespace flow_children

#include "tst_flow_children.moc"
