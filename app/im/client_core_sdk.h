#pragma once

#include "app/im/chat_events.h"
#include "app/im/protocol_payloads.h"

#include <QtGlobal>

#include <optional>

// Shared state of the IM transport (process-wide, main thread only).
class ClientCoreSDK
{
public:
    static ClientCoreSDK &instance();

    // Creates the daemons and marks the transport initialised; a second call
    // does nothing.
    void init();
    // Stops everything, closes the link and empties both QoS lists; the
    // listeners stay registered. With `keepUnacknowledged` the sent packets
    // still awaiting the server's acknowledgement stay queued: the next login
    // sends them again.
    void release(bool keepUnacknowledged = false);
    void saveFirstLoginTime(qint64 time);
    static qint64 getCurrentTimeStamp();

    bool initialised = false;
    bool connectedToServer = true;
    bool loggedIn = false;
    ChatBaseEvent *baseListener = nullptr;
    ChatMessageEvent *messageListener = nullptr;
    MessageQoSEvent *qosListener = nullptr;
    // The last login written successfully; re-login sends it again.
    std::optional<PLoginInfo> currentLogin;

private:
    ClientCoreSDK() = default;
};
