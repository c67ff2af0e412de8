#pragma once

#include "app/im/protocol.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <map>

// Resend queue of data packets waiting for their acknowledgement. A packet
// older than resendAge is resent at each check (every checkPeriod ms) until it
// was resent resendLimit times; the next check reports it lost.
class QoS4SendDaemon : public QObject
{
    Q_OBJECT
public:
    static QoS4SendDaemon &instance();

    void startup();
    void stop();
    void put(const Protocol &packet);
    bool exist(const QString &fingerPrint) const;
    void removeByFp(const QString &fingerPrint);
    void clear();
    // Empties the queue; its packets in the order they were queued.
    QList<Protocol> takeAll();
    int size() const { return int(m_sentMessages.size()); }
    bool isRunning() const { return m_checkTimer.isActive(); }

    int checkPeriod = 5000;
    int resendAge = 3000;
    int resendLimit = 2;

private:
    QoS4SendDaemon();
    void check();

    const QString m_tag = QStringLiteral("QoS4SendDaemon");
    std::map<QString, Protocol> m_sentMessages;
    std::map<QString, qint64> m_sentTimes;
    // Fingerprints in the order they were first queued: checks resend in it.
    QStringList m_order;
    bool m_busy = false;
    // Counts stop() calls, so a check can tell that it was stopped meanwhile.
    quint64 m_stops = 0;
    QTimer m_checkTimer;
};
