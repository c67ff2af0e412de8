#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

namespace qv::wallet {

class EventBus;

// One kept listener of an EventBus. Cancelling it stops delivery at once, also
// of events fired earlier and not yet delivered. Copies share the subscription.
class EventSubscription
{
public:
    EventSubscription() = default;

    void cancel();
    bool isActive() const;

private:
    friend class EventBus;
    EventSubscription(EventBus *bus, quint64 id) : m_bus(bus), m_id(id) {}

    QPointer<EventBus> m_bus;
    quint64 m_id = 0;
};

// The wallet's event bus: one per window engine, owned by that window's wallet
// container (never a process static). Events are delivered by their C++ type.
//
// Main thread only. Delivery is asynchronous: fire() returns at once, and every
// listener subscribed to the event's type at that moment is called on a later
// turn of the event loop, in subscription order.
class EventBus : public QObject
{
    Q_OBJECT
public:
    explicit EventBus(QObject *parent = nullptr);
    ~EventBus() override;
    Q_DISABLE_COPY(EventBus)

    template <class E>
    void fire(E event)
    {
        fireErased(std::type_index(typeid(E)), std::make_shared<const E>(std::move(event)));
    }

    template <class E>
    EventSubscription listen(std::function<void(const E &)> onData)
    {
        return EventSubscription(this, add(std::type_index(typeid(E)),
                                           [f = std::move(onData)](const void *e) {
                                               f(*static_cast<const E *>(e));
                                           }));
    }

    // Number of live subscriptions (all types).
    int listenerCount() const { return int(m_listeners.size()); }

private:
    friend class EventSubscription;
    using Call = std::function<void(const void *)>;
    struct Listener
    {
        quint64 id;
        std::type_index type;
        std::shared_ptr<Call> call;
    };

    quint64 add(std::type_index type, Call call);
    void remove(quint64 id);
    bool contains(quint64 id) const;
    void fireErased(std::type_index type, std::shared_ptr<const void> event);

    std::vector<Listener> m_listeners;
    quint64 m_nextId = 1;
};

} // namespace qv::wallet
