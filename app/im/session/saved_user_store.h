#pragma once

// The signed-in user kept for the next start and for the other windows:
// the preference "saved_user" holds the user's JSON without its IM token, and
// the token lives in secure storage ("saved_user_token", a JSON object of
// "uid" and "token", so a token is never taken for another user).

#include "app/core/models/user_entity.h"
#include "platform/preference_store.h"

#include <QCoroTask>
#include <QPointer>

#include <optional>

class SecureStorage;

class SavedUserStore
{
public:
    static inline const QString kPreferenceKey = QStringLiteral("saved_user");
    static inline const QString kSecretKey = QStringLiteral("saved_user_token");

    SavedUserStore(PreferenceStore prefs, SecureStorage *secrets);

    // The saved user with its token; none when nothing is saved or the saved
    // text is not a JSON object. A token an older version left in the
    // preference is moved into secure storage. The token is "" when secure
    // storage holds none for this uid. `reloadFromDisk` first re-reads the
    // preference file (what the main window wrote since).
    QCoro::Task<std::optional<UserEntity>> load(bool reloadFromDisk = false);
    // Token first, then the preference, so a reader of the new preference
    // finds the new token.
    QCoro::Task<void> save(UserEntity user);
    QCoro::Task<void> remove();

    // The preference's text for `user` (token left empty).
    static QString preferenceText(const UserEntity &user);

private:
    PreferenceStore m_prefs;
    QPointer<SecureStorage> m_secrets;
};
