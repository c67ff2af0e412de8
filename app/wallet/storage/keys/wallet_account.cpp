/*
 * Takes an account's private key through public key and address bytes to the checksum text,
 * passing on the first error, and hashes the key into an id.
 */
#include "app/wallet/storage/keys/wallet_account.h"

#include "app/wallet/storage/keys/crypto_hash.h"
#include "app/wallet/storage/keys/eth_address.h"

namespace qv::wallet {

WalletAccount WalletAccount::fromPrivateKey(CorePrivateKey privateKey, const QString &chainType)
{
    return WalletAccount(chainType, 0, std::move(privateKey));
}

Result<QString> WalletAccount::address() const
{
    // This counts as success, so ok() alone does not mean there is an address.
    if (m_chainType != QLatin1String("evm"))
        return QString();
    const auto pub = m_privateKey.publicKey();
    if (!pub)
        return fail(pub.error());
    const auto address = ethAddressOf(pub.value());
    if (!address)
        return fail(address.error());
    return toChecksumAddress(address.value());
}

QString WalletAccount::privateKeyHash() const
{
    // The hash covers the hex text, not the raw key bytes; changing that would change every
    // account id.
    const SecureBytes digits = m_privateKey.hex();
    return hash256(ByteView(digits));
}

} // namespace qv::wallet
