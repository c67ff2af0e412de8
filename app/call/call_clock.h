#pragma once

// The time of calls: every timer of the call controller and the call window
// (ring time-out, reply time-out, drop and grace timers, the duration counter)
// and every bounded wait goes through one CallClock, so tests advance a
// ManualCallClock instead of sleeping.
//
// UI thread only.

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

// A started timer; it stops when stopped or destroyed.
class CallTimer
{
public:
    virtual ~CallTimer() = default;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

class CallClock
{
public:
    virtual ~CallClock() = default;
    // Milliseconds on a clock that only moves forward.
    virtual qint64 nowMs() const = 0;
    // Runs `fn` once after `ms` (or every `ms` when repeating) while the timer and
    // `context` live.
    virtual std::unique_ptr<CallTimer> start(int ms, QObject *context, std::function<void()> fn,
                                             bool repeat = false) = 0;

    // The real clock (Qt timers).
    static CallClock &system();
};

// Something a call waits for (an engine login, a channel answer): completed once.
class CallLatch : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    void complete();
    bool isCompleted() const { return m_completed; }

signals:
    void completed();

private:
    bool m_completed = false;
};

// Waits until `latch` completes or `ms` pass: true when it completed (also when
// it already had); false on the time-out or when the latch went away.
QCoro::Task<bool> waitForLatch(CallClock &clock, QPointer<CallLatch> latch, int ms);
// Resumes after `ms` on `clock`.
QCoro::Task<void> sleepOn(CallClock &clock, int ms);

// A clock that moves only when told: advance() runs the timers that fall due, in
// order, delivering posted events after each, so awaited steps go on as they would.
class ManualCallClock : public CallClock
{
public:
    ManualCallClock() = default;
    qint64 nowMs() const override { return m_now; }
    std::unique_ptr<CallTimer> start(int ms, QObject *context, std::function<void()> fn, bool repeat = false) override;

    void advance(qint64 ms);
    // Timers still waiting to run.
    int pendingTimers() const;
    // Delivers posted events (channel answers, queued signals) without moving time.
    static void settle();

private:
    struct Entry
    {
        qint64 due = 0;
        int interval = 0;
        bool repeat = false;
        bool active = true;
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void()> fn;
        quint64 order = 0;
    };
    class Timer;
    qint64 m_now = 0;
    quint64 m_order = 0;
    std::vector<std::shared_ptr<Entry>> m_entries;
};
