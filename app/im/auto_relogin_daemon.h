#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Re-login while the link is down or the login was withdrawn: after a first
// delay (0 or reloginDelay ms) a periodic timer ticks every reloginPeriod ms
// and each tick sends the current login again until the daemon is stopped.
class AutoReLoginDaemon : public QObject
{
    Q_OBJECT
public:
    static AutoReLoginDaemon &instance();

    void start(bool immediately);
    void stop();
    bool isAutoReLoginRunning() const { return m_running; }

    int reloginDelay = 3000;
    int reloginPeriod = 3000;

    // One attempt; returns the send code. By default it sends the current login.
    std::function<int()> attempt;
    static int defaultAttempt();

private:
    AutoReLoginDaemon();
    void onTimer();

    bool m_running = false;
    bool m_busy = false;
    bool m_periodic = false;
    QTimer m_timer;
};
