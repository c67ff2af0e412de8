#include "serial_queue.h"

#include <future>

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

void SerialQueue::sync(std::function<void()> task)
{
    if (onQueue()) {
        task();
        return;
    }
    std::promise<void> done;
    auto future = done.get_future();
    async([&] {
        task();
        done.set_value();
    });
    future.wait();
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
            m_wake.wait_until(lock, first->first);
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
