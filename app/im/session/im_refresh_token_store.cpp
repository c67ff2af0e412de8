/*
 * Reads, replaces and erases the stored parts of the IM refresh token. Each operation works on
 * local copies of the preferences and of the weak secure storage pointer, so it does not need the
 * store object after a suspension. Storage failures are not reported to the caller; a token that
 * cannot be read comes back empty.
 */
#include "app/im/session/im_refresh_token_store.h"

#include "platform/log.h"
#include "platform/secure_storage.h"

ImRefreshTokenStore::ImRefreshTokenStore(PreferenceStore prefs, SecureStorage *secrets)
    : m_prefs(std::move(prefs)), m_secrets(secrets)
{
}

QCoro::Task<ImRefreshToken> ImRefreshTokenStore::read()
{
    PreferenceStore prefs = m_prefs;
    QPointer<SecureStorage> secrets = m_secrets;
    ImRefreshToken out;
    out.uid = prefs.getString(kUidKey);
    out.expiresMs = prefs.getInt(kExpiresKey, 0);
    const QString legacy = prefs.getString(kTokenKey);
    if (!legacy.isEmpty()) {
        // The token is returned even if the move fails. The preference entry goes only after a
        // successful write, so a failed move is tried again at the next read().
        out.token = legacy;
        if (secrets) {
            const SecureStorage::Result moved = co_await secrets->write(kTokenKey, legacy);
            if (moved.ok())
                prefs.remove(kTokenKey);
        }
        co_return out;
    }
    if (!secrets)
        co_return out;
    const SecureStorage::Result stored = co_await secrets->read(kTokenKey);
    // NotFound just means no token is stored and is not logged.
    if (stored.ok())
        out.token = stored.value;
    else if (stored.status != SecureStorage::Status::NotFound)
        qv::log::line(qv::log::im(), u"", QStringLiteral("IM refresh token unreadable: %1").arg(stored.errorString));
    co_return out;
}

QCoro::Task<void> ImRefreshTokenStore::write(ImRefreshToken value)
{
    PreferenceStore prefs = m_prefs;
    if (QPointer<SecureStorage> secrets = m_secrets) {
        const SecureStorage::Result r = co_await secrets->write(kTokenKey, value.token);
        if (!r.ok())
            qv::log::line(qv::log::im(), u"", QStringLiteral("IM refresh token not stored: %1").arg(r.errorString));
    }
    prefs.setString(kUidKey, value.uid);
    prefs.setInt(kExpiresKey, value.expiresMs);
}

QCoro::Task<void> ImRefreshTokenStore::clear()
{
    PreferenceStore prefs = m_prefs;
    // A QCoro task runs at once up to its first suspension, so the preference entries are gone
    // before the wait for secure storage begins.
    prefs.remove(kTokenKey);
    prefs.remove(kUidKey);
    prefs.remove(kExpiresKey);
    if (QPointer<SecureStorage> secrets = m_secrets)
        co_await secrets->remove(kTokenKey);
}
