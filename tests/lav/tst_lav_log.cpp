/*
 * Checks where log lines go and what they look like. Before a test function, init points
 * QV_LAV_LOG_FILE at a file in a temporary folder and installs an observer; cleanup undoes both
 * and deletes the file, so a test starts with no log. A call to lav_log_write is then judged by
 * the file, whose lines start with the process id, and by m_observed, which holds tag and message
 * without it. The last test checks which path the lookup picks.
 */
#include "lav_log.h"
#include "testutil/test_main.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace tst_lav_log {

class TstLavLog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void linesGoToFileWithPid();
    void longMessagesAreCut();
    void lineBreaksCannotForgeLines();
    void fileIsPrivateAndLinksAreNotFollowed();
    void unwritableFileStillLogsElsewhere();
    void defaultPathIsPerUser();

private:
    QString readFile() const;
    // init and cleanup clear only the log itself, so victim and shared stay here until the object
    // is destroyed; a new test needs other names.
    QTemporaryDir m_dir;
    QString m_path;
    QStringList m_observed;
};

void TstLavLog::init()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("lav.log"));
    qputenv("QV_LAV_LOG_FILE", m_path.toLocal8Bit());
    m_observed.clear();
    // The lambda keeps this pointer, so cleanup has to replace it before the test object goes
    // away.
    lav::setLogObserver([this](const std::string &tag, const std::string &message) {
        m_observed << QString::fromStdString(tag + "|" + message);
    });
}

void TstLavLog::cleanup()
{
    lav::setLogObserver({});
    qunsetenv("QV_LAV_LOG_FILE");
    QFile::remove(m_path);
}

QString TstLavLog::readFile() const
{
    QFile f(m_path);
    // A file that cannot be opened reads as empty text, so a missing log fails the caller's
    // comparison.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void TstLavLog::linesGoToFileWithPid()
{
    lav_log_write("I", "p2pInit start. srvIp:%s, srvPort:%u", "127.0.0.9", 10000u);
    lav_log_write("E", "p2pInit malloc fail");
    const QStringList lines = readFile().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    const QString pid = QStringLiteral("pid=%1 ").arg(getpid());
    QCOMPARE(lines[0], pid + "[LumivorAV:I] p2pInit start. srvIp:127.0.0.9, srvPort:10000");
    QCOMPARE(lines[1], pid + "[LumivorAV:E] p2pInit malloc fail");
    QCOMPARE(m_observed.size(), 2);
}

void TstLavLog::longMessagesAreCut()
{
    const std::string longText(3000, 'x');
    lav_log_write("I", "%s", longText.c_str());
    QCOMPARE(m_observed.size(), 1);
    // Two characters for the I| prefix, then 2047 of the 3000 x's.
    QCOMPARE(m_observed[0].size(), 2 + 2047);
    const QString line = readFile().trimmed();
    QVERIFY(line.endsWith(QString(2047, 'x')));
    QVERIFY(!line.endsWith(QString(2048, 'x')));
}

// A peer's line break or control character is escaped: one call, one line.
void TstLavLog::lineBreaksCannotForgeLines()
{
    lav_log_write("I", "onC2CText|%s", "hi\n[LumivorAV:E] forged\r\x1b[2J \\x0a");
    const QStringList lines = readFile().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    // Newline, carriage return and escape become \x0a, \x0d and \x1b. The typed backslash is
    // doubled, so literal \x0a text still differs from an escaped newline.
    QVERIFY(lines[0].endsWith("[LumivorAV:I] onC2CText|hi\\x0a[LumivorAV:E] forged\\x0d\\x1b[2J \\\\x0a"));
    QCOMPARE(m_observed.size(), 1);
}

void TstLavLog::fileIsPrivateAndLinksAreNotFollowed()
{
    lav_log_write("I", "first");
    struct stat st {};
    QCOMPARE(stat(m_path.toLocal8Bit().constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0600);

    // A link planted at the log's path is not followed: its target stays untouched.
    QFile::remove(m_path);
    const QString target = m_dir.filePath(QStringLiteral("victim"));
    QFile victim(target);
    QVERIFY(victim.open(QIODevice::WriteOnly));
    victim.write("keep");
    victim.close();
    // The first log had to be removed before this, because link fails when the name is taken.
    QVERIFY(QFile::link(target, m_path));
    lav_log_write("I", "second");
    QVERIFY(victim.open(QIODevice::ReadOnly));
    QCOMPARE(victim.readAll(), QByteArray("keep"));
    QVERIFY(m_observed.contains(QStringLiteral("I|second")));
}

void TstLavLog::unwritableFileStillLogsElsewhere()
{
    qputenv("QV_LAV_LOG_FILE", m_dir.filePath(QStringLiteral("missing/dir/lav.log")).toLocal8Bit());
    lav_log_write("I", "still here");
    QCOMPARE(m_observed, QStringList {QStringLiteral("I|still here")});
}

void TstLavLog::defaultPathIsPerUser()
{
    qunsetenv("QV_LAV_LOG_FILE");
    // An unset variable reads as a null array, which tells the guard to unset it again rather than
    // set it to empty.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // The lookup makes the private /tmp folder; one it made here goes again
    // (rmdir: only while it is empty, no other program's log in it).
    const QString fallbackFolder = QStringLiteral("/tmp/quorvex-%1").arg(getuid());
    const bool hadFallbackFolder = QFileInfo::exists(fallbackFolder);
    // A failing check returns from the function at once; the guard restores the environment on
    // that way out too.
    const auto restore = qScopeGuard([&] {
        if (runtime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", runtime);
        if (!hadFallbackFolder)
            QDir().rmdir(fallbackFolder);
    });
    qputenv("XDG_RUNTIME_DIR", m_dir.path().toLocal8Bit());
    QCOMPARE(QString::fromStdString(lav::logFilePath()), m_dir.filePath(QStringLiteral("quorvex_lumivorav.log")));
    // A runtime folder others can write is not used: the private /tmp folder is.
    const QString shared = m_dir.filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkdir(shared));
    // mkdir is subject to the umask and chmod is not, so others get write access whatever the
    // umask.
    chmod(shared.toLocal8Bit().constData(), 0777);
    qputenv("XDG_RUNTIME_DIR", shared.toLocal8Bit());
    const QString fallback = QString::fromStdString(lav::logFilePath());
    QCOMPARE(fallback, fallbackFolder + QStringLiteral("/quorvex_lumivorav.log"));
}

QV_TEST_GUILESS_MAIN(TstLavLog)

} // namespace tst_lav_log

#include "tst_lav_log.moc"
