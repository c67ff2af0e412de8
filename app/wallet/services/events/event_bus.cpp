/*
 * Delivers fired events later through Qt's queue, matching listeners by C++ type. A subscription
 * handle holds only the bus and an id, so erasing the entry with that id is enough to stop
 * delivery. Firing captures ids instead of entries and looks them up again just before the call,
 * which lets listeners cancel, subscribe or destroy the bus from inside a callback.
 */
#include "app/wallet/services/events/event_bus.h"

#include <QMetaObject>

#include <algorithm>

namespace qv::wallet {

void EventSubscription::cancel()
{
    // Null when the bus is gone or the handle was already cancelled; both make this a no-op.
    if (m_bus)
        m_bus->remove(m_id);
    m_bus = nullptr;
}

bool EventSubscription::isActive() const
{
    return m_bus && m_bus->contains(m_id);
}

EventBus::EventBus(QObject *parent) : QObject(parent) {}

EventBus::~EventBus() = default;

quint64 EventBus::add(std::type_index type, Call call)
{
    // Ids only count up, so an old handle cannot match a later listener.
    const quint64 id = m_nextId++;
    m_listeners.push_back(Listener{id, type, std::make_shared<Call>(std::move(call))});
    return id;
}

void EventBus::remove(quint64 id)
{
    std::erase_if(m_listeners, [id](const Listener &l) { return l.id == id; });
}

bool EventBus::contains(quint64 id) const
{
    return std::any_of(m_listeners.cbegin(), m_listeners.cend(),
                       [id](const Listener &l) { return l.id == id; });
}

void EventBus::fireErased(std::type_index type, std::shared_ptr<const void> event)
{
    // The listeners of this moment; each is still checked on delivery, so one
    // cancelled in between gets nothing.
    std::vector<quint64> ids;
    for (const Listener &l : m_listeners) {
        if (l.type == type)
            ids.push_back(l.id);
    }
    if (ids.empty())
        return;
    QMetaObject::invokeMethod(
        this,
        [this, ids = std::move(ids), event = std::move(event)] {
            // A listener may delete the bus; the guard ends the loop before m_listeners is read
            // again.
            QPointer<EventBus> guard(this);
            for (quint64 id : ids) {
                if (!guard)
                    return;
                // Searched afresh each time, because a callback that adds or removes listeners can
                // invalidate vector iterators.
                auto it = std::find_if(m_listeners.cbegin(), m_listeners.cend(),
                                       [id](const Listener &l) { return l.id == id; });
                if (it == m_listeners.cend())
                    continue;
                const std::shared_ptr<Call> call = it->call; // the listener may cancel itself
                (*call)(event.get());
            }
        },
        Qt::QueuedConnection);
}

} // namespace qv::wallet
