/*
 * Derives accounts from the mnemonic, one BIP-44 path per index, with deriveAccount() as the
 * one-account case of deriveAccounts().
 */
#include "app/wallet/storage/keys/multi_chain_wallet.h"

#include "app/wallet/storage/keys/blockchain_type.h"

namespace qv::wallet {

Result<WalletAccount> MultiChainWallet::deriveAccount(const QString &chainType)
{
    auto accounts = deriveAccounts(chainType, 1, 0);
    if (!accounts)
        return fail(accounts.error());
    return std::move(accounts.value().front());
}

Result<std::vector<WalletAccount>> MultiChainWallet::deriveAccounts(const QString &chainType, quint32 count,
                                                                    quint32 start)
{
    if (!m_initialized)
        initialize();
    const auto type = blockchainTypeFromSymbol(chainType);
    if (!type)
        return fail(type.error());
    if (count > kMaxDeriveCount)
        return fail(QStringLiteral("too many accounts requested: ") + QString::number(count));
    // The last index is start + count - 1; subtracting on the limit's side keeps the sum from
    // wrapping. For count 1000 the highest start is 2147483647 - 999 = 2147482648. Count 0 skips
    // the check, as count - 1 would wrap, and yields an empty list.
    if (count > 0 && start > 0x7fffffffu - (count - 1))
        return fail(QStringLiteral("derivation index out of range"));
    std::vector<WalletAccount> accounts;
    accounts.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        const quint32 index = start + i;
        auto key = m_mnemonic.derivePrivateKey(getBip44Path(type.value(), index));
        // One failed key fails the whole call, so callers get no partial list.
        if (!key)
            return fail(key.error());
        accounts.emplace_back(chainType, index, std::move(key).value());
    }
    return accounts;
}

} // namespace qv::wallet
