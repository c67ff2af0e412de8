#pragma once

// EVM transactions: legacy (type 0, EIP-155 replay protection) and EIP-1559
// (type 2) payloads, their signing hashes, signing and the raw serialisation.

#include "app/wallet/services/chain/amount.h"
#include "app/wallet/storage/keys/core_private_key.h"
#include "app/wallet/storage/keys/crypto_hash.h"
#include "app/wallet/storage/keys/eth_address.h"
#include "app/wallet/storage/keys/wallet_result.h"

#include <QString>

#include <optional>
#include <vector>

namespace qv::wallet {

enum class FeeMode { eip1559, legacy };

struct EvmTransaction
{
    FeeMode mode = FeeMode::legacy;
    BigInt chainId;
    BigInt nonce;
    BigInt gasLimit;
    std::optional<BigInt> gasPrice;             // legacy
    std::optional<BigInt> maxPriorityFeePerGas; // EIP-1559
    std::optional<BigInt> maxFeePerGas;         // EIP-1559
    std::optional<Address20> to;                // none: contract creation
    BigInt value;
    Bytes data;
};

struct SignedTransaction
{
    Bytes raw; // what eth_sendRawTransaction takes
    Hash32 hash{};                  // Keccak-256 of raw: the transaction hash

    [[nodiscard]] QString rawHex() const;  // "0x..."
    [[nodiscard]] QString hashHex() const; // "0x..."
};

// The bytes whose Keccak-256 is signed: legacy rlp([nonce, gasPrice, gasLimit,
// to, value, data, chainId, 0, 0]); EIP-1559 0x02 || rlp([chainId, nonce,
// maxPriorityFeePerGas, maxFeePerGas, gasLimit, to, value, data, []]).
// Missing fee fields for the mode, negative values or values of 2^256 or more fail.
[[nodiscard]] Result<Bytes> signingPayload(const EvmTransaction &tx);
[[nodiscard]] Result<Hash32> signingHash(const EvmTransaction &tx);

[[nodiscard]] Result<SignedTransaction> signTransaction(const EvmTransaction &tx, const CorePrivateKey &key);

} // namespace qv::wallet
