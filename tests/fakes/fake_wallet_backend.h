#pragma once

#include "fakes/fake_http_responder.h"

#include <QSet>

// The wallet backend on 127.0.0.1: nonce, device login (the Ed25519 signature
// is verified against the body's public key, and that key against the one the
// backend knows when one is set), remote configuration, and any extra routes a
// test adds. Every path lies under "/api". Faults are scripted per path
// (FakeHttpResponder::scriptFaults).
class FakeWalletBackend : public FakeHttpResponder
{
    Q_OBJECT
public:
    static inline const QString kNoncePath = QStringLiteral("/api/system/v1/auth/nonce");
    static inline const QString kLoginPath = QStringLiteral("/api/system/v1/auth/login");
    static inline const QString kConfigPath = QStringLiteral("/api/system/v1/app/config");

    using Handler = std::function<Reply(const Request &)>;

    explicit FakeWalletBackend(QObject *parent = nullptr);

    // The public key (standard Base64) the backend recognises; empty: any.
    QString expectedPublicKey;
    // The "data" object of the configuration answer; null: an answer without "data".
    Json appConfig = Json::object();
    // Paths that answer 401 unless the bearer is the last token issued.
    QSet<QString> protectedPaths;
    // Extra routes by path.
    QHash<QString, Handler> routes;

    // Forgets issued nonces and tokens and the login count (scripting stays).
    void resetSession();

    // The last token a login issued (empty before the first).
    QString currentToken() const { return m_token; }
    // Tells the fake to treat tokens issued so far as expired.
    void expireTokens() { m_token = QStringLiteral("expired"); }
    int loginsAccepted() const { return m_loginsAccepted; }
    // Why the last refused login was refused (empty when none was).
    QString lastLoginError() const { return m_lastLoginError; }

    // The keys a login body must carry, in this order.
    static QStringList loginKeyOrder();
    // True when `signatureBase64` is the Ed25519 signature of `message` by
    // `publicKeyBase64`.
    static bool verifyEd25519(const QString &publicKeyBase64, const QByteArray &message,
                              const QString &signatureBase64);

protected:
    Reply handle(const Request &request) override;

private:
    Reply login(const Request &request);

    QSet<QString> m_nonces;
    QString m_token;
    int m_nextNonce = 1;
    int m_loginsAccepted = 0;
    QString m_lastLoginError;
};
