/*
 * Plays a backend that hands out nonces, checks Ed25519-signed logins and guards chosen paths with
 * a bearer token. A client fetches a nonce, signs it together with its login fields and posts
 * them; login() verifies the whole and issues the token that handle() then demands on protected
 * paths. Nonces, the current token and the last login error are shared between these steps, and
 * resetSession() clears them.
 */
#include "fakes/fake_wallet_backend.h"

#include <openssl/evp.h>

#include <memory>

FakeWalletBackend::FakeWalletBackend(QObject *parent) : FakeHttpResponder(parent) {}

void FakeWalletBackend::resetSession()
{
    // m_nextNonce keeps counting, so a nonce from before the reset cannot match a new one. Token
    // numbers do start over, because they follow m_loginsAccepted.
    m_nonces.clear();
    m_token.clear();
    m_loginsAccepted = 0;
    m_lastLoginError.clear();
}

// login() compares the body's keys with this list as a whole, so a missing, extra or moved key is
// refused.
QStringList FakeWalletBackend::loginKeyOrder()
{
    return {QStringLiteral("nonce"),     QStringLiteral("deviceId"),  QStringLiteral("name"),
            QStringLiteral("dataBs64"),  QStringLiteral("publicKey"), QStringLiteral("signature"),
            QStringLiteral("signType"),  QStringLiteral("platform")};
}

bool FakeWalletBackend::verifyEd25519(const QString &publicKeyBase64, const QByteArray &message,
                                      const QString &signatureBase64)
{
    // By default Qt skips invalid base64 characters; this option makes decoding fail instead. Raw
    // Ed25519 public keys are 32 bytes and signatures 64.
    const auto key = QByteArray::fromBase64Encoding(publicKeyBase64.toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    const auto signature = QByteArray::fromBase64Encoding(signatureBase64.toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
    if (!key || (*key).size() != 32 || !signature || (*signature).size() != 64)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char *>((*key).constData()), 32),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The digest argument is null because Ed25519 does its own hashing. For the same reason the
    // message is verified in a single call, not in chunks.
    if (!pkey || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    // Failure can be 0 or a negative value, so only exactly 1 counts as valid.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>((*signature).constData()), 64,
                            reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()))
           == 1;
}

FakeHttpResponder::Reply FakeWalletBackend::handle(const Request &request)
{
    // This comes before the scripted routes, so a protected path gives 401 without the current
    // token even when it has a route. Before the first login m_token is empty and no bearer value
    // passes.
    if (protectedPaths.contains(request.path)
        && (m_token.isEmpty() || request.bearer() != std::optional<QString>(m_token)))
        return json(401, Json{{"code", 401}, {"message", "token expired"}});
    // Scripted routes come before the built-in paths, so a test can replace the nonce, login or
    // config answer.
    if (const auto route = routes.find(request.path); route != routes.end())
        return (*route)(request);
    if (request.path == kNoncePath && request.method == "GET") {
        const QString nonce = QStringLiteral("nonce-%1").arg(m_nextNonce++);
        m_nonces.insert(nonce);
        return json(200, Json{{"nonce", nonce.toStdString()}});
    }
    if (request.path == kLoginPath && request.method == "POST")
        return login(request);
    if (request.path == kConfigPath && request.method == "GET") {
        // A null appConfig leaves the "data" key out altogether instead of sending null.
        if (appConfig.is_null())
            return json(200, Json{{"code", 0}});
        return json(200, Json{{"code", 0}, {"data", appConfig}});
    }
    return json(404, Json{{"code", 404}, {"message", "not found"}});
}

FakeHttpResponder::Reply FakeWalletBackend::login(const Request &request)
{
    auto refuse = [this](const QString &why) {
        m_lastLoginError = why;
        return json(401, Json{{"code", 401}, {"message", why.toStdString()}});
    };
    const std::optional<Json> body = request.json();
    if (!body || !body->is_object())
        return refuse(QStringLiteral("body is not an object"));
    QStringList keys;
    for (auto it = body->begin(); it != body->end(); ++it)
        keys.append(QString::fromStdString(it.key()));
    if (keys != loginKeyOrder())
        return refuse(QStringLiteral("keys out of order: ") + keys.join(u','));
    auto field = [&body](const char *key) { return qv::json::text(*body, {key}); };
    const QString nonce = field("nonce");
    // Removing the nonce makes it single-use. It is spent even if a later check fails, so a retry
    // needs a new one.
    if (!m_nonces.remove(nonce))
        return refuse(QStringLiteral("unknown or used nonce"));
    if (field("signType") != u"ed25519" || field("platform") != u"macos")
        return refuse(QStringLiteral("wrong signType or platform"));
    const QString publicKey = field("publicKey");
    // An empty expectedPublicKey accepts any key whose signature verifies.
    if (!expectedPublicKey.isEmpty() && publicKey != expectedPublicKey)
        return refuse(QStringLiteral("unknown application key"));
    // The signed text is five fields joined by '_', such as "nonce-1_dev_phone_abc_KEY", encoded
    // as UTF-8. The public key goes in as its base64 text, not as raw bytes.
    const QByteArray message = (nonce + u'_' + field("deviceId") + u'_' + field("name") + u'_' + field("dataBs64")
                                + u'_' + publicKey)
                                   .toUtf8();
    if (!verifyEd25519(publicKey, message, field("signature")))
        return refuse(QStringLiteral("bad signature"));
    ++m_loginsAccepted;
    m_lastLoginError.clear();
    // The count is raised first, so the first token is "backend-token-1". A new login replaces the
    // token, and the previous one then gets 401 on protected paths.
    m_token = QStringLiteral("backend-token-%1").arg(m_loginsAccepted);
    return json(200, Json{{"token", m_token.toStdString()}});
}
