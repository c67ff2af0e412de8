#include "devserver_process.h"
#include "testutil/test_main.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace devserver_process_test {

// A development server that a tool test starts and that writes a sanitizer's
// report, does not end when the test stops it (killed after 30 s), ends by a
// signal the test did not send, or ends with a status other than 0 once it
// got ready fails that test, with its output shown; a start it refuses is the
// test's to judge.
class TstDevserverProcess : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void serverFailsTheTest_data();
    void serverFailsTheTest();
};

// A stand-in of the server that the test runs in a child: `ready` writes the
// client settings and says "ready"; the rest of `body` is what it does then.
void TstDevserverProcess::serverFailsTheTest_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("where"); // the probe's function
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("shown");

    const QByteArray serve = "while :; do sleep 0.05; done\n";
    const QByteArray asan = "printf '%s\\n' '==4242==ERROR: AddressSanitizer: heap-use-after-free on address 0x6020' "
                            "'SUMMARY: AddressSanitizer: heap-use-after-free' >&2";
    QTest::newRow("stops") << "ready\ntrap 'exit 0' TERM\n" + serve << "inFunction" << false << QString();
    QTest::newRow("report as it stops")
        << "ready\ntrap \"" + asan + "; kill -ABRT \\$\\$\" TERM\n" + serve << "inFunction" << true
        << QStringLiteral("SUMMARY: AddressSanitizer: heap-use-after-free");
    QTest::newRow("report as it stops, status 0")
        << "ready\ntrap \"echo 'dev_server.cpp:7:3: runtime error: load of misaligned address'; exit 0\" TERM\n" + serve
        << "inFunction" << true << QStringLiteral("runtime error: load of misaligned address");
    QTest::newRow("report, stopped after the class")
        << "ready\ntrap \"" + asan + "; kill -ABRT \\$\\$\" TERM\n" + serve << "afterClass" << true
        << QStringLiteral("SUMMARY: AddressSanitizer: heap-use-after-free");
    QTest::newRow("ends by a signal it was not sent")
        << QByteArray("ready\nsleep 0.2\necho 'last words'\nkill -SEGV $$\n") << "inFunction" << true
        << QStringLiteral("ended by signal 11");
    QTest::newRow("does not stop") << "ready\ntrap '' TERM\n" + serve << "inFunction" << true
                                   << QStringLiteral("hung at its stop: still running 30 s after the test asked it to end");
    QTest::newRow("status other than 0 as it stops")
        << "ready\ntrap 'exit 3' TERM\n" + serve << "inFunction" << true << QStringLiteral("ended with status 3");
    QTest::newRow("refuses to start") << QByteArray("echo 'the folder is in use' >&2\nexit 1\n") << "refused" << false
                                      << QString();
}

void TstDevserverProcess::serverFailsTheTest()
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
    file.write("#!/bin/sh\nulimit -c 0\ndata=$2\n"
               "ready() { echo '{}' > \"$data/client.json\"; printf 'stand-in server\\nready\\n'; }\n"
               + body);
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcess test;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DEVSERVER_PATH"), script);
    // The probe's folders are in this one: a probe that ends the process on
    // the fault leaves its own behind.
    env.insert(QStringLiteral("TMPDIR"), dir.path());
    test.setProcessEnvironment(env);
    test.setProcessChannelMode(QProcess::MergedChannels);
    test.start(QCoreApplication::applicationFilePath(), {QStringLiteral("DevserverProcessProbe"), where});
    QVERIFY(test.waitForFinished(120000));
    const QString output = QString::fromUtf8(test.readAll());
    QCOMPARE(test.exitStatus(), QProcess::NormalExit);
    if (!fails) {
        QVERIFY2(test.exitCode() == 0, qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("child process:")), qPrintable(output));
        return;
    }
    QVERIFY2(test.exitCode() != 0, qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("FAIL!")), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("child process: the development server")), qPrintable(output));
    QVERIFY2(output.contains(shown), qPrintable(output));
}

// The tool test that the test above runs in a child, over the stand-in server.
class DevserverProcessProbe : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void inFunction()
    {
        QTemporaryDir data;
        DevserverProcess server;
        QVERIFY(server.start(data.path()));
        QTest::qWait(500);
    }
    void afterClass()
    {
        QVERIFY(m_server.start(m_data.path()));
        QTest::qWait(500);
    }
    void refused()
    {
        QTemporaryDir data;
        DevserverProcess server;
        QVERIFY(!server.start(data.path()));
    }

private:
    QTemporaryDir m_data;
    DevserverProcess m_server;
};

[[maybe_unused]] static const bool kProbeRegistered =
    qv::test::registerTestClass("DevserverProcessProbe", qv::test::TestApp::Core, [](int argc, char **argv) {
        DevserverProcessProbe probe;
        return QTest::qExec(&probe, argc, argv);
    });

QV_TEST_MAIN(TstDevserverProcess)

} // namespace devserver_process_test

#include "devserver_process_test.moc"
