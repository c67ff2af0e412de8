/*
 * Writes values through a PreferenceStore and then looks for them in a second store, after a
 * reload, or in the JSON file itself by way of readJson(). Each test makes its own QTemporaryDir,
 * so the tests share no file and can run in any order. The value checks come after checks that the
 * save reported success, so a failed write shows up at the write and not as a puzzling read later.
 */
#include "platform/preference_store.h"
#include "testutil/test_main.h"

#include <QTemporaryDir>
#include <QTest>

#include "testutil/file_mode.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tst_preference_store {

namespace {
// A file that cannot be opened and one that does not parse both give an empty object, so the
// caller's comparison fails on the missing key.
QJsonObject readJson(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}
} // namespace

class TestPreferenceStore : public QObject
{
    Q_OBJECT
private slots:
    void typedValuesSurviveARestart()
    {
        QTemporaryDir dir;
        // The "sub" directory does not exist yet, so the first write succeeds only if the store
        // creates it.
        const QString path = dir.filePath(QStringLiteral("sub/preferences.json"));
        {
            // The inner scope destroys this store before the next one opens the path, so the
            // values compared below do not come from a live first store.
            PreferenceStore store(path);
            QVERIFY(store.setString("s", "text ✓"));
            // This is 2^53 + 1, the first whole number a double cannot hold. Passed through a
            // double it would come back as 9007199254740992.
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
        // Octal 0600 lets the owner read and write and gives group and others nothing.
        QCOMPARE(qv::test::fileMode(path), 0600);
        // No temporary files are left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"p.json"});
        QVERIFY(store.remove("k"));
        QVERIFY(!PreferenceStore(path).contains("k"));
    }

    // Two windows hold views of one file: each write changes only its own key,
    // and neither can write back a stale copy of the other's.
    void windowsWritingDifferentKeysKeepBoth()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.json"));
        PreferenceStore main(path);
        PreferenceStore secondary(dir.path() + QStringLiteral("/./p.json")); // another spelling, same file
        // The writes alternate so that each store saves after the other has changed the file. If
        // main saved a private copy at its second write, chat_muted would be lost.
        QVERIFY(main.setString("settings.locale", "en"));
        QVERIFY(secondary.setBool("chat_muted", true));
        QVERIFY(main.setString("saved_user", "{}"));
        QVERIFY(secondary.remove("saved_user"));
        // main sees what secondary wrote and removed without a reload() in between.
        QCOMPARE(main.getString("settings.locale"), QStringLiteral("en"));
        QVERIFY(main.getBool("chat_muted"));
        QVERIFY(!main.contains("saved_user"));

        // The file is checked apart from the stores, which could agree in memory while the file
        // differs.
        const auto onDisk = readJson(path);
        QCOMPARE(onDisk.value("settings.locale").toString(), QStringLiteral("en"));
        QCOMPARE(onDisk.value("chat_muted").toBool(), true);
        QVERIFY(!onDisk.contains("saved_user"));
    }

    // reload() takes what another program wrote and keeps a value whose save
    // failed, which the next successful save then writes.
    void reloadKeepsUnsavedWrites()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.json"));
        PreferenceStore store(path);
        QVERIFY(store.setString("old", "1"));

        // With a directory in the file's place the save fails and setString() returns false, but
        // the value stays in the store as unsaved.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path)); // the file cannot be replaced now
        QVERIFY(!store.setString("pending", "v"));
        QVERIFY(QDir().rmdir(path));
        QFile outside(path);
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write(R"({"outside":"o"})");
        outside.close();

        store.reload();
        QCOMPARE(store.getString("outside"), QStringLiteral("o"));
        QCOMPARE(store.getString("pending"), QStringLiteral("v"));
        // "old" had been saved, so its absence from the new file counts as a removal. "pending"
        // never reached a file and is therefore kept.
        QVERIFY(!store.contains("old"));
        // Saving an unrelated key also writes out the pending one.
        QVERIFY(store.setBool("next", true));
        const auto onDisk = readJson(path);
        QCOMPARE(onDisk.value("pending").toString(), QStringLiteral("v"));
        QCOMPARE(onDisk.value("outside").toString(), QStringLiteral("o"));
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
        // The first write replaces the malformed text with valid JSON, which the reload then reads
        // back.
        QVERIFY(store.setBool("ok", true));
        store.reload();
        QVERIFY(store.getBool("ok"));
    }
};

QV_TEST_MAIN(TestPreferenceStore)

} // namespace tst_preference_store

#include "tst_preference_store.moc"
