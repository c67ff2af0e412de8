#pragma once

// One account of a wallet: a key made for one chain family.

#include "app/wallet/storage/keys/core_private_key.h"
#include "app/wallet/storage/keys/wallet_result.h"

#include <QString>

namespace qv::wallet {

class WalletAccount
{
public:
    WalletAccount(QString chainType, quint32 index, CorePrivateKey privateKey)
        : m_chainType(std::move(chainType)), m_index(index), m_privateKey(std::move(privateKey))
    {
    }

    // An imported key: index 0.
    [[nodiscard]] static WalletAccount fromPrivateKey(CorePrivateKey privateKey, const QString &chainType);

    [[nodiscard]] const QString &chainType() const { return m_chainType; }
    [[nodiscard]] quint32 index() const { return m_index; }
    [[nodiscard]] const CorePrivateKey &privateKey() const { return m_privateKey; }

    // The EIP-55 address for "evm"; the empty text for any other chain type.
    [[nodiscard]] Result<QString> address() const;

    // The account id: lower-case hex SHA-256 of the key's 64 lower-case hex digits.
    [[nodiscard]] QString privateKeyHash() const;

private:
    QString m_chainType;
    quint32 m_index;
    CorePrivateKey m_privateKey;
};

} // namespace qv::wallet
