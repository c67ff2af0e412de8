#include "app/wallet/services/events/event_bus.h"
#include "app/wallet/services/events/event_manager.h"
#include "app/wallet/services/events/wallet_events.h"
#include "app/wallet/services/utils/wallet_kit.h"

#include "testutil/test_main.h"

#include <QTest>

namespace tst_event_bus {

using namespace qv::wallet;

using namespace std::chrono_literals;

class TestEventBus : public QObject
{
    Q_OBJECT
private slots:
    // Listeners of the event's type run later, in subscription order; others not.
    void deliversAsynchronouslyByTypeInOrder()
    {
        EventBus bus;
        QStringList calls;
        EventManager holder(&bus);
        holder.listen<AccountBalanceChangeEvent>([&](const AccountBalanceChangeEvent &e) {
            calls << QStringLiteral("first:%1:%2:%3:%4").arg(e.chainType, e.chainid, e.address).arg(e.isFetch);
        });
        holder.listen<ChainListChangeEvent>([&](const ChainListChangeEvent &) { calls << QStringLiteral("chains"); });
        holder.listen<AccountBalanceChangeEvent>([&](const AccountBalanceChangeEvent &) { calls << QStringLiteral("second"); });

        bus.fire(AccountBalanceChangeEvent{QStringLiteral("evm"), QStringLiteral("1"), QStringLiteral("0xabc"), true});
        QVERIFY(calls.isEmpty()); // the firing code continues first
        QTRY_COMPARE(calls, (QStringList{QStringLiteral("first:evm:1:0xabc:1"), QStringLiteral("second")}));

        bus.fire(ChainListChangeEvent{});
        bus.fire(HomeTabChangeEvent{HomeTab::activity}); // nobody listens
        QTRY_COMPARE(calls.size(), 3);
        QCoreApplication::processEvents();
        QCOMPARE(calls.last(), QStringLiteral("chains"));
    }

    // cancelAll stops delivery, also of events fired before it but not yet delivered.
    void cancelAllStopsPendingDelivery()
    {
        EventBus bus;
        int hits = 0;
        EventManager holder(&bus);
        holder.listen<CurrentAccountChangeEvent>([&](const CurrentAccountChangeEvent &) { ++hits; });
        QCOMPARE(holder.count(), 1);
        bus.fire(CurrentAccountChangeEvent{});
        holder.cancelAll();
        QCOMPARE(holder.count(), 0);
        QCOMPARE(bus.listenerCount(), 0);
        QTest::qWait(20);
        QCOMPARE(hits, 0);
    }

    // A holder that dies cancels its subscriptions; a bus that dies drops its queue.
    void holderAndBusLifetime()
    {
        int hits = 0;
        auto bus = std::make_unique<EventBus>();
        {
            EventManager holder(bus.get());
            holder.listen<DappSearchEvent>([&](const DappSearchEvent &) { ++hits; });
            bus->fire(DappSearchEvent{QStringLiteral("https://a.example"), {}});
        }
        QCOMPARE(bus->listenerCount(), 0);

        EventManager late(bus.get());
        late.listen<OptionEvent>([&](const OptionEvent &) { ++hits; });
        bus->fire(OptionEvent{});
        bus.reset();
        QTest::qWait(20);
        QCOMPARE(hits, 0);
        late.cancelAll(); // harmless without a bus
        QVERIFY(!late.listen<ActivityEvent>([](const ActivityEvent &) {}).isActive());
    }

    // Each window kit has its own bus: an event of one window never reaches another.
    void busesArePerWindow()
    {
        WalletKit a, b;
        int hitsA = 0, hitsB = 0;
        EventManager ha(&a.eventBus()), hb(&b.eventBus());
        ha.listen<AppConfigChangedEvent>([&](const AppConfigChangedEvent &) { ++hitsA; });
        hb.listen<AppConfigChangedEvent>([&](const AppConfigChangedEvent &) { ++hitsB; });
        a.eventBus().fire(AppConfigChangedEvent{});
        QTRY_COMPARE(hitsA, 1);
        QTest::qWait(10);
        QCOMPARE(hitsB, 0);
    }

    // A listener that cancels itself while being called gets no later events.
    void listenerCancelsItself()
    {
        EventBus bus;
        int hits = 0;
        EventSubscription sub;
        sub = bus.listen<ActivityEvent>([&](const ActivityEvent &) {
            ++hits;
            sub.cancel();
        });
        bus.fire(ActivityEvent{});
        bus.fire(ActivityEvent{});
        QTest::qWait(20);
        QCOMPARE(hits, 1);
    }
};

QV_TEST_GUILESS_MAIN(TestEventBus)

} // namespace tst_event_bus

#include "tst_event_bus.moc"
