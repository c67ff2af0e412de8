#pragma once

// Waits that look at the state after every round of the event loop.
//
// QTRY_* looks every 50 ms, and each of its waits runs many rounds: a state
// that lasts only a few rounds (an attempt counted before the next one, a
// layout before the next pass) can go by unseen on a loaded machine, which
// runs those rounds late and all at once. These look after each round, so
// what they wait for is seen however late the rounds come; their bounds only
// end a test that fails.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace qv::test {

// One round of the event loop: posted events, then what is ready (sockets,
// timers that are due), waiting up to `waitMs` for something to come.
inline void oneRound(int waitMs)
{
    QTimer wake;
    wake.setSingleShot(true);
    if (waitMs > 0)
        wake.start(waitMs);
    QCoreApplication::processEvents(waitMs > 0 ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs the event loop one round at a time until `done()` holds (true), or
// `boundMs` passed (false).
template <class Done>
[[nodiscard]] bool waitEachRound(Done done, int boundMs = 30000)
{
    const QDeadlineTimer deadline(boundMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        oneRound(10);
    }
    return true;
}

// Runs the event loop until `look()` gives the same value `quietRounds`
// rounds in a row (true), or `boundMs` passed (false): what posted events had
// still to do (layout passes, placements queued by them) is done.
template <class Look>
[[nodiscard]] bool settle(Look look, int quietRounds = 5, int boundMs = 30000)
{
    const QDeadlineTimer deadline(boundMs);
    auto last = look();
    for (int quiet = 0; quiet < quietRounds;) {
        if (deadline.hasExpired())
            return false;
        oneRound(0);
        auto now = look();
        quiet = now == last ? quiet + 1 : 0;
        last = std::move(now);
    }
    return true;
}

} // namespace qv::test
