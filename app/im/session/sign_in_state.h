#pragma once

// The signed-in user of one window's session and the state of signing in:
// start-up (booting), a sign-in under way, the error shown next, the saved
// login e-mail, and the saved user with its token (kept in secure storage,
// read again by secondary windows). The first service of the window's
// SessionServices; main thread only. Every asynchronous step re-checks that the
// state still exists after each wait.

#include "app/core/json/json.h"
#include "app/core/l10n/app_strings.h"
#include "app/core/models/user_entity.h"
#include "app/im/session/saved_user_store.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class ServiceCommons;
struct SessionEnvironment;

// A user-facing error in the words of the string table: its key and the values
// to fill in, read in the language of the moment.
struct ErrorText
{
    QString key;
    AppStrings::Values values = {};

    QString text() const { return values.empty() ? AppStrings::s(key) : AppStrings::f(key, values); }
};

class SignInState : public QObject
{
    Q_OBJECT
public:
    explicit SignInState(ServiceCommons &commons, QObject *parent = nullptr);
    Q_DISABLE_COPY(SignInState)

    const std::optional<UserEntity> &user() const { return m_user; }
    bool booting() const { return m_booting; }
    bool signingIn() const { return m_signingIn; }
    // The error shown next, in the language of the moment when it is one of
    // the string table's.
    std::optional<QString> lastError() const;
    // The conversation (its key, "9:<group id>") the error is about, when it
    // is about one: a chat shows it only there.
    const std::optional<QString> &lastErrorConversation() const { return m_errorConversation; }
    // The error is the string table's `key`.
    bool lastErrorIs(const QString &key) const { return m_lastError && m_errorKey == key; }
    const std::optional<QString> &savedLoginEmail() const { return m_savedLoginEmail; }
    // The user's e-mail, else the saved login e-mail, when one may be shown.
    std::optional<QString> displayMail() const;
    std::optional<QString> quorvexJwt() const;
    bool isQvVizoSession() const;
    bool walletFeaturesEnabled() const { return !isQvVizoSession(); }

    // Start-up runs from setBooting(true) to setBooting(false) (listeners are
    // told by the step's notification).
    void setBooting(bool booting) { m_booting = booting; }
    // A sign-in starts (signingIn(), no error) and ends (with `error` shown
    // when given; otherwise the error stays).
    void beginSignIn();
    void endSignIn(std::optional<QString> error = std::nullopt);
    // The error shown next (listeners are told by the step's notification).
    void setLastError(std::optional<QString> error);
    // An error of the string table, about one conversation when `conversationKey` is given.
    void setLastError(const ErrorText &error, std::optional<QString> conversationKey = std::nullopt);
    // The e-mail of a sign-in, offered again on the login page.
    void rememberLoginEmail(const QString &email);

    // Start-up of both windows: the saved login e-mail, the auth gate and the
    // saved user with its token; true when a saved user was applied.
    QCoro::Task<bool> restoreSavedUser();
    // The user of an IM login taken in: in memory, and its token on the REST
    // client (SessionLifecycle saves it and switches the user's stores).
    void adoptSignedInUser(UserEntity user);
    // The user in memory saved for the next start and the other windows.
    QCoro::Task<void> persistLocalUser();
    // A secondary window's token was refused: the main window's newer token
    // for the same user, when it saved one.
    QCoro::Task<bool> reloadTokenFromMainWindow(std::optional<QString> rejectedToken);
    // The user's IM token (and IM login id when given) renewed: the REST
    // client and the IM link take it.
    void adoptImToken(std::optional<QString> loginId, const QString &token);
    // The favorites and mute stores follow the user `uid`.
    void switchUserStores(const QString &uid);
    // The signed-in user's record changed (a profile edit); kept in memory
    // (persistLocalUser() saves it).
    void replaceUser(UserEntity user);
    // Sign-out: no user and no token in memory; forgetSavedUser() removes
    // the saved one.
    void clearUser();
    QCoro::Task<void> forgetSavedUser();

Q_SIGNALS:
    // Booting, signing in, code sending and cooldown, the user or the error changed.
    void signInChanged();

private:
    const SessionEnvironment &env() const;

    ServiceCommons &m_commons;
    SavedUserStore m_savedUser;
    std::optional<UserEntity> m_user;
    std::optional<QString> m_lastError;
    // For an error of the string table: its key and values (m_lastError holds
    // the text as it read when set).
    QString m_errorKey;
    AppStrings::Values m_errorValues;
    std::optional<QString> m_errorConversation;
    bool m_booting = true;
    bool m_signingIn = false;
    std::optional<QString> m_savedLoginEmail;
};
