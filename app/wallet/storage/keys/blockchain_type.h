#pragma once

// The chain families of the wallet and the small enumerations shared by its parts.
// Only the EVM family makes addresses; the others are table entries.

#include "app/wallet/storage/keys/wallet_result.h"

#include <QString>

#include <optional>
#include <span>

namespace qv::wallet {

enum class BlockchainType { evm, btc, tron, solana, doge };

struct ChainFamily
{
    BlockchainType type;
    const char *symbol;   // the chain type text stored and passed around ("evm")
    int bip44Coin;        // SLIP-44 coin type
    const char *basePath;
    int decimals;
};

// In enumeration order.
[[nodiscard]] std::span<const ChainFamily> chainFamilies();
[[nodiscard]] const ChainFamily &chainFamily(BlockchainType type);

// "m/44'/60'/0'/0/7" for evm 7; solana: "m/44'/501'/7'/0'".
[[nodiscard]] QString getBip44Path(BlockchainType type, quint32 index);

// The first family whose symbol equals `symbol` ignoring case; otherwise the
// error "not found ChainType for symbol: <symbol>".
[[nodiscard]] Result<BlockchainType> blockchainTypeFromSymbol(const QString &symbol);

// Coin decimals of the family whose symbol equals `chainType` exactly.
[[nodiscard]] std::optional<int> coinDecimals(const QString &chainType);

enum class WalletType { appCreateMnemonic = 0, importMnemonic = 1 };
enum class TransactionUIType { other, transfer, receive };
enum class ChainSourceType { system = 0, systemCustom = 2 };

// Stored texts: "0", "1", "2".
[[nodiscard]] QString transactionUITypeValue(TransactionUIType type);
// "WalletType.importMnemonic" and the like.
[[nodiscard]] QString enumText(WalletType type);
[[nodiscard]] QString enumText(TransactionUIType type);
[[nodiscard]] QString enumText(ChainSourceType type);

} // namespace qv::wallet
