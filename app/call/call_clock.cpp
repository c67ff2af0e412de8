/*
 * Gives calls one source of time in two forms: a real clock on Qt timers, and a manual one whose
 * entries run inside advance(). The bounded waits work on either: waitForLatch and sleepOn each
 * make a Race, start a timer on the given clock and resume on the Race's first result. Whoever
 * starts a timer owns its handle, and dropping the handle stops the callback.
 */
#include "app/call/call_clock.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace {

class QtCallTimer : public CallTimer
{
public:
    QtCallTimer(int ms, QObject *context, std::function<void()> fn, bool repeat)
    {
        m_timer.setSingleShot(!repeat);
        m_timer.setInterval(ms);
        // The connection has no receiver object, so the lifetime of `context` is checked by hand;
        // hasContext tells a context that died (skip `fn`) from one never given (run it).
        QPointer<QObject> guard(context);
        const bool hasContext = context != nullptr;
        QObject::connect(&m_timer, &QTimer::timeout, [guard, hasContext, fn = std::move(fn)] {
            if (hasContext && !guard)
                return;
            fn();
        });
        m_timer.start();
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

class SystemCallClock : public CallClock
{
public:
    SystemCallClock() { m_elapsed.start(); }
    qint64 nowMs() const override { return m_elapsed.elapsed(); }
    std::unique_ptr<CallTimer> start(int ms, QObject *context, std::function<void()> fn, bool repeat) override
    {
        return std::make_unique<QtCallTimer>(ms, context, std::move(fn), repeat);
    }

private:
    QElapsedTimer m_elapsed;
};

// The outcome of a bounded wait.
class Race : public QObject
{
    Q_OBJECT
public:
    void finish(bool value)
    {
        // The first result wins: a latch that completes and is then destroyed yields true, and the
        // later false is dropped.
        if (m_done)
            return;
        m_done = true;
        // Queued: the timer or latch that decided must not be torn down by the
        // waiter while it is still inside its own callback.
        QMetaObject::invokeMethod(this, [this, value] { emit finished(value); }, Qt::QueuedConnection);
    }

signals:
    void finished(bool value);

private:
    bool m_done = false;
};

} // namespace

CallClock &CallClock::system()
{
    static SystemCallClock clock;
    return clock;
}

void CallLatch::complete()
{
    if (m_completed)
        return;
    // Set before the signal, so a slot that asks isCompleted() sees true and a nested complete()
    // emits nothing.
    m_completed = true;
    emit completed();
}

QCoro::Task<bool> waitForLatch(CallClock &clock, QPointer<CallLatch> latch, int ms)
{
    if (!latch)
        co_return false;
    if (latch->isCompleted())
        co_return true;
    auto race = std::make_unique<Race>();
    Race *r = race.get();
    // The Race is the receiver of both connections, so they end with it and a latch that outlives
    // the wait calls nothing stale.
    QObject::connect(latch.data(), &CallLatch::completed, r, [r] { r->finish(true); });
    QObject::connect(latch.data(), &QObject::destroyed, r, [r] { r->finish(false); });
    // Declared after the Race, so the timer is destroyed before the object its callback uses.
    const auto timer = clock.start(ms, r, [r] { r->finish(false); });
    const bool value = co_await qCoro(r, &Race::finished);
    co_return value;
}

QCoro::Task<void> sleepOn(CallClock &clock, int ms)
{
    auto race = std::make_unique<Race>();
    Race *r = race.get();
    const auto timer = clock.start(ms, r, [r] { r->finish(true); });
    co_await qCoro(r, &Race::finished);
}

// --- manual clock -------------------------------------------------------------------------

class ManualCallClock::Timer : public CallTimer
{
public:
    explicit Timer(std::shared_ptr<Entry> entry) : m_entry(std::move(entry)) {}
    ~Timer() override { stop(); }
    void stop() override
    {
        if (auto e = m_entry.lock())
            e->active = false;
    }
    bool isActive() const override
    {
        const auto e = m_entry.lock();
        return e && e->active;
    }

private:
    // Weak, as advance() may drop the entry while the handle is still held; an expired entry reads
    // as inactive.
    std::weak_ptr<Entry> m_entry;
};

std::unique_ptr<CallTimer> ManualCallClock::start(int ms, QObject *context, std::function<void()> fn, bool repeat)
{
    auto e = std::make_shared<Entry>();
    e->due = m_now + std::max(0, ms);
    // At least 1 ms: a repeating entry with interval 0 would stay due and advance() would never
    // end.
    e->interval = std::max(1, ms);
    e->repeat = repeat;
    e->context = context;
    e->hasContext = context != nullptr;
    e->fn = std::move(fn);
    e->order = m_order++;
    m_entries.push_back(e);
    return std::make_unique<Timer>(e);
}

void ManualCallClock::settle()
{
    // Channel calls and queued signals travel as posted events and zero-time Qt
    // timers; a chain of them needs a turn of the loop per step.
    for (int i = 0; i < 200; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void ManualCallClock::advance(qint64 ms)
{
    const qint64 target = m_now + std::max<qint64>(0, ms);
    settle();
    for (;;) {
        // Each pass searches afresh, since a callback may start or stop timers. Equal due times
        // run in starting order.
        m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                       [](const auto &e) { return !e->active || (e->hasContext && !e->context); }),
                        m_entries.end());
        std::shared_ptr<Entry> next;
        for (const auto &e : m_entries)
            if (e->due <= target && (!next || e->due < next->due || (e->due == next->due && e->order < next->order)))
                next = e;
        if (!next)
            break;
        m_now = std::max(m_now, next->due);
        if (next->repeat) {
            // Counted from the due time: a 1000 ms repeat started at 0 runs at 1000, 2000 and 3000
            // during advance(3500), and is then due at 4000.
            next->due += next->interval;
        } else {
            next->active = false;
        }
        const auto fn = next->fn; // the timer may be dropped while it runs
        fn();
        settle();
    }
    m_now = target;
    settle();
}

int ManualCallClock::pendingTimers() const
{
    // Stopped entries stay in the list until the next advance(), so they are filtered out here.
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [](const auto &e) { return e->active && (!e->hasContext || e->context); }));
}

#include "call_clock.moc"
