#pragma once

#include "app/im/protocol.h"

#include <QList>
#include <QString>

// Handles each received packet text in frame order: acknowledges packets that
// ask for it, suppresses duplicates and dispatches by packet type. Nothing
// leaves it: a packet that cannot be handled is dropped.
//
// The packets of one read from the link form a burst (beginBurst, endBurst).
// Data packets of a burst are acknowledged together when it ends, or before
// a packet of another type is handled, once the message listener has
// committed what it stored of them; so the listener can store a whole burst
// in one transaction. Outside a burst each packet is acknowledged as it is
// handled.
class LocalDataReceiver
{
public:
    static LocalDataReceiver &instance();

    void handleProtocolImpl(const QString &text);
    void beginBurst();
    void endBurst();

private:
    LocalDataReceiver() = default;
    void sendReceivedBack(const Protocol &packet);
    // Acknowledges a data packet now, or at the end of the running burst.
    void acknowledgeData(const Protocol &packet);
    // Ends the listener's burst and acknowledges its packets when it
    // committed them; otherwise forgets them, so their next copies are taken.
    void settleBurst();
    void onServerResponseLogin(const Protocol &packet);
    void onServerResponseError(const Protocol &packet);
    void onKickOut(const Protocol &packet);
    void fireConnectedToServer();
    void fireDisconnectedToServer();

    const QString m_tag = QStringLiteral("LocalDataReceiver");
    int m_burstDepth = 0;
    bool m_listenerInBurst = false;
    QList<Protocol> m_unacknowledged;
};
