#pragma once

// The Ed25519 signature of the wallet back end's device login.
//
// The key comes from the configuration setting "wallet.device_login_seed":
// standard Base64 of a 64-byte value whose first 32 bytes are the Ed25519
// seed. The back end recognises the application by that key, so it must match
// the back end in use; without it, signing fails instead of using any built-in key.

#include "app/wallet/storage/keys/secure_bytes.h"
#include "app/wallet/storage/keys/wallet_result.h"

#include <QByteArray>
#include <QString>

namespace qv::wallet {

class DeviceLoginSigner
{
public:
    static constexpr const char *kSeedSetting = "wallet.device_login_seed";

    // From the setting (AppConfig); fails when it is empty or malformed.
    [[nodiscard]] static Result<DeviceLoginSigner> fromConfig();
    // From the 88-character Base64 text of the 64-byte value.
    [[nodiscard]] static Result<DeviceLoginSigner> fromSeedBase64(const QString &seedBase64);
    // From the 32-byte Ed25519 seed itself.
    [[nodiscard]] static Result<DeviceLoginSigner> fromSeed(ByteView seed);

    // The 32-byte public key in standard Base64 (44 characters).
    [[nodiscard]] QString publicKeyBase64() const { return m_publicKeyBase64; }

    // nonce + "_" + deviceId + "_" + name + "_" + data + "_" + publicKey, with
    // name and data empty: "N_D___P".
    [[nodiscard]] static Bytes loginMessage(const QString &nonce, const QString &deviceId,
                                            const QString &publicKeyBase64);

    // The 64-byte Ed25519 signature of `message`, raw or in standard Base64.
    [[nodiscard]] Result<Bytes> sign(ByteView message) const;
    [[nodiscard]] Result<QString> signBase64(ByteView message) const;

private:
    DeviceLoginSigner(SecureBytes seed, QString publicKeyBase64)
        : m_seed(std::move(seed)), m_publicKeyBase64(std::move(publicKeyBase64))
    {
    }
    SecureBytes m_seed;
    QString m_publicKeyBase64;
};

} // namespace qv::wallet
