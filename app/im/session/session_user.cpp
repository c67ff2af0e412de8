// The signed-in user of the session: taken in from an IM login, kept as the
// saved user, and its IM token renewed (here or by the main window).
#include "app/im/session/session_controller.h"

#include "app/core/db/chat_database.h"
#include "app/im/im_client.h"
#include "app/im/session/conversation_service.h"
#include "app/im/session/im_token_service.h"
#include "app/im/session/message_service.h"

#include <QPointer>

// False means the controller went away during one of the waits; the steps after that point were
// not run.
QCoro::Task<bool> SessionController::adoptSignedInUser(UserEntity user, Json authed)
{
    QPointer<SessionController> guard(this);
    // User and REST token are set before the first wait, so code that runs during the saves
    // already sees the new sign-in.
    m_user = user;
    m_rest->token = user.token;
    co_await m_tokens->saveFromAuthed(std::move(authed));
    if (!guard)
        co_return false;
    co_await m_savedUser.save(user);
    if (!guard)
        co_return false;
    if (ChatDatabase *db = m_env.database) {
        // The database moves to the new user before failed sends, drafts and the other stores are
        // reloaded. None of them is then read while it is still on the previous user.
        co_await db->switchUser(user.userUid);
        if (!guard)
            co_return false;
        co_await m_messages->reloadFailedSends();
        if (!guard)
            co_return false;
    }
    m_conversations->reloadDrafts();
    switchUserStores(user.userUid);
    co_return true;
}

// Changes the record in memory only. The REST client keeps its token, so a renewed token has to go
// through adoptImToken().
void SessionController::replaceUser(UserEntity user)
{
    m_user = std::move(user);
}

QCoro::Task<void> SessionController::persistLocalUser()
{
    if (!m_user)
        co_return;
    co_await m_savedUser.save(*m_user);
}

QCoro::Task<bool> SessionController::reloadTokenFromMainWindow(std::optional<QString> rejectedToken)
{
    if (!m_user)
        co_return false;
    QPointer<SessionController> guard(this);
    const std::optional<UserEntity> saved = co_await m_savedUser.load(true);
    // The user may have signed out during the load, so m_user is tested again before it is read.
    if (!guard || !m_user || !saved)
        co_return false;
    // With A rejected, a saved A gives false and a saved B is taken. Without a rejected token, any
    // non-empty token saved for this user is accepted.
    if (saved->userUid != m_user->userUid || saved->token.isEmpty() || saved->token == rejectedToken)
        co_return false;
    m_user = m_user->copyWith(std::nullopt, std::nullopt, saved->token);
    m_rest->token = saved->token;
    co_return true;
}

// Updates the three holders of the token but does not save it; persistLocalUser() does that.
void SessionController::adoptImToken(std::optional<QString> loginId, const QString &token)
{
    if (!m_user)
        return;
    m_user = m_user->copyWith(std::move(loginId), std::nullopt, token);
    m_rest->token = token;
    if (m_env.im)
        m_env.im->updateLoginToken(m_user->userUid, token);
}
