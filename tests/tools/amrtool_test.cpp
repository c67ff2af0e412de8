// amrtool end to end: a 44.1 kHz stereo WAV encoded to a named AMR file, and
// that file decoded to an 8 kHz WAV.
#include "testutil/child_fault.h"
#include "testutil/test_main.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>

namespace amrtool_test {

namespace {

QByteArray le(quint32 v, int bytes)
{
    QByteArray out(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        out[i] = char((v >> (8 * i)) & 0xff);
    return out;
}

// `seconds` of a 440 Hz tone as 16-bit PCM WAV.
QByteArray toneWav(int rate, int channels, double seconds)
{
    QByteArray data;
    const int frames = int(rate * seconds);
    for (int i = 0; i < frames; ++i) {
        const auto v = qint16(std::lround(8000 * std::sin(2 * M_PI * 440.0 * i / rate)));
        for (int c = 0; c < channels; ++c)
            data += le(quint16(v), 2);
    }
    return "RIFF" + le(quint32(36 + data.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(channels, 2)
        + le(rate, 4) + le(rate * channels * 2, 4) + le(channels * 2, 2) + le(16, 2) + "data" + le(data.size(), 4) + data;
}

struct Run
{
    int code;
    QString out;
};

Run amrtool(const QStringList &args)
{
    QProcess p;
    p.start(qEnvironmentVariable("AMRTOOL_PATH"), args);
    const bool ended = p.waitForFinished(60000);
    if (!ended) {
        p.kill();
        p.waitForFinished();
    }
    const QByteArray out = p.readAllStandardOutput();
    // Its status is what the cases check; a report or a signal fails any of
    // them. It ends by itself: one still running after the bound hangs.
    qv::test::failOnChildFaults({qv::test::childFault(
        QStringLiteral("amrtool"), ended ? qv::test::ChildEnd::of(p, 0, true) : qv::test::ChildEnd::hung(p, 60000, true),
        p.readAllStandardError() + out)});
    return {ended ? p.exitCode() : -1, QString::fromUtf8(out).trimmed()};
}

} // namespace

class TestAmrtool : public QObject
{
    Q_OBJECT
private slots:
    void encodeThenDecode()
    {
        QTemporaryDir dir;
        const QString in = dir.filePath("in.wav");
        QFile f(in);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(toneWav(44100, 2, 2.0));
        f.close();

        const Run enc = amrtool({"encode", in, dir.filePath("out")});
        QCOMPARE(enc.code, 0);
        const QString amr = enc.out.section('\t', 0, 0);
        QCOMPARE(QDir(dir.filePath("out")).entryList(QDir::Files), QStringList{QFileInfo(amr).fileName()});
        QFile a(amr);
        QVERIFY(a.open(QIODevice::ReadOnly));
        const QByteArray bytes = a.readAll();
        // 2 s at 44.1 kHz come to 16 000 samples give or take one: 99 or 100 frames.
        const int frames = int((bytes.size() - 6) / 32);
        QVERIFY2(frames == 99 || frames == 100, qPrintable(QString::number(frames)));
        QCOMPARE(bytes.size(), 6 + frames * 32);
        QCOMPARE(QFileInfo(amr).fileName(), QString::number(frames * 20) + "_"
                     + QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex() + ".amr");

        const Run dec = amrtool({"decode", amr});
        QCOMPARE(dec.code, 0);
        QCOMPARE(dec.out, amr + ".wav");
        QCOMPARE(QFileInfo(dec.out).size(), 44 + frames * 320);
    }

    void refusals()
    {
        QTemporaryDir dir;
        QCOMPARE(amrtool({}).code, 2);
        QCOMPARE(amrtool({"decode", dir.filePath("missing.amr")}).code, 1);
        QFile f(dir.filePath("x.wav"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a wav");
        f.close();
        QCOMPARE(amrtool({"encode", f.fileName(), dir.path()}).code, 1);
        // A rate of 1 Hz would be stretched 8000 times: refused, nothing written.
        QFile tiny(dir.filePath("tiny.wav"));
        QVERIFY(tiny.open(QIODevice::WriteOnly));
        tiny.write(toneWav(1, 1, 200.0));
        tiny.close();
        QCOMPARE(amrtool({"encode", tiny.fileName(), dir.filePath("tiny")}).code, 1);
        QVERIFY(!QFileInfo::exists(dir.filePath("tiny")));
    }
};

QV_TEST_MAIN(TestAmrtool)

} // namespace amrtool_test

#include "amrtool_test.moc"
