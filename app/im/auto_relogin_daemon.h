#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Re-login while the link is down or the login was withdrawn: after a first
// delay (0 or reloginDelay ms) and one reloginPeriod the current login is sent
// again, reloginPeriod ms later a second time, and then at twice the previous
// interval each time up to reloginPeriodMax ms, until the daemon is stopped. A server that is away
// for long is not asked every few seconds, and one that comes back soon is
// found soon; each start (a new loss) begins at reloginPeriod again.
class AutoReLoginDaemon : public QObject
{
    Q_OBJECT
public:
    static AutoReLoginDaemon &instance();

    void start(bool immediately);
    void stop();
    bool isAutoReLoginRunning() const { return m_running; }
    // How long after the current tick the next one comes (ms).
    int nextTickIn() const { return m_timer.interval(); }

    int reloginDelay = 3000;
    int reloginPeriod = 3000;
    int reloginPeriodMax = 24000;

    // One attempt; returns the send code. By default it sends the current login.
    std::function<int()> attempt;
    static int defaultAttempt();

private:
    AutoReLoginDaemon();
    void onTimer();

    bool m_running = false;
    bool m_busy = false;
    bool m_periodic = false;
    int m_period = 0;
    QTimer m_timer;
};
