/*
 * Connects the socket manager to the rest of the client: received text goes to LocalDataReceiver,
 * and a closed link goes to the keep-alive logic. Each connect attempt reads the address from
 * ConfigEntity, and a successful one runs the waiting connectObserver, which is how a postponed
 * login gets written.
 */
#include "app/im/local_socket_provider.h"

#include "app/im/client_core_sdk.h"
#include "app/im/config_entity.h"
#include "app/im/keep_alive_daemon.h"
#include "app/im/local_data_receiver.h"
#include "app/im/tcp_socket_manager.h"
#include "platform/log.h"

namespace {
const QString kLocalSocketProviderTag = QStringLiteral("【IMCORE-TCP】");
}

LocalSocketProvider &LocalSocketProvider::instance()
{
    static auto *provider = new LocalSocketProvider;
    return *provider;
}

LocalSocketProvider::LocalSocketProvider()
    : m_manager(new TcpSocketManager)
{
    const ConfigEntity &config = ConfigEntity::instance();
    m_manager->init(
        config.serverHost, config.serverPort,
        [](const QString &text) { LocalDataReceiver::instance().handleProtocolImpl(text); },
        []() {
            // The receiver sets this flag on a successful login and clears it before closing a
            // lost link, so that close does not report a second loss.
            if (ClientCoreSDK::instance().connectedToServer)
                KeepAliveDaemon::instance().notifyConnectionLost();
        });
    // Brackets each read, so the receiver can commit and acknowledge its data packets together.
    m_manager->onReadBegin = []() { LocalDataReceiver::instance().beginBurst(); };
    m_manager->onReadEnd = []() { LocalDataReceiver::instance().endBurst(); };
}

bool LocalSocketProvider::isLocalSocketReady() const
{
    return m_manager->isConnected() && m_manager->hasSocket();
}

TcpSocketManager *LocalSocketProvider::getLocalSocket()
{
    if (isLocalSocketReady())
        return m_manager;
    return resetLocalSocket();
}

TcpSocketManager *LocalSocketProvider::resetLocalSocket()
{
    closeLocalSocket();
    tryConnectToHost();
    return m_manager;
}

void LocalSocketProvider::tryConnectToHost()
{
    const ConfigEntity &config = ConfigEntity::instance();
    m_manager->connectTimeoutMs = KeepAliveDaemon::instance().networkConnectionTimeout;
    m_manager->connectSocket(
        config.serverHost, config.serverPort,
        [this]() {
            // Taken out and cleared before the call, so the observer runs once and may itself set
            // a new one. The explicit null is needed because a moved-from std::function has no
            // specified content.
            if (auto observer = std::move(connectObserver)) {
                connectObserver = nullptr;
                observer();
            }
        },
        [](const QString &error) {
            // The observer is left in place, so a later successful connect still runs it.
            qv::log::debugLine(qv::log::im(), kLocalSocketProviderTag, QStringLiteral("LocalSocketProvider: connect failed: ") + error);
        });
}

void LocalSocketProvider::closeLocalSocket()
{
    m_manager->doneHandler();
}
