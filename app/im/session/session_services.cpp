#include "app/im/session/session_services.h"

#include "app/core/models/epoch_clamp.h"
#include "app/im/session/call_record_service.h"
#include "app/im/session/companion_device_service.h"
#include "app/im/session/conversation_service.h"
#include "app/im/session/email_sign_in_service.h"
#include "app/im/session/im_link_service.h"
#include "app/im/session/im_token_service.h"
#include "app/im/session/message_service.h"
#include "app/im/session/receive_service.h"
#include "app/im/session/revoke_service.h"
#include "app/im/session/roster_service.h"
#include "app/im/session/session_lifecycle.h"
#include "app/im/session/sign_in_state.h"

SessionServices::SessionServices(SessionEnvironment env, QObject *parent)
    : QObject(parent),
      m_env(std::move(env)),
      m_rest(std::make_unique<RestClient>())
{
    Q_ASSERT(m_env.gate);
    m_signIn = std::make_unique<SignInState>(*this);
    m_emailSignIn = std::make_unique<EmailSignInService>(*this);
    m_tokens = std::make_unique<ImTokenService>(*this);
    m_link = std::make_unique<ImLinkService>(*this);
    m_roster = std::make_unique<RosterService>(*this);
    m_conversations = std::make_unique<ConversationService>(*this);
    m_receive = std::make_unique<ReceiveService>(*this);
    m_messages = std::make_unique<MessageService>(*this);
    m_revokes = std::make_unique<RevokeService>(*this);
    m_companion = std::make_unique<CompanionDeviceService>(*this);
    m_callRecords = std::make_unique<CallRecordService>(*this);
    m_lifecycle = std::make_unique<SessionLifecycle>(*this);
}

SessionServices::~SessionServices() = default;

const std::optional<UserEntity> &SessionServices::user() const
{
    return m_signIn->user();
}

bool SessionServices::imOnline() const
{
    return m_link->online();
}

qint64 SessionServices::nowMs() const
{
    return m_env.nowMs ? m_env.nowMs() : QDateTime::currentMSecsSinceEpoch();
}

QDateTime SessionServices::localTimeAt(qint64 stamp)
{
    const qint64 ms = clampEpochMs(stamp);
    const int offset = QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offset);
}

void SessionServices::noteMessagesChanged(unsigned also)
{
    m_conversations->bumpRevision();
    notifyListeners(Messages | Conversations | also);
}

void SessionServices::notifyListeners(unsigned what)
{
    if (what & SignIn)
        Q_EMIT m_signIn->signInChanged();
    if (what & Link)
        Q_EMIT m_link->linkChanged();
    if (what & Conversations)
        Q_EMIT m_conversations->conversationsChanged();
    if (what & Roster)
        Q_EMIT m_roster->changed();
    if (what & Messages)
        Q_EMIT m_conversations->messagesChanged();
    if (what & Uploads)
        Q_EMIT m_messages->uploadsChanged();
    Q_EMIT partsChanged(what);
    if (m_env.setBadge)
        m_env.setBadge(m_conversations->unreadTotal());
}
