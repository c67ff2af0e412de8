#pragma once

#include "app/core/json/json.h"

#include <QString>

#include <optional>

// The companion sign-in's key pair and the credential envelope the phone seals
// to it: ECDH on P-256, HKDF-SHA256 (no salt, info "quorvex-pc-cred-v1") and
// AES-256-GCM with a 128-bit tag and no associated data.
//
// Envelope: {"v": 1, "epk": base64 point, "n": base64 12-byte nonce,
//            "c": base64 ciphertext followed by the tag}
class PcCredentialCrypto
{
public:
    static constexpr const char *kHkdfInfo = "quorvex-pc-cred-v1";

    struct KeyPair
    {
        QString privateKeyBase64; // the 32-byte big-endian scalar
        QString publicKeyBase64;  // the 65-byte uncompressed point (0x04, X, Y)
    };

    // A fresh key pair from the system's secure random source; none only when
    // the cryptography library fails.
    static std::optional<KeyPair> generateKeyPair();

    // The sealed JSON object; none for anything that does not open (wrong
    // version, bad base64, a point not on the curve, a wrong tag, a plaintext
    // that is not a JSON object).
    static std::optional<Json> decrypt(const QString &privateKeyBase64, const QString &envelopeText);

    PcCredentialCrypto() = delete;
};
