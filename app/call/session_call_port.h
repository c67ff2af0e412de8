/*
 * Declares two adapters that let call code reach the session, IM client and windows through the
 * abstract CallPort and CallWindowHost, without including their headers here. Neither adapter owns
 * what it forwards to.
 */
#pragma once

// The call controller's ports in the main window: the window's SessionServices
// with the process's IM client, and the window manager.

#include "app/call/call_ports.h"

#include <QPointer>

class ImClient;
class SessionServices;
class WindowManager;

class SessionCallPort : public CallPort
{
public:
    SessionCallPort(SessionServices &session, ImClient &im);

    QString ownUid() const override;
    bool imOnline() const override;
    bool pcMode() const override;
    int sendRaw(const QString &content, const QString &toUid, int typeu) override;
    std::optional<QString> friendName(const QString &uid) const override;
    QCoro::Task<void> sendVoipRecordMessage(QString peerUid, VoipRecordMeta meta) override;
    QCoro::Task<void> recordVoipLocally(VoipRecordMeta meta, QString peerUid) override;
    QCoro::Task<void> recordOwnVoipLocally(VoipRecordMeta meta, QString peerUid) override;

private:
    // Becomes null when the session is destroyed, so each use tests it first.
    QPointer<SessionServices> m_session;
    // A plain reference with no such test: the client has to live longer than this port.
    ImClient &m_im;
};

class WindowManagerCallHost : public CallWindowHost
{
    Q_OBJECT
public:
    explicit WindowManagerCallHost(WindowManager &manager, QObject *parent = nullptr);
    QString createWindow(const QString &argumentsJson) override;
    QStringList windowIds() const override;

private:
    // Null once the manager is destroyed; window creation then returns an empty id.
    QPointer<WindowManager> m_manager;
};
