#include "app/shell/session/session_port.h"

#include "platform/window_context.h"

namespace {
SessionPort::Factory &factory()
{
    static SessionPort::Factory f;
    return f;
}
} // namespace

void SessionPort::setFactory(Factory f)
{
    factory() = std::move(f);
}

bool SessionPort::hasFactory()
{
    return bool(factory());
}

SessionPort *SessionPort::of(WindowContext &window)
{
    if (SessionPort *existing = window.find<SessionPort>())
        return existing;
    if (!factory())
        return nullptr;
    std::unique_ptr<SessionPort> made = factory()(window);
    if (!made)
        return nullptr;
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
