/*
 * Obtains a bearer token by a signed device login in two requests: one fetches a nonce, the next
 * sends that nonce with the device's public key and a signature. The steps depend on each other in
 * this order, and a failure at one of them ends the login with no token.
 */
#include "app/wallet/services/network/system_auth_service.h"

#include "app/wallet/services/network/config_service.h"
#include "app/wallet/services/network/device_login_signer.h"
#include "app/wallet/storage/kv/storage_impl.h"
#include "platform/log.h"

namespace qv::wallet {

Json SystemAuthService::loginBody(const QString &nonce, const QString &deviceId, const QString &publicKey,
                                  const QString &signature)
{
    Json body = Json::object();
    body["nonce"] = nonce.toStdString();
    body["deviceId"] = deviceId.toStdString();
    body["name"] = "";
    body["dataBs64"] = "";
    body["publicKey"] = publicKey.toStdString();
    body["signature"] = signature.toStdString();
    body["signType"] = "ed25519";
    body["platform"] = "macos";
    return body;
}

// Yields no token, so a 401 during the login itself does not start another login inside it.
QCoro::Task<std::optional<QString>> SystemAuthService::refreshToken()
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> SystemAuthService::login()
{
    try {
        // Done before the first request, so nothing is sent when no signer can be made.
        const Result<DeviceLoginSigner> signer = DeviceLoginSigner::fromConfig();
        if (!signer) {
            qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("device login: "), signer.error());
            co_return std::nullopt;
        }
        const QString publicKey = signer->publicKeyBase64();

        const std::optional<Json> nonceAnswer = co_await get(QStringLiteral("/system/v1/auth/nonce"));
        const Json *nonceValue = nonceAnswer ? qv::json::find(*nonceAnswer, {"nonce"}) : nullptr;
        const QString nonce = nonceValue ? qv::json::toText(*nonceValue) : QString();
        // A failed request and an answer without a nonce both arrive here as an empty string.
        if (nonce.isEmpty())
            co_return std::nullopt;

        const QString deviceId = config().storage().readDbUuid();
        // The signature covers the nonce, device id and public key, so the body below has to carry
        // the same three values for it to verify.
        const Result<QString> signature =
            signer->signBase64(DeviceLoginSigner::loginMessage(nonce, deviceId, publicKey));
        if (!signature) {
            qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("device login: "), signature.error());
            co_return std::nullopt;
        }
        const std::optional<Json> answer = co_await post(
            QStringLiteral("/system/v1/auth/login"),
            loginBody(nonce, config().storage().readDbUuid(), publicKey, *signature));
        if (!answer || !answer->is_object())
            co_return std::nullopt;
        const auto token = answer->find("token");
        // A token of another JSON type counts as absent; get<std::string>() would throw on it.
        if (token == answer->end() || !token->is_string())
            co_return std::nullopt;
        co_return QString::fromStdString(token->get<std::string>());
    } catch (const std::exception &e) {
        // Also catches the RequestError that get() or post() may throw, so callers see a failed
        // login as an empty result.
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("device login failed: ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

} // namespace qv::wallet
