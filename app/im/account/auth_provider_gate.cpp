/*
 * Keeps the sign-in state of two account systems, Halvento and Quorvex, so that Halvento tokens
 * are given out only in a Halvento session and Quorvex tokens only outside one. hydrate() fills
 * the memory copy from preferences and secure storage; the token getters then answer from memory
 * alone, with currentProvider() deciding which system may answer. Changes go to memory first and
 * to storage after, so a getter can show a token that storage has not taken yet. The flag the
 * token writers return reports on secure storage only.
 */
#include "app/im/account/auth_provider_gate.h"

#include "app/im/account/halvento_auth_api.h"
#include "platform/log.h"
#include "platform/secure_storage.h"

#include <QPointer>
#include <QUuid>

#include <vector>

namespace {

constexpr QStringView kAccountTag = u"[Account] ";

// Turns an empty text into nullopt, so callers have one case of "no token" to test.
std::optional<QString> nonEmpty(const std::optional<QString> &v)
{
    return v && !v->isEmpty() ? v : std::nullopt;
}

// Placeholder addresses of accounts without an e-mail.
bool isPlaceholderMail(const QString &address)
{
    // Trimmed and lower-cased first, so spaces or capitals do not hide the placeholder domain.
    return address.trimmed().toLower().endsWith(QLatin1String("@qvlife.invalid"));
}

} // namespace

AuthProviderGate::AuthProviderGate(PreferenceStore prefs, SecureStorage *secure, QObject *parent)
    : QObject(parent), m_prefs(std::move(prefs)), m_secure(secure)
{
}

AuthProviderGate::~AuthProviderGate() = default;

// The text "N/A" counts as no token, just like an empty or absent one.
bool AuthProviderGate::isUsable(const std::optional<QString> &token)
{
    return token && !token->isEmpty() && *token != QLatin1String("N/A");
}

void AuthProviderGate::readPreferences()
{
    m_prefs.reload();
    m_provider = m_prefs.contains(kProviderKey.toString())
                     ? std::optional<QString>(m_prefs.getString(kProviderKey.toString()))
                     : std::nullopt;
    const QString device = m_prefs.getString(kDeviceIdKey.toString());
    m_deviceId = device.isEmpty() ? std::nullopt : std::optional<QString>(device);
}

QCoro::Task<> AuthProviderGate::hydrate()
{
    // The gate may be destroyed while a read or write waits. The loop therefore works on local
    // copies, and no member is touched again until `guard` has been checked.
    QPointer<AuthProviderGate> guard(this);
    readPreferences();
    SecureStorage *secure = m_secure;
    PreferenceStore prefs = m_prefs;
    Tokens tokens;
    // Pairs each storage key with the Tokens member it fills, so one loop serves all four.
    const std::pair<QStringView, std::optional<QString> Tokens::*> fields[] = {
        {kQuorvexJwtKey, &Tokens::quorvexJwt},
        {kQuorvexRefreshKey, &Tokens::quorvexRefresh},
        {kHalventoAccessKey, &Tokens::halventoAccess},
        {kHalventoRefreshKey, &Tokens::halventoRefresh},
    };
    for (const auto &[keyView, member] : fields) {
        const QString key = keyView.toString();
        const SecureStorage::Result kept = co_await secure->read(key);
        const bool inPreferences = prefs.contains(key);
        if (kept.ok()) {
            tokens.*member = kept.value;
            if (inPreferences)
                prefs.remove(key); // a leftover of an older program; secure storage holds the current one
            continue;
        }
        // A key that is not found is ordinary and goes unlogged. After any other failure a copy in
        // the preferences, if there is one, still supplies the token.
        if (kept.status != SecureStorage::Status::NotFound)
            qv::log::line(qv::log::im(), kAccountTag, QStringLiteral("cannot read %1: %2").arg(key, kept.errorString));
        if (!inPreferences)
            continue;
        // Written in the clear by an older program: move it into secure storage.
        const QString legacy = prefs.getString(key);
        // Taken before the write, so the session has its token even if the move fails.
        tokens.*member = legacy;
        const SecureStorage::Result moved = co_await secure->write(key, legacy);
        // The clear copy goes only once secure storage has the token; removing it earlier could
        // lose the token. After a failed move the next hydrate() finds it and tries again.
        if (moved.ok())
            prefs.remove(key);
        else
            qv::log::line(qv::log::im(), kAccountTag, QStringLiteral("cannot move %1 into secure storage: %2").arg(key, moved.errorString));
    }
    if (!guard)
        co_return;
    // Handed over in one step after the last key, so getters never see a half-loaded set.
    m_tokens = tokens;
    m_hydrated = true;
}

std::optional<QString> AuthProviderGate::currentProvider() const
{
    // A stored provider counts only if it is one of the two known ids. Otherwise a usable Quorvex
    // token stands for a Quorvex session, while a Halvento token alone gives no provider.
    if (m_provider && (*m_provider == kHalvento || *m_provider == kQuorvex))
        return m_provider;
    if (isUsable(m_tokens.quorvexJwt))
        return kQuorvex.toString();
    return std::nullopt;
}

bool AuthProviderGate::isHalventoSession() const
{
    // An absent provider compares unequal to any text, so having no provider counts as not
    // Halvento.
    return currentProvider() == kHalvento.toString();
}

QString AuthProviderGate::imLoginType() const
{
    // With no provider at all this gives "0", the same as for Quorvex.
    return isHalventoSession() ? QStringLiteral("3") : QStringLiteral("0");
}

std::optional<QString> AuthProviderGate::currentAuthToken() const
{
    return isHalventoSession() ? halventoAccessTokenOrNil() : quorvexJwtOrNil();
}

std::optional<QString> AuthProviderGate::quorvexJwtOrNil() const
{
    if (isHalventoSession()) {
        // This refusal is logged; the other token getters refuse silently.
        qv::log::line(qv::log::im(), u"【账户体系互斥】", QStringLiteral("当前是 Qv.Vuru 会话，拒绝提供 Quorvex 凭据"));
        return std::nullopt;
    }
    return isUsable(m_tokens.quorvexJwt) ? m_tokens.quorvexJwt : std::nullopt;
}

std::optional<QString> AuthProviderGate::quorvexRefreshTokenOrNil() const
{
    if (isHalventoSession())
        return std::nullopt;
    return nonEmpty(m_tokens.quorvexRefresh);
}

std::optional<QString> AuthProviderGate::halventoAccessTokenOrNil() const
{
    if (!isHalventoSession())
        return std::nullopt;
    return isUsable(m_tokens.halventoAccess) ? m_tokens.halventoAccess : std::nullopt;
}

std::optional<QString> AuthProviderGate::halventoRefreshTokenOrNil() const
{
    if (!isHalventoSession())
        return std::nullopt;
    return nonEmpty(m_tokens.halventoRefresh);
}

void AuthProviderGate::setCurrentProvider(const QString &id)
{
    if (id.isEmpty())
        return;
    m_provider = id;
    m_prefs.setString(kProviderKey.toString(), id);
}

QCoro::Task<bool> AuthProviderGate::store(QString key, std::optional<QString> value)
{
    // Copied to a local because the gate may be gone when the wait ends; nothing after it reads a
    // member.
    SecureStorage *secure = m_secure;
    SecureStorage::Result r;
    // An absent value means removal of the key, which is how sign-out and a change of provider
    // delete tokens.
    if (value)
        r = co_await secure->write(key, *value);
    else
        r = co_await secure->remove(key);
    if (!r.ok())
        qv::log::line(qv::log::im(), kAccountTag, QStringLiteral("secure storage did not take %1: %2").arg(key, r.errorString));
    co_return r.ok();
}

QCoro::Task<bool> AuthProviderGate::storeAll(QList<std::pair<QString, std::optional<QString>>> changes)
{
    // Writes reach the store in the order they are made (one job at a time),
    // so a later change of the same key wins.
    std::vector<QCoro::Task<bool>> running;
    // A QCoro task starts running when it is called, so every change is under way before the first
    // one is awaited below.
    for (auto &[key, value] : changes)
        running.push_back(store(key, value));
    bool ok = true;
    // The await stands on the left of && so that each task is waited for even after one has
    // failed; with `ok` first, the rest would be skipped.
    for (auto &task : running)
        ok = (co_await task) && ok;
    co_return ok;
}

QCoro::Task<bool> AuthProviderGate::setQuorvexTokens(QString jwt, std::optional<QString> refresh)
{
    // This is a plain function, not a coroutine, so the memory copy has changed by the time the
    // caller gets the task.
    m_tokens.quorvexJwt = jwt;
    QList<std::pair<QString, std::optional<QString>>> changes{{kQuorvexJwtKey.toString(), jwt}};
    // Without a new refresh token the kept one stays, both in memory and in storage.
    if (refresh) {
        m_tokens.quorvexRefresh = refresh;
        changes.append({kQuorvexRefreshKey.toString(), refresh});
    }
    return storeAll(std::move(changes));
}

QCoro::Task<bool> AuthProviderGate::setHalventoTokens(QString access, std::optional<QString> refresh)
{
    m_tokens.halventoAccess = access;
    QList<std::pair<QString, std::optional<QString>>> changes{{kHalventoAccessKey.toString(), access}};
    // As for Quorvex, an absent refresh token leaves the kept one alone; renewedAuthToken() relies
    // on this when the answer brings only an access token.
    if (refresh) {
        m_tokens.halventoRefresh = refresh;
        changes.append({kHalventoRefreshKey.toString(), refresh});
    }
    return storeAll(std::move(changes));
}

QCoro::Task<std::optional<QString>> AuthProviderGate::renewedAuthToken()
{
    // Only Halvento tokens are renewed here; any other session gets its present token back
    // unchanged.
    if (!isHalventoSession())
        co_return currentAuthToken();
    const std::optional<QString> refresh = nonEmpty(m_tokens.halventoRefresh);
    if (!refresh)
        co_return std::nullopt;
    QPointer<AuthProviderGate> guard(this);
    HalventoAuthApi api;
    const HalventoLoginResult renewed = co_await api.refreshAccessToken(*refresh);
    // Signed out or switched over meanwhile: the answer is not stored.
    if (!guard || !isHalventoSession() || !renewed.success || !nonEmpty(renewed.accessToken))
        co_return std::nullopt;
    // The result of storing is not looked at: the new token is already in memory, and the caller
    // gets it even if secure storage refused it.
    co_await setHalventoTokens(*renewed.accessToken, renewed.refreshToken);
    co_return renewed.accessToken;
}

QCoro::Task<std::optional<Json>> AuthProviderGate::fetchAuthCapabilities()
{
    return HalventoAuthApi::fetchAuthCapabilities();
}

QCoro::Task<bool> AuthProviderGate::applyLoginSuccess(QString accessToken, QString provider,
                                                      std::optional<QString> refreshToken)
{
    setCurrentProvider(provider);
    QList<std::pair<QString, std::optional<QString>>> changes;
    if (provider == kHalvento) {
        // Signing in to one system drops the other's tokens from memory and, through the nullopt
        // entries, from secure storage.
        m_tokens.quorvexJwt.reset();
        m_tokens.quorvexRefresh.reset();
        changes = {{kQuorvexJwtKey.toString(), std::nullopt}, {kQuorvexRefreshKey.toString(), std::nullopt},
                   {kHalventoAccessKey.toString(), accessToken}};
        m_tokens.halventoAccess = accessToken;
        if (refreshToken) {
            m_tokens.halventoRefresh = refreshToken;
            changes.append({kHalventoRefreshKey.toString(), refreshToken});
        }
    } else {
        // Any provider id other than Halvento's takes this branch and is kept as a Quorvex
        // sign-in.
        m_tokens.halventoAccess.reset();
        m_tokens.halventoRefresh.reset();
        changes = {{kHalventoAccessKey.toString(), std::nullopt}, {kHalventoRefreshKey.toString(), std::nullopt},
                   {kQuorvexJwtKey.toString(), accessToken}};
        m_tokens.quorvexJwt = accessToken;
        if (refreshToken) {
            m_tokens.quorvexRefresh = refreshToken;
            changes.append({kQuorvexRefreshKey.toString(), refreshToken});
        }
    }
    return storeAll(std::move(changes));
}

QCoro::Task<bool> AuthProviderGate::clearAllCredentials()
{
    // Memory is emptied before any storage job starts, so getters give no credentials from here
    // on, even if a removal fails. The device id is left in place and outlives the sign-out.
    m_provider.reset();
    m_tokens = Tokens{};
    m_prefs.remove(kProviderKey.toString());
    QList<std::pair<QString, std::optional<QString>>> changes;
    for (QStringView key : {kQuorvexJwtKey, kQuorvexRefreshKey, kHalventoAccessKey, kHalventoRefreshKey}) {
        m_prefs.remove(key.toString()); // any copy an older program left
        changes.append({key.toString(), std::nullopt});
    }
    return storeAll(std::move(changes));
}

QString AuthProviderGate::deviceId()
{
    if (m_deviceId && !m_deviceId->isEmpty())
        return *m_deviceId;
    // Before hydrate() has finished, the preferences may hold an id that memory lacks; without
    // this look a fresh id would overwrite it.
    if (!m_hydrated) {
        const QString stored = m_prefs.getString(kDeviceIdKey.toString());
        if (!stored.isEmpty()) {
            m_deviceId = stored;
            return stored;
        }
    }
    // Made once, then kept in memory and preferences, so later calls and later runs give the same
    // id.
    const QString id = QStringLiteral("desktop-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_deviceId = id;
    m_prefs.setString(kDeviceIdKey.toString(), id);
    return id;
}

std::optional<QString> AuthProviderGate::displayableMail(const QString &primary, const QString &fallback)
{
    // The first candidate that is neither blank nor a placeholder wins, and it is returned
    // trimmed.
    for (const QString &candidate : {primary, fallback}) {
        const QString t = candidate.trimmed();
        if (!t.isEmpty() && !isPlaceholderMail(t))
            return t;
    }
    return std::nullopt;
}

bool AuthProviderGate::isNonWalletRecipientEmail(const QString &address)
{
    const QString t = address.trimmed();
    // A blank address counts too, so this is true for just the inputs displayableMail() passes
    // over.
    return t.isEmpty() || isPlaceholderMail(t);
}
