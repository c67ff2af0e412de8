#pragma once

// A mnemonic wallet for one operation of the wallet manager: derives the
// accounts of the chain families from its phrase.

#include "app/wallet/storage/keys/core_mnemonic.h"
#include "app/wallet/storage/keys/wallet_account.h"
#include "app/wallet/storage/keys/wallet_result.h"

#include <QString>

#include <vector>

namespace qv::wallet {

class MultiChainWallet
{
public:
    explicit MultiChainWallet(CoreMnemonic mnemonic) : m_mnemonic(std::move(mnemonic)) {}

    [[nodiscard]] const CoreMnemonic &mnemonic() const { return m_mnemonic; }
    [[nodiscard]] bool initialized() const { return m_initialized; }
    void initialize() { m_initialized = true; }

    // Index 0 of the family whose symbol is `chainType`.
    [[nodiscard]] Result<WalletAccount> deriveAccount(const QString &chainType);
    // At most this many accounts per call.
    static constexpr quint32 kMaxDeriveCount = 1000;

    // Indexes start .. start + count - 1, ascending; a count above
    // kMaxDeriveCount or past the last non-hardened index fails.
    [[nodiscard]] Result<std::vector<WalletAccount>> deriveAccounts(const QString &chainType, quint32 count,
                                                                    quint32 start);

private:
    CoreMnemonic m_mnemonic;
    bool m_initialized = false;
};

} // namespace qv::wallet
