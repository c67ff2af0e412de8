/*
 * Runs qv::loadModule against a real fixture library, named by FIXTURE_MODULE_PATH, and checks
 * which file is taken and what error is left when none is. The table-driven test varies the two
 * paths, the entry's name and the acceptance check; the other puts a junk file first. The
 * environment variable belongs to the whole process, so each test sets it before loading.
 */
#include "app/core/modules/module_loader.h"
#include "testutil/test_main.h"

#include <QTemporaryDir>
#include <QTest>

namespace tst_module_loader {

using Answer = int (*)();

class TestModuleLoader : public QObject
{
    Q_OBJECT
private slots:
    // The candidates in order: the environment's file, then the built one; a
    // candidate that does not load, lacks the entry or is refused is passed
    // over with its reason, and the first one accepted wins.
    void candidates_data()
    {
        QTest::addColumn<QString>("fromEnv");
        QTest::addColumn<QString>("built");
        QTest::addColumn<QByteArray>("symbol");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("errorPart");
        const QString fixture = QStringLiteral(FIXTURE_MODULE_PATH);
        const QString missing = QStringLiteral("/nonexistent/libnone.so");
        // The built path does not exist here, so a loaded module can only have come from the
        // environment's file.
        QTest::newRow("env file wins") << fixture << missing << QByteArray("qvFixtureAnswer") << true << true
                                       << QString();
        QTest::newRow("built file when no env") << QString() << fixture << QByteArray("qvFixtureAnswer") << true
                                                << true << QString();
        QTest::newRow("nothing found") << QString() << missing << QByteArray("qvFixtureAnswer") << true << false
                                       << QStringLiteral("libfixture.so not found");
        QTest::newRow("no entry") << QString() << fixture << QByteArray("qvOther") << true << false
                                  << QStringLiteral("not a module of this program");
        // The entry resolves but the callback says no, so the error must carry the fixture's path
        // before the reason.
        QTest::newRow("refused") << fixture << missing << QByteArray("qvFixtureAnswer") << false << false
                                 << fixture + QStringLiteral(": not a module of this program");
    }
    void candidates()
    {
        QFETCH(QString, fromEnv);
        QFETCH(QString, built);
        QFETCH(QByteArray, symbol);
        QFETCH(bool, accept);
        QFETCH(bool, loaded);
        QFETCH(QString, errorPart);
        // Set on every row, even to an empty value, or the path of the row before would still be
        // in force.
        qputenv("QV_TEST_FIXTURE_MODULE", fromEnv.toLocal8Bit());
        // With accept false the && stops before the entry is called; with accept true the entry
        // must return 42 to be taken.
        const qv::LoadedModule module = qv::loadModule(
            "QV_TEST_FIXTURE_MODULE", QStringLiteral("libfixture.so"), built, symbol.constData(),
            [accept](QFunctionPointer entry) { return accept && reinterpret_cast<Answer>(entry)() == 42; });
        QCOMPARE(module.entry != nullptr, loaded);
        if (loaded) {
            QCOMPARE(reinterpret_cast<Answer>(module.entry)(), 42);
            QCOMPARE(module.path, QStringLiteral(FIXTURE_MODULE_PATH));
        } else {
            // Only a part is compared, so the message may hold more text around it; a failure
            // prints it whole.
            QVERIFY2(module.error.contains(errorPart), qPrintable(module.error));
        }
    }

    // A file that exists but is no library is passed over for the next one.
    void unloadableCandidateFallsThrough()
    {
        QTemporaryDir dir;
        const QString junk = dir.filePath(QStringLiteral("libjunk.so"));
        QFile file(junk);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not an ELF file");
        // Closing flushes the buffered text, so the loader finds the junk bytes on disk and not an
        // empty file.
        file.close();
        qputenv("QV_TEST_FIXTURE_MODULE", junk.toLocal8Bit());
        const qv::LoadedModule module = qv::loadModule("QV_TEST_FIXTURE_MODULE", QStringLiteral("libfixture.so"),
                                                       QStringLiteral(FIXTURE_MODULE_PATH), "qvFixtureAnswer");
        QVERIFY(module.entry);
        // The path tells the two candidates apart: it must be the built one, though the junk file
        // came first.
        QCOMPARE(module.path, QStringLiteral(FIXTURE_MODULE_PATH));
    }
};

QV_TEST_MAIN(TestModuleLoader)

} // namespace tst_module_loader

#include "tst_module_loader.moc"
