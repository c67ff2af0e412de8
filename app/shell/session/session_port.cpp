/*
 * Finds or makes a window's session port, and gives the optional requests defaults that finish at
 * once with a refusal or no value, so that a port overrides just what it supports.
 */
#include "app/shell/session/session_port.h"

#include "app/core/window_hooks.h"

SessionPort *SessionPort::of(WindowContext &window)
{
    if (SessionPort *existing = window.find<SessionPort>())
        return existing;
    const auto make = hooksOf<SessionPortHooks>(window).make;
    // Nothing is stored on the null paths, so a later call tries again.
    if (!make)
        return nullptr;
    std::unique_ptr<SessionPort> made = make(window);
    if (!made)
        return nullptr;
    // The window takes ownership, and later calls find this port.
    return &window.set<SessionPort>(std::move(made));
}

QCoro::Task<bool> SessionPort::sendEmailCode(QString, QString)
{
    co_return false;
}

QCoro::Task<bool> SessionPort::loginWithEmailCode(QString, QString, std::optional<QString>, QString)
{
    co_return false;
}

QCoro::Task<LoginEntryConfig> SessionPort::fetchLoginEntry()
{
    co_return LoginEntryConfig::unknown();
}

QCoro::Task<std::optional<bool>> SessionPort::probeEmailLogin()
{
    co_return std::nullopt;
}

bool SessionPort::isConversationMuted(int, const QString &) const
{
    return false;
}

QCoro::Task<void> SessionPort::refreshRosterAndOffline()
{
    co_return;
}

QCoro::Task<bool> SessionPort::reconnect()
{
    co_return false;
}

QCoro::Task<void> SessionPort::logout()
{
    co_return;
}

QCoro::Task<std::optional<Conversation>> SessionPort::ensureFriendConversation(FriendEntity)
{
    co_return std::nullopt;
}
