/*
 * Builds one window's session services and ties them together: each is constructed with references
 * to those made before it, and the set owns them all. Questions and change reports made to the set
 * are passed on to the service that holds the state. Change notifications come back through
 * ServiceCommons, whose signal the set re-emits before it updates the badge.
 */
#include "app/im/session/session_services.h"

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
      m_commons(std::make_unique<ServiceCommons>(std::move(env)))
{
    // Read through m_commons because `env` has already been moved from. Q_ASSERT is compiled out
    // of release builds, so there a missing gate is not reported here.
    Q_ASSERT(m_commons->environment().gate);
    ServiceCommons &c = *m_commons;
    // Each line dereferences pointers set above it; moving a service ahead of one it takes would
    // dereference a null pointer.
    m_signIn = std::make_unique<SignInState>(c);
    m_tokens = std::make_unique<ImTokenService>(c, *m_signIn);
    m_emailSignIn = std::make_unique<EmailSignInService>(c, *m_signIn);
    m_link = std::make_unique<ImLinkService>(c, *m_signIn);
    m_roster = std::make_unique<RosterService>(c, *m_signIn);
    m_conversations = std::make_unique<ConversationService>(c, *m_signIn, *m_roster);
    m_messages = std::make_unique<MessageService>(c, *m_signIn, *m_roster, *m_conversations);
    m_revokes = std::make_unique<RevokeService>(c, *m_signIn, *m_roster, *m_conversations, *m_messages);
    m_companion = std::make_unique<CompanionDeviceService>(c, *m_signIn, *m_link, *m_conversations, *m_revokes);
    m_receive = std::make_unique<ReceiveService>(c, *m_signIn, *m_roster, *m_conversations, *m_revokes,
                                                 *m_companion);
    m_callRecords = std::make_unique<CallRecordService>(c, *m_signIn, *m_roster, *m_conversations, *m_messages);
    m_lifecycle = std::make_unique<SessionLifecycle>(c, *m_signIn, *m_tokens, *m_emailSignIn, *m_link, *m_roster,
                                                     *m_conversations, *m_messages, *m_companion, *m_receive);
    // After every service's own signal: the set's, then the badge.
    connect(m_commons.get(), &ServiceCommons::partsChanged, this, [this](unsigned what) {
        // The unread total is read after the signal, so changes made by directly connected
        // listeners are counted. setBadge may be empty, and then no badge is set.
        Q_EMIT partsChanged(what);
        if (const auto &setBadge = m_commons->environment().setBadge)
            setBadge(m_conversations->unreadTotal());
    });
}

// Defined here because the header only forward-declares most services, and unique_ptr needs the
// complete types to delete them.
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
    return m_commons->nowMs();
}

void SessionServices::noteMessagesChanged(unsigned also)
{
    m_conversations->noteMessagesChanged(also);
}

// Goes through ServiceCommons instead of emitting partsChanged() directly, so the badge is updated
// too.
void SessionServices::notifyListeners(unsigned what)
{
    m_commons->notify(what);
}
