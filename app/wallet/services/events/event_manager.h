#pragma once

#include "app/wallet/services/events/event_bus.h"

#include <QList>
#include <QPointer>

namespace qv::wallet {

// The subscriptions of one owner (a controller, a dialog) on the window's event
// bus. The owner calls cancelAll() when it closes; destroying the holder cancels
// what is left, so no callback outlives its owner.
class EventManager
{
public:
    explicit EventManager(EventBus *bus) : m_bus(bus) {}
    ~EventManager() { cancelAll(); }
    Q_DISABLE_COPY(EventManager)

    // Subscribes to events of type E and keeps the subscription. Without a bus
    // (already destroyed) the returned subscription is inactive.
    template <class E>
    EventSubscription listen(std::function<void(const E &)> onData)
    {
        if (!m_bus)
            return {};
        EventSubscription s = m_bus->listen<E>(std::move(onData));
        m_subscriptions.append(s);
        return s;
    }

    void cancelAll()
    {
        for (EventSubscription &s : m_subscriptions)
            s.cancel();
        m_subscriptions.clear();
    }

    int count() const { return int(m_subscriptions.size()); }

private:
    QPointer<EventBus> m_bus;
    QList<EventSubscription> m_subscriptions;
};

} // namespace qv::wallet
