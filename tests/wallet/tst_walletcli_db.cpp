// walletcli db-init / db-dump against a private Secret Service (the test runs
// inside with_test_keyring.sh).

#include "testutil/test_main.h"
#include "walletcli_run.h"

#include <QTemporaryDir>
#include <QTest>

namespace tst_walletcli_db {

namespace {

using Run = qv::test::WalletCliRun;

// Allows 60 seconds and sends no input, since the database commands need no phrase.
Run walletcli(const QStringList &args)
{
    return qv::test::runWalletCli(args, {}, 60000);
}

} // namespace

class TestWalletCliDb : public QObject
{
    Q_OBJECT
private slots:
    void initAndDump()
    {
        QTemporaryDir dir;
        // A folder that does not exist yet: db-dump must fail on it, and db-init has to create it.
        const QString folder = dir.filePath(QStringLiteral("wallet"));
        QCOMPARE(walletcli({QStringLiteral("db-dump"), folder}).status, 1); // nothing to dump yet

        const Run first = walletcli({QStringLiteral("db-init"), folder});
        QVERIFY2(first.status == 0, first.err.constData());
        const QString path = first.json().value(QStringLiteral("path")).toString();
        QVERIFY(path.startsWith(folder) && path.endsWith(QStringLiteral(".sqlite")));
        // The schema version written into the new file; a change of the schema version has to be
        // followed here.
        QCOMPARE(first.json().value(QStringLiteral("user_version")).toInt(), 3);

        const Run dump = walletcli({QStringLiteral("db-dump"), folder});
        QVERIFY2(dump.status == 0, dump.err.constData());
        QCOMPARE(dump.json().value(QStringLiteral("path")).toString(), path); // the same file again
        const QJsonObject tables = dump.json().value(QStringLiteral("tables")).toObject();
        // Counts the tables in the dump, so adding one to the schema changes this number. Three
        // networks are there from the start, while no transaction is.
        QCOMPARE(tables.size(), 10);
        QCOMPARE(tables.value(QStringLiteral("network")).toInt(), 3);
        QCOMPARE(tables.value(QStringLiteral("transactions")).toInt(), 0);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A plain SQLite file starts with this text in its first 16 bytes, so its absence shows
        // that the file is encrypted.
        QVERIFY(!file.read(16).startsWith("SQLite format 3"));
        // The password must not be left beside the database in a key file.
        QVERIFY(!QFile::exists(folder + QStringLiteral("/wallet_sqlite.key")));
        // A missing folder argument is a usage error with status 2, unlike the 1 above for a
        // folder without a database.
        QCOMPARE(walletcli({QStringLiteral("db-init")}).status, 2);
    }
};

QV_TEST_GUILESS_MAIN(TestWalletCliDb)

} // namespace tst_walletcli_db

#include "tst_walletcli_db.moc"
