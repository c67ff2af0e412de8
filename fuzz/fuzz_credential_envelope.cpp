// One companion credential envelope (the JSON text the phone seals to this
// computer's QR key) opened with a fixed private key.

#include "fuzz_input.h"

#include "app/im/multidevice/pc_credential_crypto.h"

namespace fuzz_credential_envelope {

// Any valid P-256 scalar: the envelopes of the seed corpus are sealed to it.
const QString kPrivateKey = QStringLiteral("AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=");

QV_FUZZ_TARGET(credential_envelope)
{
    (void)PcCredentialCrypto::decrypt(kPrivateKey, qv::fuzz::text(data, size));
    return 0;
}

} // namespace fuzz_credential_envelope
