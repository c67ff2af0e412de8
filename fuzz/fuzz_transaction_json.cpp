// A transaction to sign as JSON, then the payload that would be signed.

#include "fuzz_input.h"

#include "app/wallet/services/chain/transaction_json.h"

QV_FUZZ_TARGET(transaction_json)
{
    const auto tx = qv::wallet::transactionFromJson(qv::fuzz::text(data, size));
    if (tx)
        (void)qv::wallet::signingPayload(*tx);
    return 0;
}
