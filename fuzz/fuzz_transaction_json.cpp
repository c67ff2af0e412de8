// A transaction to sign as JSON, then the payload that would be signed.

#include "fuzz_input.h"

#include "app/wallet/services/chain/transaction_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto tx = qv::wallet::transactionFromJson(qv::fuzz::text(data, size));
    if (tx)
        (void)qv::wallet::signingPayload(*tx);
    return 0;
}
