#include "serial_queue.h"

#include <memory>

namespace lav {

SerialQueue::SerialQueue(std::string label) : m_label(std::move(label))
{
    m_thread = std::thread([this] { run(); });
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_tasks.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void SerialQueue::async(std::function<void()> task)
{
    after(std::chrono::milliseconds(0), std::move(task));
}

void SerialQueue::after(std::chrono::milliseconds delay, std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stop)
            return;
        m_tasks.emplace(std::chrono::steady_clock::now() + delay, std::move(task));
    }
    m_wake.notify_all();
}

namespace {

// What a sync() waits for: the task ran, or it was dropped unrun. The queued
// task owns a Done; dropping the task (unqueued, or cleared at destruction)
// destroys it and wakes the waiter.
struct SyncWait
{
    std::mutex mutex;
    std::condition_variable settled;
    int state = 0; // 0 waiting, 1 ran, 2 dropped

    void settle(int to)
    {
        {
            std::lock_guard lock(mutex);
            if (state == 0)
                state = to;
        }
        settled.notify_all();
    }
};

struct SyncDone
{
    std::shared_ptr<SyncWait> wait;
    SyncDone() = default;
    SyncDone(const SyncDone &) = delete;
    SyncDone &operator=(const SyncDone &) = delete;
    ~SyncDone()
    {
        if (wait)
            wait->settle(2);
    }
};

} // namespace

bool SerialQueue::sync(std::function<void()> task)
{
    if (onQueue()) {
        task();
        return true;
    }
    auto wait = std::make_shared<SyncWait>();
    {
        auto done = std::make_shared<SyncDone>();
        done->wait = wait;
        async([done, task = std::move(task)] {
            task();
            done->wait->settle(1);
        });
    } // the queue's copy is now the only owner of `done`
    std::unique_lock lock(wait->mutex);
    wait->settled.wait(lock, [&] { return wait->state != 0; });
    return wait->state == 1;
}

void SerialQueue::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        if (m_tasks.empty()) {
            m_wake.wait(lock);
            continue;
        }
        auto first = m_tasks.begin();
        if (first->first > std::chrono::steady_clock::now()) {
            // A copy: the wait reads its deadline again after waking, when the
            // entry may be gone (run, or dropped by the destructor).
            const auto due = first->first;
            m_wake.wait_until(lock, due);
            continue;
        }
        auto task = std::move(first->second);
        m_tasks.erase(first);
        lock.unlock();
        task();
        lock.lock();
    }
}

} // namespace lav
