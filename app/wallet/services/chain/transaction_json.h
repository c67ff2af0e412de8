#pragma once

// A transaction to sign, given as a JSON object (walletcli's --json): chainId,
// nonce, gasLimit, to, value, data and either gasPrice (legacy) or
// maxFeePerGas and maxPriorityFeePerGas (EIP-1559). Numbers are JSON integers
// or decimal / "0x" texts; "to" is an EIP-55 address (checksum checked when
// mixed case); "data" is hex. Unknown fields are refused.

#include "app/wallet/services/chain/evm_transaction.h"
#include "app/wallet/storage/keys/wallet_result.h"

#include <QString>

namespace qv::wallet {

[[nodiscard]] Result<EvmTransaction> transactionFromJson(const QString &jsonText);

} // namespace qv::wallet
