#pragma once

#include "app/core/json/json.h"

#include <QString>

// The phone side of the companion sign-in, for tests and the development
// server: seals a credential object to the desktop's public key the way the
// phone application does (ephemeral P-256 key, ECDH, HKDF-SHA256 with the info
// "quorvex-pc-cred-v1", AES-256-GCM). Written apart from the client's code so
// tests check one against the other.
namespace FakeCompanionPhone {

struct SealOptions
{
    Json version = 1;
    bool compressedPoint = false; // the phone may send either point encoding
    int nonceLength = 12;
};

// The envelope text {"v", "epk", "n", "c"}; empty when the key is unusable.
QString seal(const QString &publicKeyBase64, const Json &credential, const SealOptions &options = {});

} // namespace FakeCompanionPhone
