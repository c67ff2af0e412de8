#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Heartbeat and lost-link detection. The first heartbeat leaves one interval
// after start(); a link whose last keep-alive response (or first heartbeat)
// lies networkConnectionTimeout back is declared lost at the next check.
class KeepAliveDaemon : public QObject
{
    Q_OBJECT
public:
    static KeepAliveDaemon &instance();

    void start();
    void stop();
    void notifyConnectionLost();
    void updateGetKeepAliveResponseFromServerTimestamp();

    bool isRunning() const { return m_checkTimer.isActive() || m_heartbeatTimer.isActive(); }

    // Intervals in ms (tests scale them).
    int keepAliveInterval = 5000;
    int networkConnectionTimeout = 8000;
    int networkConnectionTimeoutCheckInterval = 2000;

    // Runs the disconnect procedure; set when the login is accepted.
    std::function<void()> lostObserver;

private:
    KeepAliveDaemon();
    void heartbeat();
    void check();

    qint64 m_lastKeepAliveResponse = 0;
    bool m_busy = false;
    bool m_willStop = false;
    QTimer m_heartbeatTimer;
    QTimer m_checkTimer;
};
