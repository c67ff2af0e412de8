/*
 * Holds one window's signed-in user, its sign-in progress and its current error, and keeps the
 * REST client's token in step with that user. Start-up goes through restoreSavedUser(), a login
 * through adoptSignedInUser(), and renewals through adoptImToken() or reloadTokenFromMainWindow().
 * Setters change state silently; signInChanged() follows from the shared ServiceCommons
 * notification, so a caller changes the state first and notifies afterwards. Memory and saved
 * record are separate: persistLocalUser() and forgetSavedUser() have to be called for the saved
 * one.
 */
#include "app/im/session/sign_in_state.h"

#include "app/core/db/chat_database.h"
#include "app/core/db/chat_favorites_store.h"
#include "app/core/db/chat_mute_store.h"
#include "app/im/account/auth_provider_gate.h"
#include "app/im/im_client.h"
#include "app/im/session/service_commons.h"
#include "app/im/session/session_environment.h"

#include <QPointer>

namespace {

// The address is both written and read under this key, so changing it would lose the e-mail saved
// by earlier runs.
const QString kSavedLoginEmail = QStringLiteral("saved_login_email");

} // namespace

SignInState::SignInState(ServiceCommons &commons, QObject *parent)
    : QObject(parent),
      m_commons(commons),
      m_savedUser(commons.environment().prefs, commons.environment().secrets)
{
    // `what` is a set of bits, so one notification may cover several areas; those without the
    // SignIn bit are not passed on.
    connect(&commons, &ServiceCommons::changing, this, [this](unsigned what) {
        if (what & ServiceCommons::SignIn)
            Q_EMIT signInChanged();
    });
}

const SessionEnvironment &SignInState::env() const
{
    return m_commons.environment();
}

std::optional<QString> SignInState::displayMail() const
{
    // No user and a user without an address both give an empty string, leaving the choice of the
    // saved address to the gate.
    const QString primary = m_user ? m_user->userMail.value_or(QString()) : QString();
    return AuthProviderGate::displayableMail(primary, m_savedLoginEmail.value_or(QString()));
}

std::optional<QString> SignInState::quorvexJwt() const
{
    return env().gate->quorvexJwtOrNil();
}

bool SignInState::isQvVizoSession() const
{
    return env().gate->isHalventoSession();
}

std::optional<QString> SignInState::lastError() const
{
    // An error with a key is built again on each call, so it follows a language change. Free text
    // has no key and is returned as it was set.
    if (m_lastError && !m_errorKey.isEmpty())
        return ErrorText{m_errorKey, m_errorValues}.text();
    return m_lastError;
}

void SignInState::setLastError(std::optional<QString> error)
{
    m_lastError = std::move(error);
    // The key, values and conversation of an earlier error are dropped too; otherwise lastError()
    // would go on showing that older text.
    m_errorKey.clear();
    m_errorValues.clear();
    m_errorConversation.reset();
}

void SignInState::setLastError(const ErrorText &error, std::optional<QString> conversationKey)
{
    m_lastError = error.text();
    m_errorKey = error.key;
    m_errorValues = error.values;
    m_errorConversation = std::move(conversationKey);
}

void SignInState::beginSignIn()
{
    m_signingIn = true;
    setLastError(std::nullopt);
    m_commons.notify(ServiceCommons::SignIn | ServiceCommons::Link);
}

void SignInState::endSignIn(std::optional<QString> error)
{
    // Without an error argument, one set during the sign-in stays. The state is complete before
    // notify(), so listeners read the final values.
    if (error)
        setLastError(std::move(error));
    m_signingIn = false;
    m_commons.notify();
}

void SignInState::rememberLoginEmail(const QString &email)
{
    m_savedLoginEmail = email;
    // env() gives const access only, so the write goes through a copy of the store.
    PreferenceStore prefs = env().prefs;
    prefs.setString(kSavedLoginEmail, email);
}

// The saved e-mail is read before the first wait, so it is available even when no saved user is
// found. The gate is hydrated before the user is loaded and applied.
QCoro::Task<bool> SignInState::restoreSavedUser()
{
    QPointer<SignInState> guard(this);
    const PreferenceStore &prefs = env().prefs;
    m_savedLoginEmail = prefs.contains(kSavedLoginEmail) ? std::optional<QString>(prefs.getString(kSavedLoginEmail))
                                                         : std::nullopt;
    co_await env().gate->hydrate();
    if (!guard)
        co_return false;
    std::optional<UserEntity> saved = co_await m_savedUser.load();
    if (!guard || !saved)
        co_return false;
    m_user = saved;
    m_commons.restClient().token = saved->token;
    co_return true;
}

void SignInState::adoptSignedInUser(UserEntity user)
{
    // The token is copied before the move; in the other order it would be read from a moved-from
    // user.
    m_commons.restClient().token = user.token;
    m_user = std::move(user);
}

void SignInState::replaceUser(UserEntity user)
{
    m_user = std::move(user);
}

void SignInState::clearUser()
{
    m_user.reset();
    m_commons.restClient().token.reset();
}

QCoro::Task<void> SignInState::forgetSavedUser()
{
    co_await m_savedUser.remove();
}

QCoro::Task<void> SignInState::persistLocalUser()
{
    if (!m_user)
        co_return;
    co_await m_savedUser.save(*m_user);
}

QCoro::Task<bool> SignInState::reloadTokenFromMainWindow(std::optional<QString> rejectedToken)
{
    if (!m_user)
        co_return false;
    QPointer<SignInState> guard(this);
    const std::optional<UserEntity> saved = co_await m_savedUser.load(true);
    if (!guard || !m_user || !saved)
        co_return false;
    // Only a different token for the same user helps. If "A" was refused and "A" is still saved,
    // the main window has not renewed it yet and the result is false.
    if (saved->userUid != m_user->userUid || saved->token.isEmpty() || saved->token == rejectedToken)
        co_return false;
    m_user = m_user->copyWith(std::nullopt, std::nullopt, saved->token);
    m_commons.restClient().token = saved->token;
    co_return true;
}

// Does nothing after a sign-out, so a renewal that arrives late cannot put a token back on the
// REST client.
void SignInState::adoptImToken(std::optional<QString> loginId, const QString &token)
{
    if (!m_user)
        return;
    m_user = m_user->copyWith(std::move(loginId), std::nullopt, token);
    m_commons.restClient().token = token;
    if (env().im)
        env().im->updateLoginToken(m_user->userUid, token);
}

void SignInState::switchUserStores(const QString &uid)
{
    // The environment of a secondary window has neither store, hence the separate tests.
    if (env().favorites)
        env().favorites->switchUser(uid);
    if (env().mutes)
        env().mutes->switchUser(uid);
}
