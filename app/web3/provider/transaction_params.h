#pragma once

// What a page's eth_sendTransaction object may hold before any sheet opens:
// every quantity (value, gas, fees, nonce, type, chain id) a hexadecimal
// quantity ("0x" and hex digits) or a non-negative integer, the data hex
// bytes, and one kind of fee: a legacy transaction (type 0x0, or a gasPrice)
// or an EIP-1559 one (type 0x2, or no gasPrice). Anything else is refused
// with the reason the page reads.

#include "app/core/json/json.h"
#include "app/wallet/services/chain/amount.h"

#include <QString>

#include <optional>
#include <string_view>

namespace qv::web3 {

struct TransactionParams
{
    bool legacy = false;
    std::optional<wallet::BigInt> gasPrice; // the page's, for a legacy transaction
    std::optional<wallet::BigInt> chainId;  // the chain the page named, if any

    // The parameters as read, or the reason they are refused (`error`).
    static std::optional<TransactionParams> read(const Json &params, QString *error);
};

// Call data of a page request: "0x" and whole bytes in hexadecimal, of any
// length, or the empty text (no data).
bool isDataBytes(std::string_view text);

// A quantity of a page request: "0x" and hex digits, or a non-negative JSON
// integer; none for anything else (decimal text, fractions, "0x").
std::optional<wallet::BigInt> readQuantity(const Json &value);

} // namespace qv::web3
