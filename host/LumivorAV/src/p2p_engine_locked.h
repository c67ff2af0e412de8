#pragma once

#include "p2p_engine.h"

namespace lav {

// Holds the engine's lock for one operation or one received packet; on the way
// out it releases the lock and then delivers the events raised meanwhile.
class P2pEngine::Locked
{
public:
    explicit Locked(P2pEngine &engine) : m_engine(engine), m_lock(engine.m_mutex) {}
    ~Locked()
    {
        std::vector<PendingEvent> events;
        events.swap(m_engine.m_pending);
        EventHandler handler = m_engine.m_handler;
        m_lock.unlock();
        if (!handler)
            return;
        for (const auto &e : events)
            handler(e.id, e.account, e.data.empty() ? nullptr : reinterpret_cast<const uint8_t *>(e.data.data()),
                    e.data.size());
    }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;

private:
    P2pEngine &m_engine;
    std::unique_lock<std::mutex> m_lock;
};

} // namespace lav
