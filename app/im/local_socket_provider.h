#pragma once

#include <functional>

class TcpSocketManager;

// Process-wide owner of the one TcpSocketManager: knows the server address
// from ConfigEntity, starts connect attempts and turns a closed socket into a
// lost-link notice for the keep-alive logic.
class LocalSocketProvider
{
public:
    static LocalSocketProvider &instance();

    bool isLocalSocketReady() const;
    // The manager when ready, else the result of resetLocalSocket().
    TcpSocketManager *getLocalSocket();
    // Closes, starts a connect attempt and returns the manager.
    TcpSocketManager *resetLocalSocket();
    void tryConnectToHost();
    void closeLocalSocket();

    TcpSocketManager &manager() { return *m_manager; }

    // Told once, and only by a successful connect; set by the data sender.
    std::function<void()> connectObserver;

private:
    LocalSocketProvider();
    TcpSocketManager *m_manager = nullptr;
};
