#include "video_source.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// lav_call_demo: two processes complete a voice and video call; the callee's picture
// of the caller is the test pattern.
class TstLavCallDemo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void completesACallAndShowsThePattern();
};

void TstLavCallDemo::completesACallAndShowsThePattern()
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("remote.png"));
    QProcess demo;
    demo.start(QStringLiteral(LAV_CALL_DEMO_PATH), {"--png", png, "--seconds", "2.5", "--ip-base", "127.0.10."});
    QVERIFY(demo.waitForFinished(60000));
    const QString out = QString::fromUtf8(demo.readAllStandardOutput());
    QVERIFY2(demo.exitCode() == 0, qPrintable(out));
    for (const char *line : {"callee event 1 1001", "caller event 7 2002", "callee remote-size 640x480",
                             "callee event 15 1001", "done caller=0 callee=0"})
        QVERIFY2(out.contains(QLatin1String(line)), line);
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

QTEST_GUILESS_MAIN(TstLavCallDemo)
#include "tst_lav_call_demo.moc"
