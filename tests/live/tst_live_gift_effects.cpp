/*
 * Feeds made-up gift events to a LiveGiftEffectController and checks what the
 * LiveGiftEffectOverlay attached to it shows: one banner, one centre effect and a queue behind
 * them. Events of the same sender and gift that lie close together are merged by their ts, while
 * banners come and go in real time, shortened by overlay(). Checks right after add() therefore see
 * the merge at once, and those on the next banner wait for it.
 */
#include "app/core/json/json.h"
#include "app/live/gifts/live_gift_effects.h"
#include "testutil/test_main.h"

#include <QTest>

namespace tst_live_gift_effects {

namespace {

DesktopGiftEvent gift(const QString &id, qint64 ts, const QString &from = QStringLiteral("u1"), int count = 1)
{
    DesktopGiftEvent e;
    e.userId = from;
    e.giftId = id;
    e.count = count;
    e.ts = ts;
    return e;
}

} // namespace

// Gift events and their timeline on a scaled clock (banner 2.4 s -> 240 ms,
// centre 2.4 s -> 240 ms; the combo window stays in event time).
class TestLiveGiftEffects : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QWidget> m_host;
    std::unique_ptr<LiveGiftEffectController> m_controller;

    // Replacing m_host first deletes the previous overlay, its child, while that overlay's
    // controller still exists. The new overlay belongs to m_host too, so a test must not delete
    // it.
    LiveGiftEffectOverlay *overlay()
    {
        m_host = std::make_unique<QWidget>();
        m_host->resize(600, 400);
        m_controller = std::make_unique<LiveGiftEffectController>();
        auto *o = new LiveGiftEffectOverlay(m_controller.get(), {}, m_host.get());
        o->timing.bannerInMs = 20;
        o->timing.bannerOutMs = 20;
        o->timing.comboMs = 20;
        o->timing.centreMs = 240;
        o->timing.dismissMs = 240;
        return o;
    }

private slots:
    void payloads()
    {
        const qint64 now = 1000;
        QVERIFY(!DesktopGiftEvent::fromPayload(nullptr, now));
        const Json list = Json::array();
        QVERIFY(!DesktopGiftEvent::fromPayload(&list, now));
        const Json noGift = Json{{"userId", "u"}};
        QVERIFY(!DesktopGiftEvent::fromPayload(&noGift, now));
        // Numbers may come as text and the id as a number. A count of "0" is raised to 1, and a
        // null nickname reads as empty.
        const Json text = Json{{"giftId", 7}, {"count", "0"}, {"coinCost", "12"}, {"ts", "55"}, {"nickname", nullptr}};
        auto e = DesktopGiftEvent::fromPayload(&text, now);
        QVERIFY(e);
        QCOMPARE(e->giftId, QStringLiteral("7"));
        QCOMPARE(e->count, 1);
        QCOMPARE(e->coinCost, 12);
        QCOMPARE(e->ts, 55);
        QCOMPARE(e->nickname, QString());
        // The count is capped at 99999, also when more is added later. With no ts in the payload,
        // the event takes the time passed in, here 1000.
        const Json big = Json{{"giftId", "g"}, {"count", 250000}};
        e = DesktopGiftEvent::fromPayload(&big, now);
        QCOMPARE(e->count, 99999);
        QCOMPARE(e->ts, now);
        QCOMPARE(e->withMoreCount(5).count, 99999);
    }

    void comboMergesIntoTheBanner()
    {
        LiveGiftEffectOverlay *o = overlay();
        m_controller->add(gift(QStringLiteral("rose"), 0));
        m_controller->add(gift(QStringLiteral("rose"), 500));
        m_controller->add(gift(QStringLiteral("rose"), 1200));
        QVERIFY(o->bannerEvent());
        QCOMPARE(o->bannerEvent()->count, 3);
        QVERIFY(o->queue().isEmpty());
        // 2600 ms after the first: a new entry.
        m_controller->add(gift(QStringLiteral("rose"), 2600));
        // Same sender and gift, but too late to join: the shown banner keeps its 3 and the event
        // waits its turn with a count of 1.
        QCOMPARE(o->bannerEvent()->count, 3);
        QCOMPARE(o->queue().size(), 1);
        // The banner leaves 240 ms after the last combo (+ its exit), then the next plays.
        QTRY_VERIFY_WITH_TIMEOUT(o->bannerEvent() && o->bannerEvent()->ts == 2600, 30000);
        QCOMPARE(o->bannerEvent()->count, 1);
    }

    void queuedRepeatsAreSummed()
    {
        LiveGiftEffectOverlay *o = overlay();
        m_controller->add(gift(QStringLiteral("car"), 0, QStringLiteral("a")));
        m_controller->add(gift(QStringLiteral("rose"), 100, QStringLiteral("b"), 2));
        // Merges with the waiting entry and not with the banner on show: 2 + 3 makes one entry of
        // 5.
        m_controller->add(gift(QStringLiteral("rose"), 300, QStringLiteral("b"), 3));
        QCOMPARE(o->bannerEvent()->giftId, QStringLiteral("car"));
        QCOMPARE(o->queue().size(), 1);
        QCOMPARE(o->queue().first().count, 5);
        QTRY_VERIFY_WITH_TIMEOUT(o->bannerEvent() && o->bannerEvent()->giftId == QStringLiteral("rose"), 30000);
        QCOMPARE(o->bannerEvent()->count, 5);
        QTRY_VERIFY_WITH_TIMEOUT(!o->bannerEvent() && !o->centreEvent(), 30000);
    }

    void comboDuringExitPullsTheBannerBack()
    {
        LiveGiftEffectOverlay *o = overlay();
        // A longer exit than the usual 20 ms, so that it is still running when the second rose
        // arrives.
        o->timing.bannerOutMs = 200;
        m_controller->add(gift(QStringLiteral("rose"), 0));
        QTRY_VERIFY_WITH_TIMEOUT(o->dismissing(), 30000);
        m_controller->add(gift(QStringLiteral("rose"), 100));
        QVERIFY(!o->dismissing());
        QCOMPARE(o->bannerEvent()->count, 2);
    }

    void captions()
    {
        LiveGiftEffectOverlay *o = overlay();
        DesktopGiftEvent e = gift(QStringLiteral("x"), 0);
        e.coinCost = 519;
        QVERIFY(!o->isFullScreen(e));
        // The limit is inclusive: 519 coins stay small, 520 fill the screen.
        e.coinCost = 520;
        QVERIFY(o->isFullScreen(e));
        DesktopCatalogGift premium;
        premium.id = QStringLiteral("p");
        premium.isPremium = true;
        // Replaces the catalogue shared by the whole process, and it stays replaced afterwards. A
        // premium gift fills the screen whatever its event says it cost.
        DesktopGiftCatalogCache::replace({premium});
        QVERIFY(o->isFullScreen(gift(QStringLiteral("p"), 0)));
    }
};

QV_TEST_MAIN(TestLiveGiftEffects)

} // namespace tst_live_gift_effects

#include "tst_live_gift_effects.moc"
