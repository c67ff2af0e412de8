#pragma once

#include "app/im/protocol.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

// Fingerprints of received QoS packets, kept for duplicate suppression. An
// entry is forgotten at the first purge (every purgePeriod ms) at which it is
// at least entryLifetime ms old.
class QoS4ReceiveDaemon : public QObject
{
    Q_OBJECT
public:
    static QoS4ReceiveDaemon &instance();

    void startup();
    void stop();
    bool hasReceived(const QString &fingerPrint) const;
    void addReceived(const Protocol &packet);
    void putImpl(const QString &fingerPrint);
    // Forgets one fingerprint: its next copy is taken as new.
    void forget(const QString &fingerPrint);
    void clear();
    int size() const { return int(m_receivedMessages.size()); }

    int purgePeriod = 300000;
    int entryLifetime = 600000;

private:
    QoS4ReceiveDaemon();
    void purge();

    const QString m_tag = QStringLiteral("QoS4ReceiveDaemon");
    QHash<QString, qint64> m_receivedMessages;
    bool m_busy = false;
    QTimer m_purgeTimer;
};
