#include "app/im/auto_relogin_daemon.h"

#include "app/im/client_core_sdk.h"
#include "app/im/local_data_sender.h"

#include <algorithm>

AutoReLoginDaemon &AutoReLoginDaemon::instance()
{
    static auto *daemon = new AutoReLoginDaemon;
    return *daemon;
}

AutoReLoginDaemon::AutoReLoginDaemon()
    : attempt(&AutoReLoginDaemon::defaultAttempt)
{
    connect(&m_timer, &QTimer::timeout, this, &AutoReLoginDaemon::onTimer);
}

int AutoReLoginDaemon::defaultAttempt()
{
    return LocalDataSender::instance().sendCurrentLogin();
}

void AutoReLoginDaemon::start(bool immediately)
{
    stop();
    m_periodic = false;
    m_period = reloginPeriod;
    m_timer.setSingleShot(true);
    m_timer.start(immediately ? 0 : reloginDelay);
    m_running = true;
}

void AutoReLoginDaemon::stop()
{
    m_timer.stop();
    m_running = false;
    m_busy = false;
}

void AutoReLoginDaemon::onTimer()
{
    if (!m_running)
        return;
    if (!m_periodic) {
        // The first delay is over: the first attempt comes one period later.
        m_periodic = true;
        m_timer.setSingleShot(true);
        m_timer.start(m_period);
        return;
    }
    // The next attempt one period later, and the one after that twice as far.
    m_timer.start(m_period);
    m_period = std::min(std::max(m_period, 1) * 2, std::max(reloginPeriodMax, reloginPeriod));
    if (m_busy || !attempt)
        return;
    m_busy = true;
    attempt();
    // Whatever the attempt returned, the next tick may try again.
    m_busy = false;
}
