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
// (a sync() waiting for a dropped task returns false) and joins the worker.
//
// Thread-safe: async, after and sync from any thread. Destroying the queue
// while another thread may still call it is the owner's fault; owners
// serialise their start and stop.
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
    // Runs `task` on the queue and waits for it; on the queue itself it runs at
    // once. False when the task did not run: the queue was stopping, or it was
    // dropped by the queue's destruction while waiting.
    bool sync(std::function<void()> task);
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
