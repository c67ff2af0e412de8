/*
 * Remembers when each QoS fingerprint was last received, so that a repeated packet can be
 * recognized. A single-shot timer drives the purge, which re-arms it after every run; the
 * constructor starts this cycle, stop() halts it and startup() resumes it.
 */
#include "app/im/qos4_receive_daemon.h"

#include "app/im/client_core_sdk.h"

QoS4ReceiveDaemon &QoS4ReceiveDaemon::instance()
{
    static auto *daemon = new QoS4ReceiveDaemon;
    return *daemon;
}

QoS4ReceiveDaemon::QoS4ReceiveDaemon()
{
    m_purgeTimer.setSingleShot(true);
    connect(&m_purgeTimer, &QTimer::timeout, this, &QoS4ReceiveDaemon::purge);
    m_purgeTimer.start(purgePeriod);
}

void QoS4ReceiveDaemon::startup()
{
    stop();
    const qint64 now = ClientCoreSDK::getCurrentTimeStamp();
    // Entries survive a restart with a fresh age, so time spent stopped does not make them expire.
    for (auto it = m_receivedMessages.begin(); it != m_receivedMessages.end(); ++it)
        it.value() = now;
    m_purgeTimer.start(0);
}

void QoS4ReceiveDaemon::stop()
{
    m_purgeTimer.stop();
}

bool QoS4ReceiveDaemon::hasReceived(const QString &fingerPrint) const
{
    return m_receivedMessages.contains(fingerPrint);
}

void QoS4ReceiveDaemon::addReceived(const Protocol &packet)
{
    if (packet.QoS && packet.fp)
        putImpl(*packet.fp);
}

void QoS4ReceiveDaemon::putImpl(const QString &fingerPrint)
{
    // Inserting again replaces the time, so each repeat extends the entry's life.
    m_receivedMessages.insert(fingerPrint, ClientCoreSDK::getCurrentTimeStamp());
}

void QoS4ReceiveDaemon::forget(const QString &fingerPrint)
{
    m_receivedMessages.remove(fingerPrint);
}

void QoS4ReceiveDaemon::clear()
{
    m_receivedMessages.clear();
}

void QoS4ReceiveDaemon::purge()
{
    if (m_busy)
        return;
    m_busy = true;
    const qint64 now = ClientCoreSDK::getCurrentTimeStamp();
    for (auto it = m_receivedMessages.begin(); it != m_receivedMessages.end();) {
        // With the defaults, an entry aged 599999 ms stays until the next purge, about five
        // minutes later.
        if (now - it.value() >= entryLifetime)
            it = m_receivedMessages.erase(it);
        else
            ++it;
    }
    m_busy = false;
    m_purgeTimer.start(purgePeriod);
}
