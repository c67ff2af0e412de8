#include "app/im/auto_relogin_daemon.h"

#include "app/im/client_core_sdk.h"
#include "app/im/local_data_sender.h"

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
    if (!m_periodic) {
        m_periodic = true;
        m_timer.setSingleShot(false);
        m_timer.start(reloginPeriod);
        return;
    }
    if (!m_running || m_busy || !attempt)
        return;
    m_busy = true;
    attempt();
    // Whatever the attempt returned, the next tick may try again.
    m_busy = false;
}
