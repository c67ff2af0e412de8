/*
 * Splits the signed-in user over two stores and joins the parts again. save() writes uid and token
 * to secure storage and the rest of the user to the preference; load() reads the preference first
 * and takes the token from secure storage only when the uids agree. The coroutines work on local
 * copies of the members, so they can finish after the store itself is gone.
 */
#include "app/im/session/saved_user_store.h"

#include "platform/log.h"
#include "platform/secure_storage.h"

namespace {

QString secretText(const QString &uid, const QString &token)
{
    Json o = Json::object();
    o["uid"] = qv::json::utf8(uid);
    o["token"] = qv::json::utf8(token);
    return qv::json::dumpText(o);
}

} // namespace

SavedUserStore::SavedUserStore(PreferenceStore prefs, SecureStorage *secrets)
    : m_prefs(std::move(prefs)), m_secrets(secrets)
{
}

QString SavedUserStore::preferenceText(const UserEntity &user)
{
    // The token is cleared on a copy, so the caller's user keeps it.
    UserEntity withoutToken = user;
    withoutToken.token.clear();
    return qv::json::dumpText(withoutToken.toJson());
}

QCoro::Task<std::optional<UserEntity>> SavedUserStore::load(bool reloadFromDisk)
{
    // Members are copied before the first wait: the store may be gone after it.
    PreferenceStore prefs = m_prefs;
    QPointer<SecureStorage> secrets = m_secrets;
    if (reloadFromDisk)
        prefs.reload();
    const QString text = prefs.getString(kPreferenceKey);
    if (text.isEmpty())
        co_return std::nullopt;
    const std::optional<Json> object = qv::json::parseObject(text);
    if (!object)
        co_return std::nullopt;
    UserEntity user = UserEntity::fromJson(*object);
    if (!user.token.isEmpty()) {
        // An older version kept the token in the preference file.
        if (secrets) {
            const QString secret = secretText(user.userUid, user.token);
            const SecureStorage::Result moved = co_await secrets->write(kSecretKey, secret);
            // The preference is rewritten without the token only once secure storage has it. After
            // a failed write the token stays where it was, and the next load tries again.
            if (moved.ok())
                prefs.setString(kPreferenceKey, preferenceText(user));
            else
                qv::log::line(qv::log::im(), u"", QStringLiteral("saved_user token not moved: %1").arg(moved.errorString));
        }
        co_return user;
    }
    if (!secrets)
        co_return user;
    const SecureStorage::Result stored = co_await secrets->read(kSecretKey);
    if (stored.ok()) {
        const std::optional<Json> secret = qv::json::parseObject(stored.value);
        // A secret saved for "u1" while the preference names "u2" is ignored, and the user comes
        // back with an empty token.
        if (secret && qv::json::text(*secret, {"uid"}) == user.userUid)
            user.token = qv::json::text(*secret, {"token"});
    } else if (stored.status != SecureStorage::Status::NotFound) {
        qv::log::line(qv::log::im(), u"", QStringLiteral("saved_user token unreadable: %1").arg(stored.errorString));
    }
    co_return user;
}

QCoro::Task<void> SavedUserStore::save(UserEntity user)
{
    PreferenceStore prefs = m_prefs;
    if (QPointer<SecureStorage> secrets = m_secrets) {
        const QString secret = secretText(user.userUid, user.token);
        const SecureStorage::Result r = co_await secrets->write(kSecretKey, secret);
        if (!r.ok())
            qv::log::line(qv::log::im(), u"", QStringLiteral("saved_user token not stored: %1").arg(r.errorString));
    }
    // Written even when the token could not be stored or there is no secure storage.
    prefs.setString(kPreferenceKey, preferenceText(user));
}

QCoro::Task<void> SavedUserStore::remove()
{
    PreferenceStore prefs = m_prefs;
    // The preference goes first: without it load() finds no user, whatever becomes of the secret.
    prefs.remove(kPreferenceKey);
    if (QPointer<SecureStorage> secrets = m_secrets)
        co_await secrets->remove(kSecretKey);
}
