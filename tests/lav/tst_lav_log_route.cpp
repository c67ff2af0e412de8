/*
 * Checks that log lines from lav_log_write and lav_system_log reach Qt's message handler once
 * routeLogToProgramLog has been called. The test swaps in capture, which stores category, type and
 * text in g_captured, writes two lines, puts the old handler back and only then compares.
 */
#include "lav_log.h"
#include "lav_log_route.h"
#include "testutil/test_main.h"

#include <QTemporaryDir>
#include <QTest>

namespace tst_lav_log_route {

struct Captured
{
    QString category;
    QtMsgType type;
    QString text;
};

QList<Captured> g_captured;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    g_captured.append({QString::fromLatin1(context.category), type, text});
}

class TstLavLogRoute : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Once the host routes the engine's log, the engine's and the glue's lines
    // arrive in the program's log under their own category, texts unchanged.
    void linesArriveInTheProgramLog()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        qputenv("QV_LAV_LOG_FILE", dir.filePath(QStringLiteral("lav.log")).toLocal8Bit());
        // Turns on the info level for qv.lav, so the result does not hang on the default
        // threshold.
        QLoggingCategory::setFilterRules(QStringLiteral("qv.lav.info=true"));
        lav::routeLogToProgramLog();
        g_captured.clear();
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        lav_log_write("I", "p2pInit start. srvIp:%s, srvPort:%u", "127.0.0.9", 10000u);
        lav_system_log("[LumivorAV][video] send attempt=%lld len=%d", 3LL, 1200);
        // Restored before the checks: a failing QCOMPARE returns at once and would leave capture
        // installed.
        qInstallMessageHandler(previous);
        lav::setLogSink({});
        qunsetenv("QV_LAV_LOG_FILE");

        QCOMPARE(g_captured.size(), 2);
        for (const Captured &c : g_captured) {
            QCOMPARE(c.category, QStringLiteral("qv.lav"));
            QCOMPARE(c.type, QtInfoMsg);
        }
        // The routed text has no pid prefix, unlike a line in the log file.
        QCOMPARE(g_captured[0].text, QStringLiteral("[LumivorAV:I] p2pInit start. srvIp:127.0.0.9, srvPort:10000"));
        QCOMPARE(g_captured[1].text, QStringLiteral("[LumivorAV][video] send attempt=3 len=1200"));
    }
};

QV_TEST_GUILESS_MAIN(TstLavLogRoute)

} // namespace tst_lav_log_route

#include "tst_lav_log_route.moc"
