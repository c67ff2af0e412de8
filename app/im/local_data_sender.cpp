/*
 * Writes every outgoing packet through send(), which reports whether the link took it. A login
 * first passes through startLogin(), which writes it on a ready link or leaves an observer that
 * writes it once a new connection is up. loginSend() then records it as the current login, which
 * keep-alives and sendCommonData() need for the user id. Logout clears that state again.
 */
#include "app/im/local_data_sender.h"

#include "app/im/client_core_sdk.h"
#include "app/im/config_entity.h"
#include "app/im/im_codes.h"
#include "app/im/local_socket_provider.h"
#include "app/im/protocol_factory.h"
#include "app/im/qos4_send_daemon.h"
#include "app/im/tcp_socket_manager.h"
#include "platform/log.h"

namespace {
const QString kLocalDataSenderTag = QStringLiteral("【IMCORE-TCP】");
}

LocalDataSender &LocalDataSender::instance()
{
    // Never deleted, so it stays usable while static objects are destroyed at exit.
    static auto *sender = new LocalDataSender;
    return *sender;
}

int LocalDataSender::checkBeforeSend() const
{
    return ClientCoreSDK::instance().initialised ? ImCode::Accepted : ImCode::NotInitialised;
}

// Accepted means that the link took the text, not that the server received it.
int LocalDataSender::send(const Protocol &packet)
{
    const int check = checkBeforeSend();
    if (check != ImCode::Accepted)
        return check;
    const QString text = QString::fromStdString(packet.toWireText());
    // Starts a new connect attempt when the link is not ready.
    TcpSocketManager *manager = LocalSocketProvider::instance().getLocalSocket();
    // The manager is also returned while a connect is still under way, so its state is tested
    // again. The packet is not kept for the new connection.
    if (manager && manager->isConnected() && manager->hasSocket())
        return manager->sendMsg(text) ? ImCode::Accepted : ImCode::WriteFailed;
    // Nothing left this client: report it rather than claim success.
    qv::log::debugLine(qv::log::im(), kLocalDataSenderTag, m_tag + QStringLiteral(": no open link, packet type %1 not sent").arg(packet.type));
    return ImCode::Offline;
}

int LocalDataSender::sendLogin(const PLoginInfo &info)
{
    return startLogin(info, false);
}

int LocalDataSender::sendCurrentLogin()
{
    const auto &login = ClientCoreSDK::instance().currentLogin;
    if (!login)
        return ImCode::Accepted;
    // Copied, because currentLogin is assigned again in loginSend() and a reference into it would
    // follow that change.
    const PLoginInfo info = *login;
    return startLogin(info, true);
}

// `current` matters only when a connect is needed: it selects whether the observer writes `info`
// as given now or the current login as it stands then.
int LocalDataSender::startLogin(const PLoginInfo &info, bool current)
{
    const int check = checkBeforeSend();
    if (check != ImCode::Accepted)
        return check;
    LocalSocketProvider &provider = LocalSocketProvider::instance();
    // A server that moved names its new address in the configuration file:
    // the login goes there, not over a link still open to the old address
    // (which another program may hold now, never answering).
    ConfigEntity &config = ConfigEntity::instance();
    // Must come before the comparison below and before resetLocalSocket(), since both take the
    // host and port from this configuration.
    config.refreshFromFile();
    const TcpSocketManager &link = provider.manager();
    if (link.hasSocket() && (link.host() != config.serverHost || link.port() != config.serverPort)) {
        qv::log::line(qv::log::im(), kLocalDataSenderTag,
                      QStringLiteral("server address now %1:%2").arg(config.serverHost).arg(config.serverPort));
        provider.closeLocalSocket();
    }
    if (provider.isLocalSocketReady())
        return loginSend(info);
    if (current) {
        // Read the current login only once connected: updateLoginToken() may
        // replace its token meanwhile, and writing a stale copy would also
        // make that copy the current login again.
        provider.connectObserver = []() {
            if (const auto login = ClientCoreSDK::instance().currentLogin)
                LocalDataSender::instance().loginSend(*login);
        };
    } else {
        // Captured by value, as the observer runs after this call's reference may be gone.
        provider.connectObserver = [info]() { LocalDataSender::instance().loginSend(info); };
    }
    // The observer is set first, so that even a connect finishing at once finds it. Accepted here
    // means only that the attempt was started; the result of the later write is not returned.
    return provider.resetLocalSocket() ? ImCode::Accepted : ImCode::ConnectFailed;
}

// The login becomes current only after a successful write, so a failed one leaves the previous
// login in place.
int LocalDataSender::loginSend(const PLoginInfo &info)
{
    const int code = send(ProtocolFactory::createPLoginInfo(info));
    if (code == ImCode::Accepted)
        ClientCoreSDK::instance().currentLogin = info;
    return code;
}

int LocalDataSender::sendKeepAlive()
{
    const auto &login = ClientCoreSDK::instance().currentLogin;
    if (!login)
        return ImCode::SendException;
    return send(ProtocolFactory::createPKeepAlive(login->loginUserId));
}

int LocalDataSender::sendCommonData(const QString &dataContent, const QString &to,
                                    const std::optional<QString> &fingerPrint, int typeu)
{
    const auto &login = ClientCoreSDK::instance().currentLogin;
    if (!login)
        return ImCode::SendException;
    return sendCommonDataObj(ProtocolFactory::createCommonData(dataContent, login->loginUserId, to, fingerPrint, typeu));
}

int LocalDataSender::sendCommonDataObj(const Protocol &packet)
{
    const int code = send(packet);
    // Only a written packet that asks for QoS and has a fingerprint is queued for resending. The
    // exist() test keeps a packet that is sent again from being queued twice.
    if (code == ImCode::Accepted && packet.QoS && packet.fp && !QoS4SendDaemon::instance().exist(*packet.fp))
        QoS4SendDaemon::instance().put(packet);
    return code;
}

int LocalDataSender::sendLogout()
{
    ClientCoreSDK &sdk = ClientCoreSDK::instance();
    int code = ImCode::Accepted;
    // Without a running login nothing is sent and the code stays Accepted, so the state below is
    // still cleared. A failed write keeps the login as it was.
    if (sdk.loggedIn && sdk.currentLogin)
        code = send(ProtocolFactory::createPLogoutInfo(*sdk.currentLogin));
    if (code == ImCode::Accepted) {
        sdk.loggedIn = false;
        sdk.currentLogin.reset();
        sdk.connectedToServer = false;
    }
    return code;
}
