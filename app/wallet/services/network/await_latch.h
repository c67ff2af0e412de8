#pragma once

#include <QTimer>

#include <coroutine>
#include <functional>
#include <memory>

namespace qv::wallet {

// A one-shot wake-up for a coroutine: `co_await latch` suspends until open() is
// called (or returns at once when it already was). The waiter is resumed on a
// later turn of the event loop, never inside the caller of open(), so it may
// delete the object whose signal opened it. The opener holds only a weak
// reference: opening after the waiting coroutine is gone does nothing.
//
// Always await a named latch: g++ 12 destroys a temporary awaiter twice.
class AwaitLatch
{
public:
    bool await_ready() const noexcept { return m_state->opened; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { m_state->waiter = waiter; }
    void await_resume() const noexcept {}

    bool isOpen() const { return m_state->opened; }

    // A callable that opens the latch; copies may be called any number of times.
    std::function<void()> opener() const
    {
        return [weak = std::weak_ptr<State>(m_state)] {
            const std::shared_ptr<State> s = weak.lock();
            if (!s || s->opened)
                return;
            s->opened = true;
            QTimer::singleShot(0, [weak] {
                const std::shared_ptr<State> s = weak.lock();
                if (s && s->waiter) {
                    const std::coroutine_handle<> h = s->waiter;
                    s->waiter = {};
                    h.resume();
                }
            });
        };
    }
    void open() const { opener()(); }

private:
    struct State
    {
        bool opened = false;
        std::coroutine_handle<> waiter;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace qv::wallet
