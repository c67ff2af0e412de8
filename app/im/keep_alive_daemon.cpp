/*
 * Runs two timers: a single-shot one that sends a heartbeat and arms itself again, and a repeating
 * one that measures how old the last response is. When that age reaches the limit, both stop and
 * lostObserver is called.
 */
#include "app/im/keep_alive_daemon.h"

#include "app/im/client_core_sdk.h"
#include "app/im/local_data_sender.h"

KeepAliveDaemon &KeepAliveDaemon::instance()
{
    static auto *daemon = new KeepAliveDaemon;
    return *daemon;
}

KeepAliveDaemon::KeepAliveDaemon()
{
    m_heartbeatTimer.setSingleShot(true);
    connect(&m_heartbeatTimer, &QTimer::timeout, this, &KeepAliveDaemon::heartbeat);
    connect(&m_checkTimer, &QTimer::timeout, this, &KeepAliveDaemon::check);
}

void KeepAliveDaemon::start()
{
    stop();
    m_heartbeatTimer.start(keepAliveInterval);
    m_willStop = false;
    m_checkTimer.start(networkConnectionTimeoutCheckInterval);
}

void KeepAliveDaemon::stop()
{
    m_checkTimer.stop();
    m_heartbeatTimer.stop();
    m_willStop = false;
    m_lastKeepAliveResponse = 0;
}

void KeepAliveDaemon::heartbeat()
{
    if (m_busy)
        return;
    m_busy = true;
    if (ClientCoreSDK::instance().currentLogin)
        LocalDataSender::instance().sendKeepAlive();
    // Until a response comes, the first heartbeat's time stands in for it, so a silent server is
    // noticed too. By default the heartbeat leaves at 5 s, the limit is reached at 13 s and the
    // check at about 14 s reports the loss.
    if (m_lastKeepAliveResponse == 0)
        m_lastKeepAliveResponse = ClientCoreSDK::getCurrentTimeStamp();
    m_busy = false;
    // A heartbeat that found the link gone ran the lost-link procedure, which
    // stopped this daemon: do not start it again behind its back.
    if (!m_willStop && m_checkTimer.isActive())
        m_heartbeatTimer.start(keepAliveInterval);
}

void KeepAliveDaemon::check()
{
    if (m_lastKeepAliveResponse != 0
        && ClientCoreSDK::getCurrentTimeStamp() - m_lastKeepAliveResponse >= networkConnectionTimeout) {
        notifyConnectionLost();
        m_willStop = true;
    }
}

void KeepAliveDaemon::notifyConnectionLost()
{
    // Stopping first keeps the next check from reporting the same loss again.
    stop();
    if (lostObserver)
        lostObserver();
}

void KeepAliveDaemon::updateGetKeepAliveResponseFromServerTimestamp()
{
    m_lastKeepAliveResponse = ClientCoreSDK::getCurrentTimeStamp();
}
