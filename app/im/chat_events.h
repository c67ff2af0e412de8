#pragma once

#include "app/im/protocol.h"
#include "app/im/protocol_payloads.h"

#include <QList>
#include <QString>

// Listener interfaces of the transport, registered in ClientCoreSDK.

class ChatBaseEvent
{
public:
    virtual ~ChatBaseEvent() = default;
    virtual void onLoginResponse(int code) = 0;
    virtual void onLinkClose(int code) = 0;
    virtual void onKickOut(const PKickoutInfo &info) = 0;
};

class ChatMessageEvent
{
public:
    virtual ~ChatMessageEvent() = default;
    virtual void onReceiveMessage(const QString &fingerPrint, const QString &from, const QString &dataContent,
                                  qint64 typeu) = 0;
    virtual void onErrorResponse(int errorCode, const QString &errorMsg) = 0;
    // The data packets of one read from the link come between these two
    // calls; they are acknowledged only after the end call answered true
    // (what was stored of them is committed). False leaves them
    // unacknowledged, so the server sends them again.
    virtual void beginMessageBurst() {}
    virtual bool endMessageBurst() { return true; }
};

class MessageQoSEvent
{
public:
    virtual ~MessageQoSEvent() = default;
    virtual void messagesLost(const QList<Protocol> &packets) = 0;
    virtual void messagesBeReceived(const QString &fingerPrint) = 0;
    // The server refused one of the client's queued data packets (an error
    // response that names its fingerprint); it is no longer resent.
    virtual void messageRefused(const QString &fingerPrint, int errorCode, const QString &errorMsg) = 0;
};
