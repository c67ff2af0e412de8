#pragma once

// The IM refresh token of the signed-in user: the token itself in secure
// storage ("im_refresh_token"), the uid it belongs to and its expiry in the
// preferences ("im_refresh_token_uid", "im_refresh_token_expires", ms since
// the epoch, 0 when unknown).

#include "platform/preference_store.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

class SecureStorage;

struct ImRefreshToken
{
    QString token;
    QString uid;
    qint64 expiresMs = 0;
};

class ImRefreshTokenStore
{
public:
    static inline const QString kTokenKey = QStringLiteral("im_refresh_token");
    static inline const QString kUidKey = QStringLiteral("im_refresh_token_uid");
    static inline const QString kExpiresKey = QStringLiteral("im_refresh_token_expires");

    ImRefreshTokenStore(PreferenceStore prefs, SecureStorage *secrets);

    // A token an older version left in the preference file is moved into
    // secure storage. The token is "" when none is stored.
    QCoro::Task<ImRefreshToken> read();
    QCoro::Task<void> write(ImRefreshToken value);
    QCoro::Task<void> clear();

private:
    PreferenceStore m_prefs;
    QPointer<SecureStorage> m_secrets;
};
