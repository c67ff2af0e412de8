#include "platform/log.h"

#include "testutil/test_main.h"

#include <QTest>

namespace tst_log {

namespace {

struct Captured
{
    QtMsgType type;
    QString category;
    QString text;
};

QList<Captured> g_captured;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    g_captured.push_back({type, QString::fromLatin1(context.category), text});
}

} // namespace

class TestLog : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        QLoggingCategory::setFilterRules(QString());
        qv::log::setSink({});
        g_captured.clear();
    }

    // Without a sink a line goes to Qt's handler in its area's category, at
    // its level, as the tag followed by the text with control characters escaped.
    void linesGoToTheirAreasCategory()
    {
        QtMessageHandler previous = qInstallMessageHandler(capture);
        qv::log::line(qv::log::im(), u"IM ", QStringLiteral("login ok\nforged"));
        qv::log::warning(qv::log::webview(), u"[WebView] ", QStringLiteral("load failed"));
        qv::log::write(qv::log::chat(), qv::log::Level::Error, u"", QStringLiteral("db"));
        qInstallMessageHandler(previous);
        QCOMPARE(g_captured.size(), 3);
        QCOMPARE(g_captured[0].category, QStringLiteral("qv.im"));
        QCOMPARE(g_captured[0].type, QtInfoMsg);
        QCOMPARE(g_captured[0].text, QStringLiteral("IM login ok\\nforged"));
        QCOMPARE(g_captured[1].category, QStringLiteral("qv.webview"));
        QCOMPARE(g_captured[1].type, QtWarningMsg);
        QCOMPARE(g_captured[2].category, QStringLiteral("qv.chat"));
        QCOMPARE(g_captured[2].type, QtCriticalMsg);
    }

    // A rule turns one area (or one level of it) off; the others still write.
    void rulesFilterByArea()
    {
        QStringList lines;
        qv::log::setSink([&](const QString &line) { lines << line; });
        QLoggingCategory::setFilterRules(QStringLiteral("qv.web3.info=false\nqv.call.debug=false"));
        qv::log::line(qv::log::web3(), u"[Web3] ", QStringLiteral("off"));
        qv::log::warning(qv::log::web3(), u"[Web3] ", QStringLiteral("warned"));
        qv::log::write(qv::log::call(), qv::log::Level::Debug, u"[Call] ", QStringLiteral("off"));
        qv::log::line(qv::log::call(), u"[Call] ", QStringLiteral("on"));
        QCOMPARE(lines, (QStringList{QStringLiteral("[Web3] warned"), QStringLiteral("[Call] on")}));
        // A debug line's costly text is built only where it is written.
        QVERIFY(!qv::log::debugLineOn(qv::log::web3()));
        QCOMPARE(qv::log::debugLineOn(qv::log::call()), qv::log::debugBuild());
    }

    // The wallet's area writes nothing in a release build, whichever call a
    // line takes.
    void walletSilentInReleaseBuilds()
    {
        QStringList lines;
        qv::log::setSink([&](const QString &line) { lines << line; });
        qv::log::line(qv::log::wallet(), u"[Wallet] ", QStringLiteral("line"));
        qv::log::warning(qv::log::wallet(), u"[Wallet] ", QStringLiteral("warning"));
        qv::log::write(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("error"));
        QCOMPARE(lines.size(), qv::log::debugBuild() ? 3 : 0);
    }

    // Entries carry their level's mark and the error on its own line; they
    // and debugLine() write in debug builds only.
    void entriesAndDebugLinesOnlyInDebugBuilds()
    {
        QStringList lines;
        qv::log::setSink([&](const QString &line) { lines << line; });
        qv::log::entry(qv::log::wallet(), qv::log::Level::Warning, u"[Wallet] ", QStringLiteral("slow"));
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("open"), QStringLiteral("full"));
        qv::log::debugLine(qv::log::shell(), u"[Shell] ", QStringLiteral("dbg"));
        if (!qv::log::debugBuild()) {
            QVERIFY(lines.isEmpty());
            return;
        }
        QCOMPARE(lines, (QStringList{QStringLiteral("[Wallet] WARN slow"),
                                     QStringLiteral("[Wallet] ERROR open\\n    \u2514 full"),
                                     QStringLiteral("[Shell] dbg")}));
    }
};

QV_TEST_GUILESS_MAIN(TestLog)

} // namespace tst_log
#include "tst_log.moc"
