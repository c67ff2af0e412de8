#include "app/im/local_data_receiver.h"

#include "app/im/auto_relogin_daemon.h"
#include "app/im/client_core_sdk.h"
#include "app/im/keep_alive_daemon.h"
#include "app/im/local_data_sender.h"
#include "app/im/local_socket_provider.h"
#include "app/im/protocol_factory.h"
#include "app/im/qos4_receive_daemon.h"
#include "app/im/qos4_send_daemon.h"
#include "platform/log.h"

#include <utility>

namespace {
const QString kLocalDataReceiverTag = QStringLiteral("【IMCORE-TCP】");
}

LocalDataReceiver &LocalDataReceiver::instance()
{
    static auto *receiver = new LocalDataReceiver;
    return *receiver;
}

void LocalDataReceiver::handleProtocolImpl(const QString &text)
{
    if (text.isEmpty())
        return;
    const auto parsed = ProtocolFactory::parseFromString(text);
    if (!parsed) {
        qv::log::debugLine(qv::log::im(), kLocalDataReceiverTag, m_tag + QStringLiteral(": unreadable packet dropped"));
        return;
    }
    const Protocol &p = *parsed;
    const bool data = p.type == ProtocolFactory::CommonData;
    // Whatever another packet does (a kick-out, a refused login) comes after
    // the data before it is committed and acknowledged.
    if (!data)
        settleBurst();

    if (p.QoS) {
        bool acknowledge = true;
        if (p.type == ProtocolFactory::LoginResponse) {
            const auto body = ProtocolFactory::parsePLoginInfoResponse(p.dataContent.value_or(QString()));
            if (!body)
                return;
            acknowledge = body->code == 0;
        }
        if (acknowledge) {
            if (!p.fp)
                return;
            QoS4ReceiveDaemon &received = QoS4ReceiveDaemon::instance();
            if (received.hasReceived(*p.fp)) {
                received.putImpl(*p.fp);
                // Its first copy may still be uncommitted in this burst.
                if (data)
                    acknowledgeData(p);
                else
                    sendReceivedBack(p);
                return;
            }
            received.addReceived(p);
            // A data packet is acknowledged only once its listener has taken
            // it (the messenger stores it within that call) and, in a burst,
            // once the burst is committed: a crash in between makes the
            // server send it again instead of losing it.
            if (!data)
                sendReceivedBack(p);
        }
    }

    ClientCoreSDK &sdk = ClientCoreSDK::instance();
    switch (p.type) {
    case ProtocolFactory::CommonData:
        if (p.fp && p.dataContent && sdk.messageListener) {
            if (m_burstDepth > 0 && !m_listenerInBurst) {
                m_listenerInBurst = true;
                sdk.messageListener->beginMessageBurst();
            }
            sdk.messageListener->onReceiveMessage(*p.fp, p.from, *p.dataContent, p.typeu);
        }
        if (p.QoS && p.fp)
            acknowledgeData(p);
        break;
    case ProtocolFactory::KeepAliveResponse:
        KeepAliveDaemon::instance().updateGetKeepAliveResponseFromServerTimestamp();
        break;
    case ProtocolFactory::RecivedBack:
        if (!p.dataContent)
            return;
        if (sdk.qosListener)
            sdk.qosListener->messagesBeReceived(*p.dataContent);
        QoS4SendDaemon::instance().removeByFp(*p.dataContent);
        break;
    case ProtocolFactory::LoginResponse:
        onServerResponseLogin(p);
        break;
    case ProtocolFactory::ErrorResponse:
        onServerResponseError(p);
        break;
    case ProtocolFactory::KickOut:
        onKickOut(p);
        break;
    default:
        break;
    }
}

void LocalDataReceiver::beginBurst()
{
    ++m_burstDepth;
}

void LocalDataReceiver::endBurst()
{
    if (m_burstDepth > 0 && --m_burstDepth == 0)
        settleBurst();
}

void LocalDataReceiver::acknowledgeData(const Protocol &packet)
{
    if (m_burstDepth > 0)
        m_unacknowledged.append(packet);
    else
        sendReceivedBack(packet);
}

void LocalDataReceiver::settleBurst()
{
    bool committed = true;
    if (m_listenerInBurst) {
        m_listenerInBurst = false;
        if (ChatMessageEvent *listener = ClientCoreSDK::instance().messageListener)
            committed = listener->endMessageBurst();
    }
    const QList<Protocol> packets = std::exchange(m_unacknowledged, {});
    if (!committed)
        qv::log::debugLine(qv::log::im(), kLocalDataReceiverTag, m_tag + QStringLiteral(": %1 packets not stored, left unacknowledged").arg(packets.size()));
    for (const Protocol &packet : packets) {
        if (committed)
            sendReceivedBack(packet);
        else if (packet.fp)
            QoS4ReceiveDaemon::instance().forget(*packet.fp);
    }
}

void LocalDataReceiver::sendReceivedBack(const Protocol &packet)
{
    LocalDataSender::instance().sendCommonDataObj(
        ProtocolFactory::createRecivedBack(packet.to, packet.from, packet.fp, packet.bridge));
}

void LocalDataReceiver::onServerResponseLogin(const Protocol &packet)
{
    const auto body = ProtocolFactory::parsePLoginInfoResponse(packet.dataContent.value_or(QString()));
    if (!body)
        return;
    ClientCoreSDK &sdk = ClientCoreSDK::instance();
    if (body->code == 0) {
        if (!sdk.loggedIn)
            sdk.saveFirstLoginTime(body->firstLoginTime);
        fireConnectedToServer();
    } else {
        LocalSocketProvider::instance().closeLocalSocket();
        sdk.connectedToServer = false;
    }
    if (sdk.baseListener)
        sdk.baseListener->onLoginResponse(body->code);
}

void LocalDataReceiver::fireConnectedToServer()
{
    ClientCoreSDK &sdk = ClientCoreSDK::instance();
    sdk.loggedIn = true;
    AutoReLoginDaemon::instance().stop();
    KeepAliveDaemon &keepAlive = KeepAliveDaemon::instance();
    keepAlive.lostObserver = []() { LocalDataReceiver::instance().fireDisconnectedToServer(); };
    keepAlive.start();
    QoS4SendDaemon::instance().startup();
    QoS4ReceiveDaemon::instance().startup();
    sdk.connectedToServer = true;
}

void LocalDataReceiver::fireDisconnectedToServer()
{
    ClientCoreSDK &sdk = ClientCoreSDK::instance();
    sdk.connectedToServer = false;
    LocalSocketProvider::instance().closeLocalSocket();
    QoS4SendDaemon::instance().stop();
    QoS4ReceiveDaemon::instance().stop();
    AutoReLoginDaemon::instance().start(true);
    if (sdk.baseListener)
        sdk.baseListener->onLinkClose(-1);
}

void LocalDataReceiver::onServerResponseError(const Protocol &packet)
{
    const auto body = ProtocolFactory::parsePErrorResponse(packet.dataContent.value_or(QString()));
    if (!body)
        return;
    ClientCoreSDK &sdk = ClientCoreSDK::instance();
    if (body->errorCode == 301) {
        sdk.loggedIn = false;
        KeepAliveDaemon::instance().stop();
        AutoReLoginDaemon::instance().start(false);
    } else if (packet.fp && QoS4SendDaemon::instance().exist(*packet.fp)) {
        // The server refused that data packet: sending it again would not
        // change its answer, and the sender hears now rather than when the
        // resends run out.
        QoS4SendDaemon::instance().removeByFp(*packet.fp);
        if (sdk.qosListener)
            sdk.qosListener->messageRefused(*packet.fp, body->errorCode, body->errorMsg.value_or(QString()));
    }
    if (body->errorMsg && sdk.messageListener)
        sdk.messageListener->onErrorResponse(body->errorCode, *body->errorMsg);
}

void LocalDataReceiver::onKickOut(const Protocol &packet)
{
    ClientCoreSDK &sdk = ClientCoreSDK::instance();
    // The release drops the resend queue; what it held never reached the
    // server and is reported lost (before the kick-out itself, whose notice
    // is the one the application shows last).
    const QList<Protocol> unacknowledged = QoS4SendDaemon::instance().takeAll();
    sdk.release();
    if (!unacknowledged.isEmpty() && sdk.qosListener)
        sdk.qosListener->messagesLost(unacknowledged);
    // A body that cannot be read still ends the login: the application hears
    // of a kick-out with code -1 and no reason instead of staying "online".
    const PKickoutInfo info = ProtocolFactory::parsePKickoutInfo(packet.dataContent.value_or(QString()))
                                  .value_or(PKickoutInfo{-1, QString()});
    if (sdk.baseListener) {
        sdk.baseListener->onKickOut(info);
        sdk.baseListener->onLinkClose(-1);
    }
}
