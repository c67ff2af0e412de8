// Starting the program while it runs, and two starts at once.
#include "host/single_instance.h"
#include "testutil/file_mode.h"
#include "testutil/test_main.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace tst_single_instance {

namespace {
// One Qv_Vizo process on the offscreen platform, with its own runtime folder
// (where the single-instance socket lives) shared by the processes of a test.
std::unique_ptr<QProcess> startVizo(const QString &runtimeDir, const QStringList &arguments = {})
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")); // no desktop services
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(qEnvironmentVariable("QV_VIZO_PATH"), arguments);
    return p;
}

bool outputHas(QProcess &p, QByteArray &seen, const QByteArray &text)
{
    seen += p.readAll();
    return seen.contains(text);
}
} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void secondStartHandsOverAndExits()
    {
        QTemporaryDir runtime;
        QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        auto first = startVizo(runtime.path());
        QByteArray firstOut;
        QTRY_VERIFY_WITH_TIMEOUT(outputHas(*first, firstOut, "[Host] main window up"), 20000);

        auto second = startVizo(runtime.path(), {QStringLiteral("--x")});
        QVERIFY(second->waitForFinished(20000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        const QByteArray secondOut = second->readAll();
        QVERIFY2(!secondOut.contains("main window up"), "the second start opened a window");
        // It says on the terminal that it handed over, in one line.
        QVERIFY2(secondOut.contains("Qv_Vizo: already running for this user"), secondOut.constData());

        QTRY_VERIFY_WITH_TIMEOUT(outputHas(*first, firstOut, "[Host] showMain from a later start (1 arguments)"), 10000);
        QCOMPARE(first->state(), QProcess::Running);

        // A socket left by a killed instance does not keep the next start out.
        first->kill();
        QVERIFY(first->waitForFinished(10000));
        QVERIFY(QFile::exists(runtime.filePath(SingleInstance::showMainName())));
        auto third = startVizo(runtime.path());
        QByteArray thirdOut;
        QTRY_VERIFY_WITH_TIMEOUT(outputHas(*third, thirdOut, "[Host] main window up"), 20000);
        third->kill();
        QVERIFY(third->waitForFinished(10000));
    }

    void simultaneousStartsLeaveOne()
    {
        QTemporaryDir runtime;
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        std::vector<std::unique_ptr<QProcess>> procs;
        for (int i = 0; i < 4; ++i)
            procs.push_back(startVizo(runtime.path()));
        // The hand-overs end; exactly one stays.
        QTRY_VERIFY_WITH_TIMEOUT(std::count_if(procs.begin(), procs.end(), [](const auto &p) {
                                     return p->state() == QProcess::NotRunning;
                                 }) == 3,
                                 30000);
        QTest::qWait(500);
        int running = 0;
        for (auto &p : procs) {
            if (p->state() == QProcess::Running) {
                ++running;
                continue;
            }
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
        }
        QCOMPARE(running, 1);
        for (auto &p : procs) {
            if (p->state() == QProcess::Running) {
                p->kill();
                QVERIFY(p->waitForFinished(10000));
            }
        }
    }

    // The guard inside one process: the hand-over carries the arguments.
    void handOverCarriesArguments()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sock"));
        SingleInstance primary(path);
        QCOMPARE(primary.claim({}), SingleInstance::Outcome::Primary);
        // Only the user may connect to the socket.
        QCOMPARE(qv::test::fileMode(path) & 0077, 0);
        QSignalSpy spy(&primary, &SingleInstance::showMainRequested);
        SingleInstance later(path);
        QCOMPARE(later.claim({QStringLiteral("a b"), QStringLiteral("ü")}), SingleInstance::Outcome::HandedOver);
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toStringList(), (QStringList{QStringLiteral("a b"), QStringLiteral("ü")}));
    }
};

QV_TEST_MAIN(TestSingleInstance)

} // namespace tst_single_instance

#include "tst_single_instance.moc"
