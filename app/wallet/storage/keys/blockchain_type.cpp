/*
 * Answers lookups in a fixed table of chain families, by enumeration value or by symbol text, and
 * builds derivation paths from its rows. The remaining functions turn the small enumerations into
 * text.
 */
#include "app/wallet/storage/keys/blockchain_type.h"

#include <array>

namespace qv::wallet {

namespace {

// Rows must stand in the order of BlockchainType, because chainFamily uses the enumeration value
// as the index; a new enumerator needs its row at the same position.
constexpr std::array<ChainFamily, 5> kFamilies{{
    {BlockchainType::evm, "evm", 60, "m/44'/60'/0'/0", 18},
    {BlockchainType::btc, "bitcoin", 0, "m/44'/0'/0'/0", 8},
    {BlockchainType::tron, "tron", 195, "m/44'/195'/0'/0", 6},
    {BlockchainType::solana, "solana", 501, "m/44'/501'", 9},
    {BlockchainType::doge, "dogecoin", 3, "m/44'/3'/0'/0", 8},
}};

} // namespace

std::span<const ChainFamily> chainFamilies()
{
    return kFamilies;
}

const ChainFamily &chainFamily(BlockchainType type)
{
    return kFamilies[static_cast<std::size_t>(type)];
}

QString getBip44Path(BlockchainType type, quint32 index)
{
    const QString base = QLatin1String(chainFamily(type).basePath);
    // Solana counts in a hardened third level followed by a fixed one; the others append a plain
    // last level, so btc 3 gives "m/44'/0'/0'/0/3".
    if (type == BlockchainType::solana)
        return base + QLatin1Char('/') + QString::number(index) + QStringLiteral("'/0'");
    return base + QLatin1Char('/') + QString::number(index);
}

Result<BlockchainType> blockchainTypeFromSymbol(const QString &symbol)
{
    for (const ChainFamily &family : kFamilies) {
        // Case is ignored here but not in coinDecimals: "EVM" finds its family, yet has no
        // decimals there.
        if (symbol.compare(QLatin1String(family.symbol), Qt::CaseInsensitive) == 0)
            return family.type;
    }
    return fail(QStringLiteral("not found ChainType for symbol: ") + symbol);
}

std::optional<int> coinDecimals(const QString &chainType)
{
    for (const ChainFamily &family : kFamilies) {
        if (chainType == QLatin1String(family.symbol))
            return family.decimals;
    }
    return std::nullopt;
}

QString transactionUITypeValue(TransactionUIType type)
{
    // The text is the enumerator's position, so reordering TransactionUIType would change the
    // meaning of stored values.
    return QString::number(static_cast<int>(type));
}

QString enumText(WalletType type)
{
    return type == WalletType::appCreateMnemonic ? QStringLiteral("WalletType.appCreateMnemonic")
                                                 : QStringLiteral("WalletType.importMnemonic");
}

QString enumText(TransactionUIType type)
{
    switch (type) {
    case TransactionUIType::transfer:
        return QStringLiteral("TransactionUIType.transfer");
    case TransactionUIType::receive:
        return QStringLiteral("TransactionUIType.receive");
    case TransactionUIType::other:
        break;
    }
    // Reached for other and for a value outside the enumeration.
    return QStringLiteral("TransactionUIType.other");
}

QString enumText(ChainSourceType type)
{
    return type == ChainSourceType::system ? QStringLiteral("ChainSourceType.system")
                                           : QStringLiteral("ChainSourceType.systemCustom");
}

} // namespace qv::wallet
