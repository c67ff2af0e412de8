/*
 * Serves the chats UI by passing its queries and operations on to the services of one session. The
 * session is held through a QPointer, which becomes null when that object is destroyed, so a call
 * made later gets an empty, false or failed answer instead of reaching freed memory. News from the
 * services leaves through just two signals, changed() for the list and linkChanged() for the
 * banner. Message search and index progress skip the services and use the chat database from the
 * session's environment, which may itself be null.
 */
#include "app/chat/conversations/session_chats_port.h"

#include "app/core/db/chat_database.h"
#include "app/im/session/conversation_service.h"
#include "app/im/session/im_link_service.h"
#include "app/im/session/session_services.h"
#include "app/im/session/session_lifecycle.h"
#include "app/im/session/roster_service.h"
#include "app/im/session/sign_in_state.h"

SessionChatsPort::SessionChatsPort(SessionServices &session)
    : m_session(&session)
{
    // The list follows its conversations (drafts, mutes and mention marks
    // come with them) and the roster's names; the banner follows the link
    // and the sign-in's error. Stored messages and upload ticks touch neither.
    connect(&session.conversations(), &ConversationService::conversationsChanged, this, &ChatsPort::changed);
    connect(&session.roster(), &RosterService::changed, this, &ChatsPort::changed);
    connect(&session.link(), &ImLinkService::linkChanged, this, &ChatsPort::linkChanged);
    connect(&session.signIn(), &SignInState::signInChanged, this, &ChatsPort::linkChanged);
}

QList<Conversation> SessionChatsPort::conversations() const
{
    return m_session ? m_session->conversations().list() : QList<Conversation>();
}

// Without a session the title stored in the conversation is used, so a row still has its text.
QString SessionChatsPort::displayTitleOf(const Conversation &conversation) const
{
    return m_session ? m_session->conversations().displayTitleOf(conversation) : conversation.title;
}

std::optional<QString> SessionChatsPort::draftFor(int alarmType, const QString &dataId) const
{
    return m_session ? m_session->conversations().draftFor(alarmType, dataId) : std::nullopt;
}

bool SessionChatsPort::isAtMe(int alarmType, const QString &dataId) const
{
    return m_session && m_session->conversations().isAtMe(alarmType, dataId);
}

bool SessionChatsPort::isConversationMuted(int alarmType, const QString &dataId) const
{
    return m_session && m_session->conversations().isConversationMuted(alarmType, dataId);
}

// Comes from the session itself, while connecting() asks the link service; both are false once the
// session is gone.
bool SessionChatsPort::imOnline() const
{
    return m_session && m_session->imOnline();
}

bool SessionChatsPort::connecting() const
{
    return m_session && m_session->link().reconnecting();
}

// No value means either that sign-in holds no error or that there is no session.
std::optional<QString> SessionChatsPort::lastError() const
{
    return m_session ? m_session->signIn().lastError() : std::nullopt;
}

QList<FriendEntity> SessionChatsPort::friends() const
{
    return m_session ? m_session->roster().friends() : QList<FriendEntity>();
}

// The user can be null while the session exists, so both are tested; an empty string means nobody
// is known to be signed in.
QString SessionChatsPort::myUid() const
{
    return m_session && m_session->user() ? m_session->user()->userUid : QString();
}

QString SessionChatsPort::imToken() const
{
    return m_session && m_session->user() ? m_session->user()->token : QString();
}

// The conversation is taken by value because the coroutine can outlive the caller's variable: the
// copy lives in the coroutine frame until the awaited call ends. The session pointer is copied
// there too, and nothing after the co_await reads the port's members.
QCoro::Task<void> SessionChatsPort::togglePinConversation(Conversation conversation)
{
    QPointer<SessionServices> session = m_session;
    if (session)
        co_await session->conversations().togglePinConversation(conversation);
}

QCoro::Task<void> SessionChatsPort::deleteConversation(Conversation conversation)
{
    QPointer<SessionServices> session = m_session;
    if (session)
        co_await session->conversations().deleteConversation(conversation);
}

QCoro::Task<void> SessionChatsPort::refreshRosterAndOffline()
{
    QPointer<SessionServices> session = m_session;
    if (session)
        co_await session->lifecycle().refreshRosterAndOffline();
}

// False covers both a missing session and a reconnect that did not succeed.
QCoro::Task<bool> SessionChatsPort::reconnect()
{
    QPointer<SessionServices> session = m_session;
    if (!session)
        co_return false;
    const bool ok = co_await session->lifecycle().reconnect();
    co_return ok;
}

QCoro::Task<std::optional<Conversation>> SessionChatsPort::createGroup(QList<FriendEntity> members)
{
    QPointer<SessionServices> session = m_session;
    if (!session)
        co_return std::nullopt;
    std::optional<Conversation> group = co_await session->conversations().createGroup(members);
    co_return group;
}

// A missing database is reported as a failure, which keeps it apart from a search with no hits.
// The database takes the chat type before the peer, the reverse of this method's order.
QCoro::Task<DbResult<QList<ChatSearchHit>>> SessionChatsPort::searchMessages(QString query,
                                                                            std::optional<QString> peerId,
                                                                            std::optional<int> chatType)
{
    using Result = DbResult<QList<ChatSearchHit>>;
    ChatDatabase *database = m_session ? m_session->environment().database : nullptr;
    if (!database)
        co_return Result::failure(QStringLiteral("no chat database in this window"));
    Result hits = co_await database->searchMessages(query, chatType, peerId);
    co_return hits;
}

// No value means there is no progress to report, while 0 also covers a total of zero, which must
// not be divided by. Multiplying comes first to keep the fraction: for whole-number counts, 50 of
// 200 gives 5000 / 200 = 25, where 50 / 200 would already be 0.
std::optional<int> SessionChatsPort::searchIndexPercent() const
{
    ChatDatabase *database = m_session ? m_session->environment().database : nullptr;
    const auto progress = database ? database->searchIndex().progress() : std::nullopt;
    if (!progress)
        return std::nullopt;
    return progress->total > 0 ? int(progress->done * 100 / progress->total) : 0;
}

PreferenceStore SessionChatsPort::preferences() const
{
    return m_session ? m_session->environment().prefs : PreferenceStore();
}
