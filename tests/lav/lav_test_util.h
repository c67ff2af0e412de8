#pragma once

#include "p2p_engine.h"

#include <QTest>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// Records the events an engine raises (from its network thread).
class EventRecorder
{
public:
    void attach(lav::P2pEngine &engine)
    {
        engine.setEventHandler([this](int id, int64_t account, const uint8_t *, size_t) {
            std::lock_guard lock(m_mutex);
            m_events.emplace_back(id, account);
        });
    }
    std::vector<std::pair<int, int64_t>> events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    // Event ids in order, without the video relay's link events (24, -6).
    std::vector<int> ids() const
    {
        std::vector<int> out;
        for (const auto &e : events())
            if (e.first != lav::event::VideoRelayConnected && e.first != lav::event::VideoRelayTimeout)
                out.push_back(e.first);
        return out;
    }
    int count(int id) const
    {
        int n = 0;
        for (const auto &e : events())
            n += e.first == id;
        return n;
    }
    bool has(int id, int64_t account) const
    {
        for (const auto &e : events())
            if (e.first == id && e.second == account)
                return true;
        return false;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_events.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<int, int64_t>> m_events;
};

// An engine on its own loopback address with time running `scale` times faster;
// its UDP socket in the port range `ports` (first, last) when given.
inline std::unique_ptr<lav::P2pEngine> makeEngine(const std::string &bindIp, double scale = 20,
                                                  std::pair<uint16_t, uint16_t> ports = {})
{
    lav::EngineOptions options;
    options.bindIp = bindIp;
    if (ports.first) {
        options.firstPort = ports.first;
        options.lastPort = ports.second;
    }
    options.clock = std::make_shared<lav::ScaledClock>(scale);
    options.tickMs = std::max(5, int(1000 / scale));
    return std::make_unique<lav::P2pEngine>(options);
}

// Real milliseconds that let `engineSeconds` pass on a clock scaled by `scale`, plus slack.
inline int realMs(double engineSeconds, double scale = 20)
{
    return int(engineSeconds * 1000 / scale) + 2000;
}
