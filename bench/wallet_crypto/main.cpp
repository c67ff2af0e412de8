// Addresses derived per second from one seed (m/44'/60'/0'/0/i, each from the
// master node, with the EIP-55 address) and EIP-1559 transactions signed per
// second: the wallet's functions against the same steps written directly on
// OpenSSL (HMAC-SHA512) and libsecp256k1. Keccak-256 is Qt's in both.
//
// The direct signing loop hashes a prepared payload and signs it; the wallet's
// also RLP-encodes the transaction and verifies each signature before use.

#include "app/wallet/services/chain/evm_transaction.h"
#include "app/wallet/storage/keys/bip32.h"
#include "app/wallet/storage/keys/bip39.h"
#include "app/wallet/storage/keys/blockchain_type.h"
#include "app/wallet/storage/keys/core_mnemonic.h"
#include "app/wallet/storage/keys/crypto_hash.h"
#include "app/wallet/storage/keys/eth_address.h"
#include "app/wallet/storage/keys/hex_codec.h"
#include "app/wallet/storage/keys/wallet_account.h"
#include "testutil/program_usage.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <secp256k1.h>
#include <secp256k1_recovery.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace qv::wallet;

namespace {

// Checks that the wallet's code and a hand-written derivation give the same first address, then
// times address derivation and transaction signing through each. The direct side walks the path
// from the seed with HMAC-SHA512 and key tweaks, hashes the public key and applies the checksum
// case. A shared timing function calls each step with a running index, so both sides work on the
// same accounts and nonces. The steps feed part of their results into this volatile variable, so
// the compiler can't drop the work.
volatile unsigned sink = 0; // keeps results alive

// The warm-up calls the step count / 10 + 1 times, 501 times for a count of 5000, and the timed
// loop then starts again at index 0. Steps must therefore accept a repeated index, and index 0
// even when the count is 0.
double perSecond(int count, const std::function<void(int)> &step)
{
    for (int i = 0; i < count / 10 + 1; ++i) // warm-up
        step(i);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
        step(i);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return count / elapsed.count();
}

void line(const char *what, double ours, double direct)
{
    std::printf("%-28s wallet %10.0f/s   direct %10.0f/s   ratio wallet/direct %.2f\n", what, ours, direct,
                ours / direct);
}

// --- the direct steps ----------------------------------------------------------

struct Node
{
    // Private key of this node, the left half of the HMAC output for the master node.
    unsigned char key[32];
    // Chain code, the right half of the HMAC output. It is the HMAC key when a child is derived.
    unsigned char chain[32];
};

void hmac512(const unsigned char *key, std::size_t keyLength, const unsigned char *data, std::size_t length,
             unsigned char out[64])
{
    unsigned int outLength = 0;
    HMAC(EVP_sha512(), key, static_cast<int>(keyLength), data, length, out, &outLength);
}

// One BIP-32 private derivation step. The HMAC input is 33 bytes of key material and a 4-byte
// index, 37 in all. It returns false if the parent key is invalid or the tweak gives no valid key,
// and the child must not be used then.
bool directChild(const secp256k1_context *ctx, const Node &parent, std::uint32_t index, Node &child)
{
    unsigned char data[37];
    // The top bit marks a hardened index, which hashes the private key behind a zero byte. Other
    // indexes hash the compressed public key. Both forms fill exactly 33 bytes.
    if (index & 0x80000000u) {
        data[0] = 0;
        std::memcpy(data + 1, parent.key, 32);
    } else {
        secp256k1_pubkey pub;
        size_t length = 33;
        if (!secp256k1_ec_pubkey_create(ctx, &pub, parent.key))
            return false;
        secp256k1_ec_pubkey_serialize(ctx, data, &length, &pub, SECP256K1_EC_COMPRESSED);
    }
    // The index goes in with its highest byte first: 0x8000002c becomes 80 00 00 2c.
    for (int i = 0; i < 4; ++i)
        data[33 + i] = static_cast<unsigned char>(index >> (24 - 8 * i));
    unsigned char i64[64];
    hmac512(parent.chain, 32, data, sizeof data, i64);
    // The tweak is added in place, modulo the curve order, so the child key has to start as a copy
    // of the parent's.
    std::memcpy(child.key, parent.key, 32);
    std::memcpy(child.chain, i64 + 32, 32);
    return secp256k1_ec_seckey_tweak_add(ctx, child.key, i64) == 1;
}

std::string directAddress(const secp256k1_context *ctx, const SecureBytes &seed, std::uint32_t index)
{
    unsigned char i64[64];
    // BIP-32 makes the master node with this fixed text as the HMAC key. The length of 12 leaves
    // out the terminating zero.
    hmac512(reinterpret_cast<const unsigned char *>("Bitcoin seed"), 12, seed.data(), seed.size(), i64);
    Node node;
    std::memcpy(node.key, i64, 32);
    std::memcpy(node.chain, i64 + 32, 32);
    // The hardened steps are 0x80000000 plus the number: 44 is 0x2c and 60 is 0x3c.
    const std::uint32_t path[] = {0x8000002c, 0x8000003c, 0x80000000, 0, index};
    for (std::uint32_t step : path) {
        Node child;
        if (!directChild(ctx, node, step, child))
            return {};
        node = child;
    }
    secp256k1_pubkey pub;
    unsigned char full[65];
    size_t length = sizeof full;
    if (!secp256k1_ec_pubkey_create(ctx, &pub, node.key))
        return {};
    secp256k1_ec_pubkey_serialize(ctx, full, &length, &pub, SECP256K1_EC_UNCOMPRESSED);
    // Skips the first byte of the uncompressed key, the format prefix 0x04, and hashes only the
    // two 32-byte coordinates. The address is the last 20 bytes of the hash, which the loop below
    // turns into hex.
    const Hash32 digest = keccak256(ByteView(full + 1, 64));
    static const char digits[] = "0123456789abcdef";
    std::string lower;
    for (int i = 12; i < 32; ++i) {
        lower += digits[digest[static_cast<std::size_t>(i)] >> 4];
        lower += digits[digest[static_cast<std::size_t>(i)] & 15];
    }
    // The checksum hashes the 40 lower-case hex characters as text, without "0x".
    const Hash32 check = keccak256(bytesOf(lower));
    std::string out = "0x";
    for (int i = 0; i < 40; ++i) {
        // Character i is paired with hex digit i of the hash: the high half of byte i / 2 for an
        // even i, the low half for an odd one. A letter whose digit is 8 or more is raised by
        // subtracting 32, so 'a' (97) becomes 'A' (65). Decimal digits stay as they are.
        const int nibble = (check[static_cast<std::size_t>(i / 2)] >> (i % 2 ? 0 : 4)) & 15;
        const char c = lower[static_cast<std::size_t>(i)];
        out += (c >= 'a' && nibble >= 8) ? static_cast<char>(c - 32) : c;
    }
    return out;
}

// Only the nonce differs from one call to the next, so each index gives its own payload and hash
// while the amount of work stays nearly the same.
EvmTransaction transferTx(int nonce)
{
    EvmTransaction tx;
    tx.mode = FeeMode::eip1559;
    tx.chainId = 1;
    tx.nonce = nonce;
    tx.maxPriorityFeePerGas = BigInt(1000000000);
    tx.maxFeePerGas = BigInt(19800000000ULL);
    tx.gasLimit = 37800;
    tx.to = parseEthAddress(QStringLiteral("0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed"));
    tx.value = BigInt("1000000000000000000");
    return tx;
}

} // namespace

const char *const kUsage =
    "usage: bench_wallet_crypto [ADDRESSES [TRANSACTIONS]]\n"
    "Addresses derived and EIP-1559 transactions signed per second, the wallet's code against\n"
    "OpenSSL and libsecp256k1 called directly (defaults: 2000 addresses, 5000 transactions).\n";

int main(int argc, char **argv)
{
    qv::program::benchArguments(argc, argv, kUsage, 2);
    const int addresses = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int transactions = argc > 2 ? std::atoi(argv[2]) : 5000;

    const auto mnemonic = CoreMnemonic::importWords(
        "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
    const secp256k1_context *ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
    if (!mnemonic || !ctx) {
        std::fprintf(stderr, "bench setup failed\n");
        return 1;
    }

    // The two paths must agree before they are timed.
    const QString ours0 = WalletAccount(QStringLiteral("evm"), 0,
                                        mnemonic->derivePrivateKey(getBip44Path(BlockchainType::evm, 0)).value())
                              .address()
                              .value();
    // A failed direct derivation returns an empty string, which also ends the run here.
    if (ours0.toStdString() != directAddress(ctx, mnemonic->seed(), 0)) {
        std::fprintf(stderr, "address mismatch\n");
        return 1;
    }

    std::printf("wallet crypto benchmark: %d addresses, %d transactions\n", addresses, transactions);
    const double oursDerive = perSecond(addresses, [&](int i) {
        const auto key = mnemonic->derivePrivateKey(getBip44Path(BlockchainType::evm, static_cast<quint32>(i)));
        const auto address = WalletAccount(QStringLiteral("evm"), static_cast<quint32>(i), key.value()).address();
        sink = sink + static_cast<unsigned>(address.value().size());
    });
    const double directDerive = perSecond(addresses, [&](int i) {
        sink = sink + static_cast<unsigned>(directAddress(ctx, mnemonic->seed(), static_cast<std::uint32_t>(i)).size());
    });
    line("addresses derived", oursDerive, directDerive);

    // Derived once outside the timing, so the signing rates contain no key derivation.
    const auto key = mnemonic->derivePrivateKey(getBip44Path(BlockchainType::evm, 0)).value();
    const double oursSign = perSecond(transactions, [&](int i) {
        const auto signedTx = signTransaction(transferTx(i), key);
        sink = sink + signedTx.value().raw[1];
    });
    std::vector<Bytes> payloads;
    // Encoded ahead of the timing. The count covers the indexes of both the warm-up and the timed
    // loop, and leaves one payload for the warm-up when no transactions are asked for.
    for (int i = 0; i < transactions + transactions / 10 + 1; ++i)
        payloads.push_back(signingPayload(transferTx(i)).value());
    const SecureBytes &secret = key.exportPrivateKey();
    const double directSign = perSecond(transactions, [&](int i) {
        Bytes &payload = payloads[static_cast<std::size_t>(i)];
        const Hash32 digest = keccak256(payload);
        secp256k1_ecdsa_recoverable_signature sig;
        // The null nonce function selects the library's default, a deterministic nonce, so the
        // same payload and key give the same signature.
        secp256k1_ecdsa_sign_recoverable(ctx, &sig, digest.data(), secret.data(), nullptr, nullptr);
        unsigned char compact[64];
        int recid = 0;
        secp256k1_ecdsa_recoverable_signature_serialize_compact(ctx, compact, &recid, &sig);
        Bytes raw(payload);
        raw.insert(raw.end(), compact, compact + 64);
        raw.push_back(static_cast<unsigned char>(recid));
        sink = sink + keccak256(raw)[0];
    });
    line("transactions signed", oursSign, directSign);

    // The context is held as a pointer to const, but the library destroys it through a non-const
    // one.
    secp256k1_context_destroy(const_cast<secp256k1_context *>(ctx));
    return 0;
}
