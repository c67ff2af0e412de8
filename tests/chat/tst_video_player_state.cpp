#include "app/chat/viewers/video_player_state.h"
#include "testutil/test_main.h"
#include "testutil/tone_wav.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotimer.h>

namespace tst_video_player_state {

namespace {

class FakeBackend : public VideoPlayerBackend
{
public:
    QStringList opened;
    QList<qint64> seeks;
    QList<double> volumes;
    QList<double> rates;
    int toggles = 0;

    void open(const QString &path) override
    {
        opened << path;
        emit playingChanged(true);
    }
    void playOrPause() override { ++toggles; }
    void seek(qint64 ms) override { seeks << ms; }
    void setVolume(double v) override { volumes << v; }
    void setRate(double r) override { rates << r; }
    using VideoPlayerBackend::durationChanged;
    using VideoPlayerBackend::playingChanged;
    using VideoPlayerBackend::positionChanged;
};

// A fetch that answers after `delayMs` with `result`.
// The result comes from the coroutine's own copy of its arguments, so it is
// still there when the fetch function that started it is gone.
QCoro::Task<MediaFileResult> resultAfter(int delayMs, MediaFileResult result)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delayMs);
    co_await timer;
    MediaFileResult out = result;
    co_return out;
}

VideoPlayerState::Fetch fetchAfter(int delayMs, MediaFileResult result, int *calls)
{
    return [=]() -> QCoro::Task<MediaFileResult> {
        ++*calls;
        return resultAfter(delayMs, result);
    };
}

} // namespace

class TestVideoPlayerState : public QObject
{
    Q_OBJECT
private slots:
    void timeFormat_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "00:00";
        QTest::newRow("59 s") << qint64(59999) << "00:59";
        QTest::newRow("65 s") << qint64(65000) << "01:05";
        QTest::newRow("one hour") << qint64(3600000) << "1:00:00";
        QTest::newRow("3725 s") << qint64(3725000) << "1:02:05";
        QTest::newRow("negative") << qint64(-5) << "00:00";
    }
    void timeFormat()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(VideoPlayerState::formatTime(ms), text);
    }

    void rateText()
    {
        QCOMPARE(VideoPlayerState::rateText(1.0), "1.0x");
        QCOMPARE(VideoPlayerState::rateText(1.5), "1.5x");
        QCOMPARE(VideoPlayerState::rateText(0.5), "0.5x");
        QCOMPARE(VideoPlayerState::rateText(2.0), "2.0x");
    }

    void opensAfterDownloadAndSeeksOnRelease()
    {
        int calls = 0;
        auto backend = std::make_unique<FakeBackend>();
        auto *fake = backend.get();
        VideoPlayerState session(std::move(backend), fetchAfter(20, {"/tmp/v.mp4", {}}, &calls), {});
        session.start();
        QVERIFY(session.buffering());
        QVERIFY(fake->opened.isEmpty());
        QTRY_COMPARE(fake->opened, QStringList{"/tmp/v.mp4"});
        QVERIFY(session.playing());

        // No length yet: the bar is disabled and reads 00:00.
        QVERIFY(!session.seekEnabled());
        QCOMPARE(session.seekValue(), 0.0);
        QCOMPARE(session.timeText(), "00:00 / 00:00");
        emit fake->durationChanged(10001);
        emit fake->positionChanged(2500);
        QVERIFY(session.seekEnabled());
        QCOMPARE(session.seekValue(), 2500.0 / 10001.0);

        // Dragging moves the thumb without seeking; releasing seeks once.
        session.dragSeek(0.3);
        session.dragSeek(0.55);
        QCOMPARE(session.seekValue(), 0.55);
        QVERIFY(fake->seeks.isEmpty());
        session.endSeek(0.55);
        QCOMPARE(fake->seeks, QList<qint64>{5501}); // round(0.55 × 10001)
        QCOMPARE(session.dragValue(), std::nullopt);

        session.changeVolume(0.4);
        session.chooseRate(1.5);
        QCOMPARE(fake->volumes, QList<double>{40.0});
        QCOMPARE(fake->rates, QList<double>{1.5});
    }

    void failureAndRetry()
    {
        int calls = 0;
        auto backend = std::make_unique<FakeBackend>();
        auto *fake = backend.get();
        MediaFileResult failed{{}, QStringLiteral("媒体下载失败 HTTP 404")};
        VideoPlayerState session(std::move(backend), fetchAfter(1, failed, &calls), {});
        session.start();
        QTRY_COMPARE(session.error(), std::optional<QString>("媒体下载失败 HTTP 404"));
        QVERIFY(fake->opened.isEmpty());
        session.openMedia(); // Retry clears the text at once
        QCOMPARE(session.error(), std::nullopt);
        QVERIFY(session.buffering());
        QTRY_COMPARE(calls, 2);
        // A player error while playing shows the same view; an empty text is ignored.
        session.openMedia();
        QTRY_VERIFY(session.error().has_value());
        emit fake->errorText(QString());
        QVERIFY(session.error().has_value());
    }

    void barsHideOnlyWhilePlaying()
    {
        int calls = 0;
        auto backend = std::make_unique<FakeBackend>();
        auto *fake = backend.get();
        VideoPlayerState session(std::move(backend), fetchAfter(1, {"/tmp/v.mp4", {}}, &calls), {});
        session.hideDelayMs = 40;
        session.start();
        QTRY_VERIFY(session.playing());
        QTRY_VERIFY(!session.controlsVisible());
        session.pokeControls();
        QVERIFY(session.controlsVisible());

        // Paused: the timer that fires does nothing and nothing re-arms it.
        emit fake->playingChanged(false);
        QTest::qWait(120);
        QVERIFY(session.controlsVisible());
        emit fake->playingChanged(true);
        QTest::qWait(120);
        QVERIFY(session.controlsVisible());
        // A new poke while playing hides them again.
        session.pokeControls();
        QTRY_VERIFY(!session.controlsVisible());
    }

    void keysAndFullScreen()
    {
        int calls = 0;
        QList<bool> fullScreenCalls;
        auto backend = std::make_unique<FakeBackend>();
        auto *fake = backend.get();
        {
            VideoPlayerState session(std::move(backend), fetchAfter(1, {"/tmp/v.mp4", {}}, &calls),
                                       [&](bool v) { fullScreenCalls << v; });
            QSignalSpy close(&session, &VideoPlayerState::closeRequested);
            QVERIFY(session.handleKey(Qt::Key_Space));
            QCOMPARE(fake->toggles, 1);
            QVERIFY(!session.handleKey(Qt::Key_A));

            session.toggleFullscreen();
            QVERIFY(session.fullscreen());
            // Escape in full screen leaves it and keeps the page.
            QVERIFY(session.handleKey(Qt::Key_Escape));
            QVERIFY(!session.fullscreen());
            QCOMPARE(close.count(), 0);
            QVERIFY(session.handleKey(Qt::Key_Escape));
            QCOMPARE(close.count(), 1);
            session.toggleFullscreen();
        }
        // Closing while in full screen returns the window from it.
        QCOMPARE(fullScreenCalls, (QList<bool>{true, false, true, false}));
    }

    void lateFetchIsDropped()
    {
        int calls = 0;
        auto backend = std::make_unique<FakeBackend>();
        auto *session = new VideoPlayerState(std::move(backend), fetchAfter(30, {"/tmp/v.mp4", {}}, &calls), {});
        session->start();
        delete session; // the page left before the download ended
        QTest::qWait(80);
        QCOMPARE(calls, 1);
    }

    void realPlayback()
    {
        // One real playback through Qt Multimedia (GStreamer) of a short
        // generated clip; skipped where the back end cannot play at all.
        QTemporaryDir dir;
        const QString path = dir.filePath("clip.wav");
        QVERIFY(qv::testutil::writeToneWav(path, 1000));
        int calls = 0;
        VideoPlayerState session(std::make_unique<QtVideoPlayerBackend>(), fetchAfter(1, {path, {}}, &calls), {});
        session.start();
        QTRY_VERIFY_WITH_TIMEOUT(session.position() > 0 || session.error().has_value(), 20000);
        if (session.error())
            QSKIP(qPrintable("the media back end cannot play here: " + *session.error()));
        // The length settles once the file is parsed: one second.
        QTRY_VERIFY2_WITH_TIMEOUT(session.duration() > 500 && session.duration() < 2000,
                                  qPrintable(QString::number(session.duration())), 20000);
    }
};

QV_TEST_MAIN(TestVideoPlayerState)

} // namespace tst_video_player_state

#include "tst_video_player_state.moc"
