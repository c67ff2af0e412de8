/*
 * Brings the transport's daemons up and takes them down around one process-wide state object,
 * whose flags and saved login other parts read directly; after release() a new init() is possible.
 */
#include "app/im/client_core_sdk.h"

#include "app/im/auto_relogin_daemon.h"
#include "app/im/keep_alive_daemon.h"
#include "app/im/local_data_receiver.h"
#include "app/im/local_socket_provider.h"
#include "app/im/qos4_receive_daemon.h"
#include "app/im/qos4_send_daemon.h"

#include <QDateTime>

ClientCoreSDK &ClientCoreSDK::instance()
{
    // Allocated once and never deleted, so its destructor does not run at process exit.
    static auto *sdk = new ClientCoreSDK;
    return *sdk;
}

void ClientCoreSDK::init()
{
    if (initialised)
        return;
    AutoReLoginDaemon::instance();
    KeepAliveDaemon::instance();
    LocalDataReceiver::instance();
    QoS4SendDaemon::instance();
    QoS4ReceiveDaemon::instance();
    initialised = true;
}

void ClientCoreSDK::release(bool keepUnacknowledged)
{
    // The flag drops first, so code that runs while the socket closes already sees the link as
    // down.
    connectedToServer = false;
    LocalSocketProvider::instance().closeLocalSocket();
    AutoReLoginDaemon::instance().stop();
    KeepAliveDaemon::instance().stop();
    QoS4SendDaemon::instance().stop();
    QoS4ReceiveDaemon::instance().stop();
    if (!keepUnacknowledged)
        QoS4SendDaemon::instance().clear();
    QoS4ReceiveDaemon::instance().clear();
    initialised = false;
    loggedIn = false;
    currentLogin.reset();
}

void ClientCoreSDK::saveFirstLoginTime(qint64 time)
{
    if (currentLogin)
        currentLogin->firstLoginTime = time;
}

qint64 ClientCoreSDK::getCurrentTimeStamp()
{
    return QDateTime::currentMSecsSinceEpoch();
}
