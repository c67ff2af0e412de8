/*
 * Exercises the SQLite wrapper from both sides: in-memory databases for binding, column types,
 * transactions and the user version, and files in a temporary directory for SQLCipher encryption.
 * The file tests close a database by leaving its scope before they look at the bytes or the size
 * on disk. Refused opens are checked by comparing a hash of the file taken before and after them.
 */
#include "app/core/sqlite/sqlite.h"
#include "testutil/test_main.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTest>

#include "testutil/file_mode.h"

namespace tst_sqlite {

using qv::sqlite::Database;
using qv::sqlite::Statement;
using qv::sqlite::Transaction;

namespace {
// Gives the SHA-256 of the whole file, or an empty array when it cannot be opened.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}
} // namespace

class TestSqlite : public QObject
{
    Q_OBJECT
private slots:
    void boundParametersAndTypes()
    {
        Database db;
        QVERIFY(db.open(QStringLiteral(":memory:")));
        QVERIFY(db.exec("CREATE TABLE t (a INTEGER, b REAL, c TEXT, d BLOB)"));
        Statement ins = db.prepare("INSERT INTO t VALUES (?1, ?2, ?3, ?4)");
        // A quote in the value stays data.
        ins.bind(1, qint64(1) << 40).bind(2, 0.5).bind(3, QStringLiteral("it's ✓")).bind(4, QByteArray("\0x", 2));
        QVERIFY(ins.exec());
        QCOMPARE(db.changes(), 1);
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so this
        // must come before the second round of binds.
        ins.reset();
        ins.bind(1, nullptr).bind(2, std::optional<double>()).bind(3, std::optional<QString>()).bind(4, QByteArray());
        QVERIFY(ins.exec());

        // The second row holds NULL in c, and NULL equals nothing in SQL, so this finds the first
        // row alone and the next step is Done.
        Statement sel = db.prepare("SELECT a, b, c, d FROM t WHERE c = :c");
        sel.bind(":c", QStringLiteral("it's ✓"));
        QCOMPARE(sel.step(), Statement::Step::Row);
        // 2^40 is 1099511627776, too large for 32 bits, so a value cut to an int on the way in or
        // out would show up here.
        QCOMPARE(sel.columnInt(0), qint64(1) << 40);
        QCOMPARE(sel.columnDouble(1), 0.5);
        QCOMPARE(sel.columnText(2), QStringLiteral("it's ✓"));
        // The explicit length of 2 keeps the leading zero byte; read as a C string the value would
        // be empty.
        QCOMPARE(sel.columnBlob(3), QByteArray("\0x", 2));
        QCOMPARE(sel.step(), Statement::Step::Done);

        QVERIFY(!db.prepare("SELEC nonsense").isValid());
        QVERIFY(!db.lastError().isEmpty());
    }

    void transactionRollsBackUnlessCommitted()
    {
        Database db;
        QVERIFY(db.open(QStringLiteral(":memory:")));
        QVERIFY(db.exec("CREATE TABLE t (a INTEGER)"));
        {
            // No commit in this block, so leaving it must undo the insert of 1.
            Transaction tx(db);
            QVERIFY(tx.isActive());
            QVERIFY(db.exec("INSERT INTO t VALUES (1)"));
        }
        {
            Transaction tx(db);
            QVERIFY(db.exec("INSERT INTO t VALUES (2)"));
            QVERIFY(tx.commit());
        }
        // Joins all values left in the table: "2" proves both halves at once, since a surviving
        // first insert would put a 1 in the text too.
        Statement s = db.prepare("SELECT group_concat(a) FROM t");
        QCOMPARE(s.step(), Statement::Step::Row);
        QCOMPARE(s.columnText(0), QStringLiteral("2"));
        QVERIFY(db.setUserVersion(3));
        QCOMPARE(db.userVersion(), 3);
    }

    void sqlcipher4KeyedDatabase()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("wallet.sqlite"));
        const QByteArray key("correct horse battery staple");
        {
            Database db;
            QVERIFY2(db.open(path, key), qPrintable(db.lastError()));
            QVERIFY(db.exec("CREATE TABLE secrets (v TEXT); INSERT INTO secrets VALUES ('hello')"));
        }
        // The file is private and its contents are not readable as plain SQLite.
        QCOMPARE(qv::test::fileMode(path), 0600);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray raw = f.readAll();
            // An unencrypted SQLite file begins with this text, so its absence shows that the
            // header is encrypted as well.
            QVERIFY(!raw.startsWith("SQLite format 3"));
            QVERIFY(!raw.contains("hello"));
        }
        const QByteArray before = fileHash(path);

        // An empty key must be refused just like a wrong one, and the failed open must leave the
        // database closed with an error set.
        for (const QByteArray &wrong : {QByteArray("wrong"), QByteArray()}) {
            Database db;
            QVERIFY(!db.open(path, wrong));
            QVERIFY(!db.isOpen());
            QVERIFY(!db.lastError().isEmpty());
        }
        Database plain;
        QVERIFY(!plain.open(path));
        QCOMPARE(fileHash(path), before); // refused opens changed nothing

        Database db;
        // The right key still opens the file after the refusals, and the row written earlier is
        // read back.
        QVERIFY(db.open(path, key));
        Statement s = db.prepare("SELECT v FROM secrets");
        QCOMPARE(s.step(), Statement::Step::Row);
        QCOMPARE(s.columnText(0), QStringLiteral("hello"));
    }

    void sqlcipher4PageLayout()
    {
        // SQLCipher 4 defaults: 4096-byte pages, 16-byte salt at the start of the file.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.sqlite"));
        {
            Database db;
            QVERIFY(db.open(path, QByteArray("k")));
            // Each table takes a root page of its own, so the file grows past its first page.
            QVERIFY(db.exec("CREATE TABLE a (x); CREATE TABLE b (y); CREATE TABLE c (z)"));
            Statement s = db.prepare("PRAGMA page_size");
            QCOMPARE(s.step(), Statement::Step::Row);
            QCOMPARE(s.columnInt(0), 4096);
        }
        // The salt lies inside the first page, so the size stays a whole number of pages; a salt
        // stored in front of them would leave a remainder of 16.
        QCOMPARE(QFileInfo(path).size() % 4096, 0);
    }
};

QV_TEST_MAIN(TestSqlite)

} // namespace tst_sqlite

#include "tst_sqlite.moc"
