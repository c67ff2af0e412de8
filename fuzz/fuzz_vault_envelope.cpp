// The vault envelope ("salt.nonce.ciphertext" in Base64) as read from storage.
// A well-formed envelope costs one key derivation per input.

#include "fuzz_input.h"

#include "app/wallet/storage/vault/aes_helper.h"

QV_FUZZ_TARGET(vault_envelope)
{
    (void)qv::wallet::AesHelper::decrypt(qv::fuzz::text(data, size), QStringLiteral("password"));
    return 0;
}
