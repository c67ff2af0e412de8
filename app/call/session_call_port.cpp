/*
 * Forwards the call controller's questions and orders to the session, the IM client and the window
 * manager. The session and the window manager are held weakly: once one is gone, queries give
 * empty or false values and the record calls finish without doing anything. The IM client is used
 * unchecked and must outlive the port.
 */
#include "app/call/session_call_port.h"

#include "app/im/im_client.h"
#include "app/im/session/call_record_service.h"
#include "app/im/session/session_services.h"
#include "platform/window_manager.h"
#include "app/im/session/roster_service.h"

SessionCallPort::SessionCallPort(SessionServices &session, ImClient &im) : m_session(&session), m_im(im) {}

QString SessionCallPort::ownUid() const
{
    return m_session && m_session->user() ? m_session->user()->userUid : QString();
}

bool SessionCallPort::imOnline() const
{
    return m_session && m_session->imOnline();
}

bool SessionCallPort::pcMode() const
{
    return m_im.pcMode();
}

int SessionCallPort::sendRaw(const QString &content, const QString &toUid, int typeu)
{
    return m_im.sendRawMessage(content, toUid, typeu);
}

// Scans the roster and takes the first match. No value means an unknown uid or a lost session,
// which differs from a friend whose display name is empty.
std::optional<QString> SessionCallPort::friendName(const QString &uid) const
{
    if (!m_session)
        return std::nullopt;
    for (const FriendEntity &f : m_session->roster().friends())
        if (f.userUid == uid)
            return f.displayName();
    return std::nullopt;
}

// The arguments are taken by value so that they live in the coroutine frame while the session's
// work is awaited.
QCoro::Task<void> SessionCallPort::sendVoipRecordMessage(QString peerUid, VoipRecordMeta meta)
{
    if (QPointer<SessionServices> session = m_session)
        co_await session->callRecords().sendVoipRecordMessage(peerUid, meta);
}

// The argument order is the reverse of sendVoipRecordMessage(): meta first, then the peer.
QCoro::Task<void> SessionCallPort::recordVoipLocally(VoipRecordMeta meta, QString peerUid)
{
    if (QPointer<SessionServices> session = m_session)
        co_await session->callRecords().recordVoipLocally(meta, peerUid);
}

QCoro::Task<void> SessionCallPort::recordOwnVoipLocally(VoipRecordMeta meta, QString peerUid)
{
    if (QPointer<SessionServices> session = m_session)
        co_await session->callRecords().recordOwnVoipLocally(meta, peerUid);
}

WindowManagerCallHost::WindowManagerCallHost(WindowManager &manager, QObject *parent)
    : CallWindowHost(parent), m_manager(&manager)
{
    // Signal to signal: a change in the manager is passed on as this host's own windowsChanged.
    connect(&manager, &WindowManager::windowsChanged, this, &CallWindowHost::windowsChanged);
}

QString WindowManagerCallHost::createWindow(const QString &argumentsJson)
{
    return m_manager ? m_manager->createWindow(argumentsJson) : QString();
}

QStringList WindowManagerCallHost::windowIds() const
{
    return m_manager ? m_manager->windowIds() : QStringList();
}
