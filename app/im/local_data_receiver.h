#pragma once

#include "app/im/protocol.h"

#include <QString>

// Handles each received packet text in frame order: acknowledges packets that
// ask for it, suppresses duplicates and dispatches by packet type. Nothing
// leaves it: a packet that cannot be handled is dropped.
class LocalDataReceiver
{
public:
    static LocalDataReceiver &instance();

    void handleProtocolImpl(const QString &text);

private:
    LocalDataReceiver() = default;
    void sendReceivedBack(const Protocol &packet);
    void onServerResponseLogin(const Protocol &packet);
    void onServerResponseError(const Protocol &packet);
    void onKickOut(const Protocol &packet);
    void fireConnectedToServer();
    void fireDisconnectedToServer();

    const QString m_tag = QStringLiteral("LocalDataReceiver");
};
