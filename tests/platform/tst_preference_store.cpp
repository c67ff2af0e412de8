#include "platform/preference_store.h"

#include <QtTest>
#include <QTemporaryDir>

#include "testutil/file_mode.h"

class TestPreferenceStore : public QObject
{
    Q_OBJECT
private slots:
    void typedValuesSurviveARestart()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sub/preferences.json"));
        {
            PreferenceStore store(path);
            QVERIFY(store.setString("s", "text ✓"));
            QVERIFY(store.setInt("i", 9007199254740993LL));
            QVERIFY(store.setDouble("d", 1.0));
            QVERIFY(store.setBool("b", true));
            QVERIFY(store.setStringList("l", {"a", "b"}));
        }
        PreferenceStore again(path);
        QCOMPARE(again.getString("s"), QStringLiteral("text ✓"));
        QCOMPARE(again.getInt("i"), 9007199254740993LL);
        QCOMPARE(again.getDouble("d"), 1.0);
        QCOMPARE(again.value("d").typeId(), int(QMetaType::Double)); // 1.0 stays a double
        QCOMPARE(again.getBool("b"), true);
        QCOMPARE(again.getStringList("l"), QStringList({"a", "b"}));
        // A value of another type gives the fallback.
        QCOMPARE(again.getInt("s", -1), -1);
        QCOMPARE(again.getString("i", "fb"), QStringLiteral("fb"));
        QCOMPARE(again.getBool("missing", true), true);
    }

    void fileIsPrivateAndWrittenWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.json"));
        PreferenceStore store(path);
        QVERIFY(store.setString("k", "v"));
        QCOMPARE(qv::test::fileMode(path), 0600);
        // No temporary files are left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"p.json"});
        QVERIFY(store.remove("k"));
        QVERIFY(!PreferenceStore(path).contains("k"));
    }

    void reloadSeesAnotherInstancesWrites()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.json"));
        PreferenceStore a(path), b(path);
        QVERIFY(a.setString("token", "t1"));
        QVERIFY(!b.contains("token"));
        b.reload();
        QCOMPARE(b.getString("token"), QStringLiteral("t1"));
    }

    void malformedFileGivesEmptyStore()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.json"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{not json");
        f.close();
        PreferenceStore store(path);
        QVERIFY(store.keys().isEmpty());
        QVERIFY(store.setBool("ok", true));
        store.reload();
        QVERIFY(store.getBool("ok"));
    }
};

QTEST_MAIN(TestPreferenceStore)
#include "tst_preference_store.moc"
