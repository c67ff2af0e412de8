// The local node's files in the server's state folder, without a node: the
// state is only replaced by a whole dump, a state that cannot be loaded is set
// aside (said), and a node left running on the state is ended while any other
// process named in the pid file is left alone.

#include "testutil/test_main.h"
#include "tools/devserver/dev_node_state.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace devserver_node_state_test {

namespace {

const QByteArray kOld = R"({"block":{"number":"0x1"},"accounts":{}})";
const QByteArray kNew = R"({"block":{"number":"0x2"},"accounts":{"0x1":{}}})";

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

} // namespace

class TestDevNodeState : public QObject
{
    Q_OBJECT
private slots:
    void stateIsReplacedOnlyWhole_data()
    {
        QTest::addColumn<QByteArray>("state"); // "<none>": no file
        QTest::addColumn<QByteArray>("dump");  // "<none>": no file
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<bool>("setAside");

        QTest::newRow("whole dump over the state") << kOld << kNew << kNew << false;
        QTest::newRow("whole dump, no state yet") << QByteArray("<none>") << kNew << kNew << false;
        QTest::newRow("dump cut short: the state kept") << kOld << kNew.left(20) << kOld << false;
        QTest::newRow("empty dump: the state kept") << kOld << QByteArray() << kOld << false;
        QTest::newRow("whole dump over a damaged state") << kOld.left(10) << kNew << kNew << false;
        QTest::newRow("damaged state, no dump") << kOld.left(10) << QByteArray("<none>") << QByteArray("<none>") << true;
        QTest::newRow("damaged state, dump cut short")
            << kOld.left(10) << kNew.left(20) << QByteArray("<none>") << true;
        QTest::newRow("state not an object") << QByteArray("[1]") << QByteArray("<none>") << QByteArray("<none>") << true;
    }

    void stateIsReplacedOnlyWhole()
    {
        QFETCH(QByteArray, state);
        QFETCH(QByteArray, dump);
        QFETCH(QByteArray, after);
        QFETCH(bool, setAside);
        QTemporaryDir dir;
        DevNodeState files(dir.filePath(QStringLiteral("anvil-state.json")));
        if (state != "<none>")
            write(files.stateFile(), state);
        if (dump != "<none>")
            write(files.dumpFile(), dump);

        files.takeDump();
        const QString line = files.setAsideDamagedState();
        QCOMPARE(read(files.stateFile()), after);
        QCOMPARE(!line.isEmpty(), setAside);
        if (setAside) {
            QVERIFY2(line.contains(QLatin1String("not whole")) && line.contains(QLatin1String("starts anew")), qPrintable(line));
            QCOMPARE(read(files.stateFile() + QStringLiteral(".damaged")), state);
        }
        // The node loads the state only when there is one, and always dumps
        // beside it, never into it.
        const QStringList args = files.nodeArguments(5);
        QCOMPARE(args.contains(QStringLiteral("--load-state")), after != "<none>");
        QCOMPARE(args.at(args.indexOf(QStringLiteral("--dump-state")) + 1), files.dumpFile());
        QVERIFY(!args.contains(QStringLiteral("--state")));
    }

    void endsOnlyTheNodeOfItsState_data()
    {
        QTest::addColumn<QString>("dumpsInto"); // the process's --dump-state; empty: no process
        QTest::addColumn<QByteArray>("pidFile"); // empty: the process's id
        QTest::addColumn<bool>("ended");

        QTest::newRow("the node of this state") << QStringLiteral("own") << QByteArray() << true;
        QTest::newRow("a node of another state") << QStringLiteral("other") << QByteArray() << false;
        QTest::newRow("an ended process") << QString() << QByteArray("999999999") << false;
        QTest::newRow("not a process id") << QString() << QByteArray("pid") << false;
    }

    // A perl process stands in for the node (a program, not a script that
    // starts another): what counts is its command line. The started signal
    // comes before the new program's arguments are in place, so the test asks
    // only once the stand-in says it runs.
    void endsOnlyTheNodeOfItsState()
    {
        QFETCH(QString, dumpsInto);
        QFETCH(QByteArray, pidFile);
        QFETCH(bool, ended);
        QTemporaryDir dir;
        DevNodeState files(dir.filePath(QStringLiteral("anvil-state.json")));
        files.ownEndWaitMs = 0;
        QProcess process;
        qint64 pid = 0;
        if (!dumpsInto.isEmpty()) {
            const QString dump = dumpsInto == QLatin1String("own") ? files.dumpFile()
                                                                   : dir.filePath(QStringLiteral("other.json.dump"));
            process.start(QStringLiteral("/usr/bin/perl"), {QStringLiteral("-e"), QStringLiteral("$| = 1; print qq(running\\n); sleep 60"),
                                                            QStringLiteral("--"), QStringLiteral("--dump-state"), dump});
            QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
            while (!process.canReadLine() && process.waitForReadyRead(10000)) {
            }
            QVERIFY2(process.readLine() == "running\n", "the stand-in says it runs");
            pid = process.processId();
            files.recordNode(pid);
        }
        else
            write(files.pidFile(), pidFile);

        const QString line = files.endLeftOverNode();
        QCOMPARE(!line.isEmpty(), ended);
        if (!dumpsInto.isEmpty()) {
            QCOMPARE(process.waitForFinished(ended ? 5000 : 300), ended);
            if (ended)
                QVERIFY2(line.contains(QStringLiteral("pid %1").arg(pid)), qPrintable(line));
        }
        // The pid file is dropped either way: it names no node of this state.
        QVERIFY(!QFile::exists(files.pidFile()));
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            QVERIFY2(process.waitForFinished(), "the stand-in ended once killed");
        }
    }
};

QV_TEST_GUILESS_MAIN(TestDevNodeState)

} // namespace devserver_node_state_test

#include "devserver_node_state_test.moc"
