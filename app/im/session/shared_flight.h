#pragma once

// One running operation whose result several callers wait for: the first
// caller starts it, later callers join it, and all get the same result.

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>

#include <memory>

class SharedFlight : public QObject
{
    Q_OBJECT
public:
    bool done = false;
    bool result = false;

    void finish(bool value)
    {
        done = true;
        result = value;
        Q_EMIT finished(value);
    }

    // Waits for the flight's result (at once when it has ended).
    static QCoro::Task<bool> wait(std::shared_ptr<SharedFlight> flight)
    {
        if (flight->done)
            co_return flight->result;
        auto ended = qCoro(flight.get(), &SharedFlight::finished); // named: g++ 12 and temporary awaiters
        co_await ended;
        co_return flight->result;
    }

Q_SIGNALS:
    void finished(bool result);
};
