#pragma once

// What the wallet reads of a page's eth_sendTransaction object before any
// sheet opens: "value" (wei, as a hexadecimal quantity, decimal digits or a
// non-negative JSON integer), "data" (hex bytes) and the "chainId" it holds
// against its own. The sheet sends the fee tier the person picks, so gas,
// fees, nonce, type and access list are not read and never refuse a request.
// What is read and cannot be read is refused with the reason.

#include "app/core/json/json.h"
#include "app/wallet/services/chain/amount.h"
#include "app/web3/provider/refusal_reason.h"

#include <optional>
#include <string_view>

namespace qv::web3 {

struct TransactionParams
{
    wallet::BigInt value = 0;              // wei; 0 when the page gave none
    std::optional<wallet::BigInt> chainId; // the chain the page named, if any

    // The parameters as read, or the reason they are refused (`error`).
    static std::optional<TransactionParams> read(const Json &params, RefusalReason *error);
};

// Call data of a page request: "0x" and whole bytes in hexadecimal, of any
// length, or the empty text (no data).
bool isDataBytes(std::string_view text);

// A quantity of a page request: "0x" and hex digits, or a non-negative JSON
// integer; none for anything else (decimal text, fractions, "0x").
std::optional<wallet::BigInt> readQuantity(const Json &value);

// An amount in wei as the transaction sheet reads "value": a quantity as
// above, or decimal digits ("100" is 100 wei); none for fractions ("0.0123"),
// signs, blanks and anything else.
std::optional<wallet::BigInt> readWei(const Json &value);

} // namespace qv::web3
