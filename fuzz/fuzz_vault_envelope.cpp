// The vault envelope ("salt.nonce.ciphertext" in Base64) as read from storage.
// A well-formed envelope costs one key derivation per input.

#include "fuzz_input.h"

#include "app/wallet/storage/vault/aes_helper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    (void)qv::wallet::AesHelper::decrypt(qv::fuzz::text(data, size), QStringLiteral("password"));
    return 0;
}
