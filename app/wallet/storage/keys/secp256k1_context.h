#pragma once

// The process-wide libsecp256k1 context: created and randomised once (side-channel
// blinding), then only read, which libsecp256k1 allows from any thread.

struct secp256k1_context_struct;
typedef struct secp256k1_context_struct secp256k1_context;

namespace qv::wallet {

// Null only when the library could not create or randomise a context.
[[nodiscard]] const secp256k1_context *secpContext();

} // namespace qv::wallet
