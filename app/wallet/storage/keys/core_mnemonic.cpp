/*
 * Keeps a phrase beside its seed, so the slow stretching runs once at import. The wallet id comes
 * from the words, the keys from the seed.
 */
#include "app/wallet/storage/keys/core_mnemonic.h"

#include "app/wallet/storage/keys/bip32.h"
#include "app/wallet/storage/keys/bip39.h"
#include "app/wallet/storage/keys/hex_codec.h"

namespace qv::wallet {

Result<CoreMnemonic> CoreMnemonic::importWords(std::string_view words)
{
    auto seed = bip39::mnemonicToSeed(words);
    if (!seed)
        return fail(seed.error());
    return CoreMnemonic(secureCopy(words), std::move(seed).value());
}

Hash32 CoreMnemonic::hash() const
{
    return sha256(m_words);
}

QString CoreMnemonic::walletId() const
{
    return hex::encode(hash());
}

Result<CorePrivateKey> CoreMnemonic::derivePrivateKey(const QString &path) const
{
    auto node = bip32::derivePath(m_seed, path);
    if (!node)
        return fail(node.error());
    // The chain code is dropped here, so the returned key cannot derive further children.
    return CorePrivateKey::importPrivateKey(node.value().privateKey);
}

} // namespace qv::wallet
