/*
 * Drives SecureStorage against a real secret service and checks the values, statuses and error
 * texts that come back. The calls are coroutines, and most go through wait(), which turns each
 * into a plain blocking step. Tests that store something use their own service names, so their
 * entries do not meet in the shared keyring. The case with no session bus needs a fresh process,
 * so one test starts this program again and another holds the checks that run there.
 */
#include "platform/secure_storage.h"
#include "testutil/test_main.h"

#include <QProcess>
#include <QTest>

namespace tst_secure_storage {

// Runs inside with_test_keyring.sh: a private session bus with an unlocked
// gnome-keyring, so the entries below land in a real Secret Service.
class TestSecureStorage : public QObject
{
    Q_OBJECT
private:
    // QCoro::waitFor() runs an event loop until the task finishes, so D-Bus replies still arrive
    // while the test blocks. The task is taken as an rvalue because it can be moved but not
    // copied.
    static SecureStorage::Result wait(QCoro::Task<SecureStorage::Result> &&task)
    {
        return QCoro::waitFor(std::move(task));
    }

private slots:
    void roundTripInTheKeyring_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("ascii") << QStringLiteral("eyJhbGciOiJIUzI1NiJ9.e30.sig");
        QTest::newRow("unicode and quotes") << QStringLiteral("密钥 \"x\"\n\ttab ✓");
        QTest::newRow("empty") << QString();
        QTest::newRow("long") << QString(8192, QLatin1Char('k'));
    }
    void roundTripInTheKeyring()
    {
        QFETCH(QString, value);
        SecureStorage storage(QStringLiteral("qv.test.secure"));
        // The row's tag is part of the key, as in "token_ascii", so one row cannot read what
        // another left behind.
        const QString key = QStringLiteral("token_%1").arg(QTest::currentDataTag());

        SecureStorage::Result r = wait(storage.write(key, value));
        QVERIFY2(r.ok(), qPrintable(r.errorString));
        r = wait(storage.read(key));
        QVERIFY2(r.ok(), qPrintable(r.errorString));
        QCOMPARE(r.value, value);

        // Overwrite replaces, remove deletes, a second remove still succeeds.
        QVERIFY(wait(storage.write(key, value + QStringLiteral("2"))).ok());
        // The second value differs from the first by its trailing "2", so this read shows that the
        // overwrite took effect.
        QCOMPARE(wait(storage.read(key)).value, value + QStringLiteral("2"));
        QVERIFY(wait(storage.remove(key)).ok());
        r = wait(storage.read(key));
        // A missing entry is told by its status. It also carries an error text and leaves the
        // value empty.
        QCOMPARE(r.status, SecureStorage::Status::NotFound);
        QVERIFY(!r.errorString.isEmpty());
        QVERIFY(r.value.isEmpty());
        QVERIFY(wait(storage.remove(key)).ok());
    }

    void servicesAreSeparate()
    {
        SecureStorage a(QStringLiteral("qv.test.a"));
        SecureStorage b(QStringLiteral("qv.test.b"));
        QVERIFY(wait(a.write(QStringLiteral("k"), QStringLiteral("from a"))).ok());
        QVERIFY(wait(b.write(QStringLiteral("k"), QStringLiteral("from b"))).ok());
        // a is read only after b has written the same key, so a shared namespace would give "from
        // b" here.
        QCOMPARE(wait(a.read(QStringLiteral("k"))).value, QStringLiteral("from a"));
        QCOMPARE(wait(b.read(QStringLiteral("k"))).value, QStringLiteral("from b"));
        QCOMPARE(wait(b.read(QStringLiteral("missing"))).status, SecureStorage::Status::NotFound);
    }

    void overlappingCallsAndEarlyDestruction()
    {
        // Allocated on the heap so that it can be destroyed while its calls are pending. QCoro
        // tasks start when called, not when awaited, so all three are under way by then.
        auto *storage = new SecureStorage(QStringLiteral("qv.test.overlap"));
        auto w1 = storage->write(QStringLiteral("one"), QStringLiteral("1"));
        auto w2 = storage->write(QStringLiteral("two"), QStringLiteral("2"));
        auto r1 = storage->read(QStringLiteral("one"));
        delete storage; // pending calls finish without it
        QVERIFY(QCoro::waitFor(std::move(w1)).ok());
        QVERIFY(QCoro::waitFor(std::move(w2)).ok());
        QCoro::waitFor(std::move(r1)); // ordering against w1 is the store's business; it must just finish
        // A new object with the same service name finds the entry, so the write outlived the
        // object that began it.
        SecureStorage again(QStringLiteral("qv.test.overlap"));
        QCOMPARE(wait(again.read(QStringLiteral("two"))).value, QStringLiteral("2"));
    }

    void serviceNameFromConfiguration()
    {
        // The variable is looked up when a SecureStorage is made without a name, so setting or
        // clearing it shows in the next object.
        qputenv("QV_SECURE_SERVICE", "qv.test.configured");
        QCOMPARE(SecureStorage().service(), QStringLiteral("qv.test.configured"));
        qunsetenv("QV_SECURE_SERVICE");
        QCOMPARE(SecureStorage().service(), QStringLiteral("com.quorvex.quorvexDesktop"));
    }

    // Without any session bus the calls fail with Unavailable; nothing is
    // written anywhere else. Runs in a child process, since a process keeps its
    // first bus connection.
    void unavailableWithoutSecretService()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/qv-no-bus"));
        // D-Bus can also look for a session bus through the X display, so that way is closed too.
        env.remove(QStringLiteral("DISPLAY"));
        env.insert(QStringLiteral("QV_SECURE_STORAGE_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        // With both channels merged, readAll() below puts the child's whole output into the
        // failure message.
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), qv::test::childArguments({QStringLiteral("childWithoutBus")}));
        // This is false when the child fails to start as well as when it runs past 60 seconds.
        QVERIFY(child.waitForFinished(60000));
        // Qt Test exits with the number of failed tests, so zero means the child's checks passed.
        QVERIFY2(child.exitCode() == 0, child.readAll().constData());
    }

    void childWithoutBus()
    {
        // Qt Test also runs this slot in the normal process, where a bus exists and the checks
        // below would fail.
        if (qEnvironmentVariableIsEmpty("QV_SECURE_STORAGE_CHILD"))
            QSKIP("runs as the child of unavailableWithoutSecretService");
        SecureStorage storage(QStringLiteral("qv.test.nobus"));
        const SecureStorage::Result w = wait(storage.write(QStringLiteral("k"), QStringLiteral("secret-value")));
        qInfo("%s", qPrintable(w.errorString));
        QCOMPARE(w.status, SecureStorage::Status::Unavailable);
        QVERIFY(!w.errorString.isEmpty());
        // The error text gets printed, as just above, so it must not quote the value being stored.
        QVERIFY(!w.errorString.contains(QStringLiteral("secret-value")));
        const SecureStorage::Result r = wait(storage.read(QStringLiteral("k")));
        QCOMPARE(r.status, SecureStorage::Status::Unavailable);
        QVERIFY(r.value.isEmpty());
        QCOMPARE(wait(storage.remove(QStringLiteral("k"))).status, SecureStorage::Status::Unavailable);
    }
};

QV_TEST_GUILESS_MAIN(TestSecureStorage)

} // namespace tst_secure_storage

#include "tst_secure_storage.moc"
