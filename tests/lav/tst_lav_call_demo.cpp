#include "testutil/test_main.h"
#include "video_source.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace tst_lav_call_demo {

// lav_call_demo: two processes complete a voice and video call, driving the engine
// objects or only through the call window's method channel; the callee's picture
// of the caller is the test pattern.
class TstLavCallDemo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void completesACallAndShowsThePattern_data();
    void completesACallAndShowsThePattern();
};

void TstLavCallDemo::completesACallAndShowsThePattern_data()
{
    QTest::addColumn<QStringList>("mode");
    QTest::addColumn<QString>("ipBase");
    QTest::addColumn<QStringList>("lines"); // besides those of every mode
    QTest::newRow("engine objects") << QStringList {} << "127.0.10." << QStringList {};
    QTest::newRow("method channel") << QStringList {"--channel"} << "127.0.11."
                                    << QStringList {"caller configure -> 0", "callee login -> 0", "caller request -> 0",
                                                    "callee accept -> 0", "caller close -> 0", "callee shutdown -> true"};
}

void TstLavCallDemo::completesACallAndShowsThePattern()
{
    QFETCH(QStringList, mode);
    QFETCH(QString, ipBase);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("remote.png"));
    QProcess demo;
    demo.start(qEnvironmentVariable("LAV_CALL_DEMO_PATH"), QStringList {"--png", png, "--seconds", "2.5", "--ip-base", ipBase} + mode);
    QVERIFY(demo.waitForFinished(60000));
    const QString out = QString::fromUtf8(demo.readAllStandardOutput());
    QVERIFY2(demo.exitCode() == 0, qPrintable(out));
    lines << "callee event 1 1001" << "caller event 7 2002" << "callee remote-size 640x480" << "callee event 15 1001"
          << "done caller=0 callee=0";
    for (const QString &line : lines)
        QVERIFY2(out.contains(line), qPrintable(line + "\n" + out));
    QImage picture(png);
    QCOMPARE(picture.size(), QSize(640, 480));
    // The colour bars in the upper part (the moving square stays in the lower band).
    for (int bar = 0; bar < 8; ++bar) {
        const QRgb c = picture.pixel(bar * 80 + 40, 120);
        const uint32_t want = lav::TestPatternSource::kBars[bar];
        QVERIFY2(std::abs(qRed(c) - int(want >> 16 & 0xFF)) < 48 && std::abs(qGreen(c) - int(want >> 8 & 0xFF)) < 48
                     && std::abs(qBlue(c) - int(want & 0xFF)) < 48,
                 qPrintable(QStringLiteral("bar %1: %2").arg(bar).arg(c, 8, 16)));
    }
}

QV_TEST_GUILESS_MAIN(TstLavCallDemo)

} // namespace tst_lav_call_demo

#include "tst_lav_call_demo.moc"
