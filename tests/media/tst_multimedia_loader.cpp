// The audio/video module is loaded the first time a clip is opened, not when a
// player is made, and neither the program nor its library links Qt Multimedia
// or the call devices' libraries (PulseAudio, V4L2, openh264).
#include "app/media/multimedia_loader.h"
#include "app/media/voice_player.h"
#include "testutil/test_main.h"
#include "testutil/tone_wav.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace tst_multimedia_loader {

namespace {

bool multimediaMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains("libQt6Multimedia");
}

} // namespace

class TestMultimediaLoader : public QObject
{
    Q_OBJECT
private slots:
    void programDoesNotLinkMultimedia_data()
    {
        QTest::addColumn<QString>("binary");
        QTest::newRow("program") << qEnvironmentVariable("QV_VIZO_PATH");
        QTest::newRow("library") << qEnvironmentVariable("QV_APP_LIBRARY_PATH");
    }

    void programDoesNotLinkMultimedia()
    {
        QFETCH(QString, binary);
        if (binary.isEmpty())
            QSKIP("the path of the binary was not given");
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {binary});
        QVERIFY(ldd.waitForFinished(30000));
        const QByteArray out = ldd.readAllStandardOutput();
        QVERIFY2(out.contains("libQt6Core"), out.constData());
        QVERIFY2(!out.contains("libQt6Multimedia"), out.constData());
        for (const char *library : {"libgst", "libpulse", "libv4l2", "libopenh264"})
            QVERIFY2(!out.contains(library), out.constData());
    }

    // One process: nothing loads until the first clip is opened; a missing file
    // is reported without the module; a real clip loads it and plays (skipped
    // where the back end cannot play at all).
    void loadedOnFirstPlay()
    {
        QVERIFY(!multimediaMapped());
        QtVoicePlayer player;
        QSignalSpy errors(&player, &VoicePlayer::errorText);
        QSignalSpy playing(&player, &VoicePlayer::playingChanged);
        QSignalSpy completed(&player, &VoicePlayer::completed);
        QVERIFY(!player.isPlaying());
        player.play(); // nothing opened yet: nothing happens, nothing loads
        QVERIFY(!qv::media::MultimediaLoader::isLoaded());
        QVERIFY(!multimediaMapped());

        player.openAndPlay(QStringLiteral("/nonexistent/voice.amr"));
        QTRY_COMPARE(errors.size(), 1);
        QVERIFY(errors.first().first().toString().contains(QLatin1String("/nonexistent/voice.amr")));
        QVERIFY(!qv::media::MultimediaLoader::isLoaded());

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tone.wav"));
        QVERIFY(qv::testutil::writeToneWav(path, 300));
        player.openAndPlay(path);
        QVERIFY2(qv::media::MultimediaLoader::isLoaded(), qPrintable(qv::media::MultimediaLoader::errorString()));
        QVERIFY(multimediaMapped());
        QTRY_VERIFY_WITH_TIMEOUT(completed.size() == 1 || errors.size() > 1, 20000);
        if (errors.size() > 1)
            QSKIP(qPrintable("the media back end cannot play here: " + errors.last().first().toString()));
        QVERIFY(!playing.isEmpty());
        QCOMPARE(playing.first().first().toBool(), true);
    }
};

QV_TEST_MAIN(TestMultimediaLoader)

} // namespace tst_multimedia_loader

#include "tst_multimedia_loader.moc"
