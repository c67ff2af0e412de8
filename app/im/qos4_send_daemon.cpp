/*
 * Keeps sent QoS packets until they are removed by fingerprint, resending those that wait too long
 * and reporting those that run out of retries. Packets, send times and queue order live in three
 * containers keyed by the same fingerprint, which put, removeByFp and clear keep in step. A
 * single-shot timer runs check(), which arms the next round itself unless stop() was called
 * meanwhile.
 */
#include "app/im/qos4_send_daemon.h"

#include "app/im/client_core_sdk.h"
#include "app/im/im_codes.h"
#include "app/im/local_data_sender.h"

#include <QList>
#include <QStringList>

QoS4SendDaemon &QoS4SendDaemon::instance()
{
    static auto *daemon = new QoS4SendDaemon;
    return *daemon;
}

QoS4SendDaemon::QoS4SendDaemon()
{
    m_checkTimer.setSingleShot(true);
    connect(&m_checkTimer, &QTimer::timeout, this, &QoS4SendDaemon::check);
}

void QoS4SendDaemon::startup()
{
    stop();
    m_checkTimer.start(0);
}

void QoS4SendDaemon::stop()
{
    // Lets a running check() notice the stop even if startup() has armed the timer again since.
    ++m_stops;
    m_checkTimer.stop();
}

void QoS4SendDaemon::put(const Protocol &packet)
{
    if (!packet.fp || !packet.QoS)
        return;
    // True only for a new fingerprint: queuing one again replaces the packet and its time but
    // keeps its place in the order.
    if (m_sentMessages.insert_or_assign(*packet.fp, packet).second)
        m_order.append(*packet.fp);
    m_sentTimes.insert_or_assign(*packet.fp, ClientCoreSDK::getCurrentTimeStamp());
}

bool QoS4SendDaemon::exist(const QString &fingerPrint) const
{
    return m_sentMessages.count(fingerPrint) > 0;
}

void QoS4SendDaemon::removeByFp(const QString &fingerPrint)
{
    if (m_sentMessages.erase(fingerPrint) > 0)
        m_order.removeOne(fingerPrint);
    m_sentTimes.erase(fingerPrint);
}

void QoS4SendDaemon::clear()
{
    m_sentMessages.clear();
    m_sentTimes.clear();
    m_order.clear();
}

QList<Protocol> QoS4SendDaemon::takeAll()
{
    QList<Protocol> packets;
    for (const QString &fp : std::as_const(m_order)) {
        const auto it = m_sentMessages.find(fp);
        if (it != m_sentMessages.end())
            packets.append(it->second);
    }
    clear();
    return packets;
}

void QoS4SendDaemon::check()
{
    if (m_busy)
        return;
    m_busy = true;
    const quint64 stops = m_stops;
    QList<Protocol> lost;
    QStringList remove;
    // Work on a snapshot of the keys: a resend runs the transport synchronously.
    const QStringList keys = m_order;
    for (const QString &fp : keys) {
        const auto it = m_sentMessages.find(fp);
        if (it == m_sentMessages.end())
            continue;
        Protocol &packet = it->second;
        if (!packet.QoS) {
            remove.append(fp);
            continue;
        }
        // With a limit of 2, the packet is written again at two checks and reported lost at the
        // third; an empty count means no resend yet.
        if (packet.retryCount && *packet.retryCount >= resendLimit) {
            lost.append(packet);
            remove.append(fp);
            continue;
        }
        const auto t = m_sentTimes.find(fp);
        // A packet without a recorded time counts as sent at 0, so it is due at once.
        const qint64 sentAt = t == m_sentTimes.end() ? 0 : t->second;
        if (ClientCoreSDK::getCurrentTimeStamp() - sentAt <= resendAge)
            continue;
        // Sending may change the queue and invalidate `packet`, hence the copy here and the fresh
        // lookup afterwards.
        const Protocol copy = packet;
        // Only a write counts as a resend: a packet that found the link gone
        // keeps its writes for the re-login.
        const int code = LocalDataSender::instance().sendCommonDataObj(copy);
        const auto again = m_sentMessages.find(fp);
        if (code == ImCode::Accepted && again != m_sentMessages.end())
            again->second.retryCount = again->second.retryCount.value_or(0) + 1;
        // The resend found the link gone and the lost-link procedure stopped
        // the checks: keep the rest queued, untouched, for the re-login.
        if (stops != m_stops)
            break;
    }
    // Removal comes before the report, so the listener finds the lost packets already gone from
    // the queue.
    for (const QString &fp : remove)
        removeByFp(fp);

    if (!lost.isEmpty()) {
        if (MessageQoSEvent *listener = ClientCoreSDK::instance().qosListener)
            listener->messagesLost(lost);
    }
    m_busy = false;
    // After a stop the timer is left alone: it is either meant to stay off or was already armed by
    // a newer startup().
    if (stops == m_stops)
        m_checkTimer.start(checkPeriod);
}
