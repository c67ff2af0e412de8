#include "app/wallet/storage/keys/secp256k1_context.h"

#include "app/wallet/storage/keys/crypto_hash.h"

#include <secp256k1.h>

namespace qv::wallet {

namespace {

secp256k1_context *makeContext()
{
    secp256k1_context *ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
    if (!ctx)
        return nullptr;
    auto seed = secureRandomBytes(32);
    if (!seed || secp256k1_context_randomize(ctx, seed.value().data()) != 1) {
        secp256k1_context_destroy(ctx);
        return nullptr;
    }
    return ctx;
}

} // namespace

const secp256k1_context *secpContext()
{
    // Lives for the whole process; never destroyed (signing may run until exit).
    static secp256k1_context *const ctx = makeContext();
    return ctx;
}

} // namespace qv::wallet
