// One companion credential envelope (the JSON text the phone seals to this
// computer's QR key) opened with a fixed private key.

#include "fuzz_input.h"

#include "app/im/multidevice/pc_credential_crypto.h"

namespace {

// Any valid P-256 scalar: the envelopes of the seed corpus are sealed to it.
const QString kPrivateKey = QStringLiteral("AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    (void)PcCredentialCrypto::decrypt(kPrivateKey, qv::fuzz::text(data, size));
    return 0;
}
