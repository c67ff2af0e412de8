#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace lav {

// One worker thread running tasks in order; delayed tasks run once their time has
// come (in order of that time). Destroying the queue drops what has not started
// and joins the worker.
class SerialQueue
{
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue();
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    const std::string &label() const { return m_label; }
    void async(std::function<void()> task);
    void after(std::chrono::milliseconds delay, std::function<void()> task);
    // Runs `task` on the queue and waits for it (never call from the queue itself).
    void sync(std::function<void()> task);
    bool onQueue() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void run();

    std::string m_label;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> m_tasks;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace lav
