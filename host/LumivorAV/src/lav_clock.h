#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

namespace lav {

// Monotonic milliseconds for the engine's timers. Tests scale time so that the
// engine's seconds pass in a fraction of the real time.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual int64_t nowMs() const = 0;
};

class SteadyClock : public Clock
{
public:
    int64_t nowMs() const override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

// Real time multiplied by `factor` (e.g. 20: one engine second per 50 ms).
class ScaledClock : public Clock
{
public:
    explicit ScaledClock(double factor) : m_factor(factor), m_start(std::chrono::steady_clock::now()) {}
    int64_t nowMs() const override
    {
        using namespace std::chrono;
        const auto real = duration_cast<microseconds>(steady_clock::now() - m_start).count();
        return kOrigin + int64_t(double(real) * m_factor / 1000.0);
    }
    double factor() const { return m_factor; }
    // Real milliseconds that make `engineMs` pass.
    int realMs(int64_t engineMs) const { return int(double(engineMs) / m_factor) + 1; }

private:
    static constexpr int64_t kOrigin = 1'000'000'000;
    double m_factor;
    std::chrono::steady_clock::time_point m_start;
};

} // namespace lav
