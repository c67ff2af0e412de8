#include "app/live/gifts/live_gift_effects.h"
#include "app/live/meeting/meeting_api.h"
#include "app/media/media_cache.h"
#include "app/ui/page_tones.h"
#include "platform/app_config.h"
#include "platform/log.h"
#include "testutil/test_main.h"
#include "tools/devserver/dev_meeting_service.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace tst_live_gift_video {

namespace {

// A player that opens and then says nothing until told to.
class SilentBackend : public GiftVideoBackend
{
public:
    using GiftVideoBackend::GiftVideoBackend;
    void open(const QUrl &source) override { opened = source; }
    void setVolume(int percent) override { volume = percent; }
    QUrl opened;
    int volume = -1;
};

// A player that shows one picture as soon as it opens.
class OnePictureBackend : public GiftVideoBackend
{
public:
    OnePictureBackend(QImage picture, QObject *parent) : GiftVideoBackend(parent), m_picture(std::move(picture)) {}
    void open(const QUrl &) override { emit frame(m_picture); }
    void setVolume(int) override {}

private:
    QImage m_picture;
};

DesktopGiftEvent giftAt(const QString &giftId, qint64 ts, const QString &from = QStringLiteral("u1"))
{
    DesktopGiftEvent e;
    e.userId = from;
    e.giftId = giftId;
    e.ts = ts;
    return e;
}

DesktopCatalogGift videoGift(const QString &id, const QString &url)
{
    DesktopCatalogGift g;
    g.id = id;
    g.name = id;
    g.animationUrl = url;
    g.animFormat = DesktopGiftAnimFormat::Vap;
    return g;
}

} // namespace

// Gift videos in the centre layer of the gift effects: files through the
// media cache from the development meeting service, the watchdog on a scaled
// clock (8 s -> 300 ms, grace 2 s -> 100 ms), broken and silent videos, and
// the queue moving on after each.
class TestLiveGiftVideo : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<DevMeetingService> m_service;
    std::unique_ptr<MediaCache> m_cache;
    std::unique_ptr<QWidget> m_host;
    std::unique_ptr<LiveGiftEffectController> m_controller;
    QList<DesktopCatalogGift> m_gifts;
    QStringList m_log;

    LiveGiftEffectOverlay *overlay(GiftVideoBackendFactory factory = {})
    {
        m_host = std::make_unique<QWidget>();
        m_host->resize(480, 360);
        m_controller = std::make_unique<LiveGiftEffectController>();
        auto *o = new LiveGiftEffectOverlay(
            m_controller.get(),
            [this](const QString &id) -> std::optional<DesktopCatalogGift> {
                for (const DesktopCatalogGift &g : m_gifts) {
                    if (g.id == id)
                        return g;
                }
                return std::nullopt;
            },
            m_host.get());
        o->timing.bannerInMs = 10;
        o->timing.bannerOutMs = 10;
        o->timing.comboMs = 10;
        o->timing.centreMs = 100;
        o->timing.dismissMs = 100;
        o->timing.video = {300, 100};
        o->setVideoSource(m_cache.get(), std::move(factory));
        m_host->show();
        return o;
    }

private slots:
    void initTestCase()
    {
        qv::log::setSink([this](const QString &line) { m_log << line; });
        m_service = std::make_unique<DevMeetingService>();
        QVERIFY2(m_service->start({.database = m_dir.filePath(QStringLiteral("dev.sqlite"))}),
                 qPrintable(m_service->error()));
        m_cache = std::make_unique<MediaCache>(m_dir.filePath(QStringLiteral("cache")));
        // Catalogue paths are made absolute against the meeting service.
        AppConfig::instance().set(QStringLiteral("meeting.base"), m_service->base());
    }

    void cleanupTestCase() { qv::log::setSink({}); }

    void init()
    {
        m_log.clear();
        m_gifts.clear();
    }

    void extensionHints()
    {
        const std::pair<const char *, const char *> cases[] = {
            {"https://cdn.example/a/ROCKET.MP4?sig=1&t=2", "mp4"},
            {"https://cdn.example/a/rocket.pag", "pag"},
            {"https://cdn.example/a/rocket.webm", "webm"},
            {"https://cdn.example/a/rocket.MOV", "mov"},
            {"https://cdn.example/a/rocket.bin", "mp4"},
            {"https://cdn.example/a/rocket", "mp4"},
        };
        for (const auto &[url, hint] : cases)
            QCOMPARE(DesktopGiftVideoPlay::extHint(QString::fromLatin1(url)), QString::fromLatin1(hint));
    }

    // A gift video is drawn at its own size in the middle of the room, and
    // what it does not cover (its black ground, or the transparent part of an
    // alpha video) leaves the room showing under the veil.
    void videoLeavesTheRoomShowing_data()
    {
        QTest::addColumn<bool>("alphaVideo");
        QTest::addColumn<QImage>("picture");
        QImage onBlack(40, 40, QImage::Format_RGB32); // an effect drawn on black
        onBlack.fill(Qt::black);
        QImage packed(80, 40, QImage::Format_RGB32); // picture left, coverage right
        packed.fill(Qt::black);
        for (int y = 15; y < 25; ++y) {
            for (int x = 15; x < 25; ++x) {
                onBlack.setPixel(x, y, qRgb(255, 255, 255));
                packed.setPixel(x, y, qRgb(255, 255, 255));
                packed.setPixel(40 + x, y, qRgb(255, 255, 255));
            }
        }
        for (int y = 0; y < 40; ++y) // the picture half is coloured where it is not covered
            for (int x = 0; x < 15; ++x)
                packed.setPixel(x, y, qRgb(0, 0, 255));
        QTest::newRow("video on black") << false << onBlack;
        QTest::newRow("alpha video") << true << packed;
    }
    void videoLeavesTheRoomShowing()
    {
        QFETCH(bool, alphaVideo);
        QFETCH(QImage, picture);
        DesktopCatalogGift gift = videoGift(QStringLiteral("rocket"), QStringLiteral("http://127.0.0.1:9/rocket.mp4"));
        gift.animFormat = alphaVideo ? DesktopGiftAnimFormat::OldAlpha : DesktopGiftAnimFormat::Vap;
        DesktopGiftVideoPlay play(gift, nullptr,
                                  [picture](QObject *parent) { return new OnePictureBackend(picture, parent); });
        play.start();
        QTRY_VERIFY(!play.currentFrame().isNull());
        QImage room(480, 360, QImage::Format_ARGB32_Premultiplied);
        room.fill(qRgb(0, 200, 0)); // the seats and the chat
        QImage veiled = room;
        {
            QPainter p(&veiled);
            p.fillRect(veiled.rect(), QColor::fromRgba(RoomTone::giftVideoScrim()));
        }
        {
            QPainter p(&room);
            play.paint(p, QRectF(room.rect()));
        }
        const QRectF box = DesktopGiftVideoPlay::frameBox(play.currentFrame().size(), QRectF(room.rect()));
        QCOMPARE(box.size(), QSizeF(40, 40)); // not blown up
        QCOMPARE(box.center(), QPointF(240, 180));
        // Beside the video and on its uncovered ground: the room under the veil.
        QCOMPARE(room.pixel(10, 10), veiled.pixel(10, 10));
        QCOMPARE(room.pixel(int(box.left()) + 36, int(box.top()) + 36), veiled.pixel(10, 10));
        // Its picture: white.
        QCOMPARE(room.pixel(240, 180), qRgb(255, 255, 255));
    }

    // The catalogue's rocket is a real video: it comes through the cache and
    // ends by itself, long before the watchdog.
    void catalogueVideoPlaysThroughTheCache()
    {
        MeetingApi api(m_service->base() + QStringLiteral("/api"));
        const auto catalogue = QCoro::waitFor(api.fetchVoiceRoomGiftCatalog());
        QVERIFY(catalogue);
        for (const DesktopCatalogGift &g : catalogue->gifts) {
            if (g.id == QLatin1String("rocket"))
                m_gifts << g;
            else
                QVERIFY2(!g.canPlayAsVideo(), qPrintable(g.id));
        }
        QCOMPARE(m_gifts.size(), 1);
        QVERIFY(m_gifts[0].canPlayAsVideo());
        QCOMPARE(m_gifts[0].animationUrl, m_service->base() + QStringLiteral("/gifts/rocket.mp4"));

        LiveGiftEffectOverlay *o = overlay();
        // The real clock, with a watchdog far beyond the waits below: only the
        // video may end it (loading the player and decoding take seconds on a
        // loaded machine).
        constexpr int kWaitMs = 60000;
        o->timing.video = {2 * kWaitMs, 2000};
        m_controller->add(giftAt(QStringLiteral("rocket"), 0));
        QVERIFY(o->video());
        QPointer<DesktopGiftVideoPlay> video = o->video();
        QTRY_VERIFY_WITH_TIMEOUT(video && !video->openedSource().isEmpty(), kWaitMs);
        QVERIFY(video->openedSource().isLocalFile());
        QCOMPARE(video->openedSource().toLocalFile(),
                 m_cache->cachePath(m_gifts[0].animationUrl, QStringLiteral("mp4"), QStringLiteral("gifts")));
        QTRY_VERIFY_WITH_TIMEOUT(!video || !video->currentFrame().isNull(), kWaitMs);
        QVERIFY2(video, qPrintable(m_log.join(u'\n')));
        QTRY_VERIFY_WITH_TIMEOUT(!o->centreEvent(), kWaitMs);
        QVERIFY2(!m_log.join(u'\n').contains(QStringLiteral("失败")), qPrintable(m_log.join(u'\n')));
    }

    // A file that is not a video, served by the meeting service: the player
    // gives up (or the watchdog does) and the next gift plays.
    void brokenFileEndsAndTheQueueMovesOn()
    {
        m_service->server().script("GET", QStringLiteral("/gifts/broken.mp4"),
                                   {FakeMeetingServer::Reply{200, QByteArray(4096, 'x'), "video/mp4", 0, false}});
        m_gifts << videoGift(QStringLiteral("broken"), m_service->base() + QStringLiteral("/gifts/broken.mp4"));
        LiveGiftEffectOverlay *o = overlay();
        int done = 0;
        m_controller->add(giftAt(QStringLiteral("broken"), 0));
        QVERIFY(o->video());
        connect(o->video(), &DesktopGiftVideoPlay::done, this, [&done]() { ++done; });
        m_controller->add(giftAt(QStringLiteral("rose"), 10, QStringLiteral("u2")));
        QCOMPARE(o->queue().size(), 1);
        // Watchdog 300 ms; the banner (100 ms + exit) is long gone by then.
        QTRY_VERIFY_WITH_TIMEOUT(o->centreEvent() && o->centreEvent()->giftId == QLatin1String("rose"), 30000);
        QCOMPARE(done, 1);
        QVERIFY(!o->video());
        QTRY_VERIFY_WITH_TIMEOUT(!o->centreEvent() && !o->bannerEvent(), 30000);
    }

    // A player that never reports anything ends at the watchdog (timed on a
    // play that opens at once: a download in front of it would eat into the
    // 300 ms on a loaded machine); once the duration is known the watchdog
    // moves to duration + grace; a failed cache download plays the URL itself.
    void watchdog()
    {
        QPointer<SilentBackend> backend;
        const auto factory = [&backend](QObject *parent) {
            backend = new SilentBackend(parent);
            return backend.data();
        };
        {
            DesktopGiftVideoPlay silent(videoGift(QStringLiteral("mute"), QStringLiteral("http://127.0.0.1:9/mute.mp4")),
                                        nullptr, factory);
            silent.timing = {300, 100};
            QSignalSpy done(&silent, &DesktopGiftVideoPlay::done);
            QElapsedTimer clock;
            clock.start();
            silent.start();
            QVERIFY(silent.watchdogActive());
            QVERIFY(done.wait(30000));
            // Ended by the watchdog, not at once: a coarse timer may fire up to
            // 5% early, and a little more with its rounding to whole
            // milliseconds, so the bound lies well below the 300 ms.
            QVERIFY2(clock.elapsed() >= 250, qPrintable(QString::number(clock.elapsed())));
        }

        m_gifts << videoGift(QStringLiteral("mute"), m_service->base() + QStringLiteral("/gifts/missing.mp4"));
        LiveGiftEffectOverlay *o = overlay(factory);
        constexpr int kWaitMs = 60000; // the watchdog stays far beyond the download's failure
        o->timing.video = {2 * kWaitMs, 100};
        m_controller->add(giftAt(QStringLiteral("mute"), 0));
        QTRY_VERIFY_WITH_TIMEOUT(backend && !backend->opened.isEmpty(), kWaitMs);
        QCOMPARE(backend->opened, QUrl(m_gifts[0].animationUrl));
        QCOMPARE(backend->volume, 80);
        QVERIFY(m_log.join(u'\n').contains(QStringLiteral("礼物缓存失败，改播原 URL: ")));
        QVERIFY(o->video()->watchdogActive());
        emit backend->durationKnown(1000);
        QCOMPARE(o->video()->watchdogInterval(), 1100);
        emit backend->errorText(QStringLiteral("decoder gone"));
        QVERIFY(!o->centreEvent());
        QVERIFY(m_log.join(u'\n').contains(QStringLiteral("礼物视频解码失败: decoder gone")));
    }
};

QV_TEST_MAIN(TestLiveGiftVideo)

} // namespace tst_live_gift_video

#include "tst_live_gift_video.moc"
