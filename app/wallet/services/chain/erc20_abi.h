#pragma once

// The wallet's ERC-20 knowledge: the call data of transfer, recognition of
// approve / transfer / transferFrom in call data from web pages, and the read
// calls balanceOf, decimals and symbol with the decoding of their outputs.

#include "app/wallet/services/chain/amount.h"
#include "app/wallet/storage/keys/eth_address.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace qv::wallet {

using Selector = std::array<unsigned char, 4>;

// First 4 bytes of the Keccak-256 of a canonical signature such as "transfer(address,uint256)".
[[nodiscard]] Selector functionSelector(const QString &signature);

struct AbiParameter
{
    QString name;
    QString type; // "address" or "uint256"
};

struct AbiFunction
{
    QString name;
    std::vector<AbiParameter> inputs;
    QString output; // "bool"
    bool constant = false;

    [[nodiscard]] QString signature() const; // "transfer(address,uint256)"
    [[nodiscard]] Selector selector() const;
};

struct AbiValue
{
    QString type;
    std::optional<Address20> address; // for "address"
    BigInt number;                    // for "uint256"

    // The EIP-55 address or the decimal number.
    [[nodiscard]] QString toText() const;
};

struct FunctionFromSelector
{
    AbiFunction function;
    std::vector<AbiValue> args;
};

class Erc20Abi
{
public:
    // approve(spender, value), transfer(to, value), transferFrom(from, to, value), in this order.
    [[nodiscard]] static Erc20Abi create();

    [[nodiscard]] const std::vector<AbiFunction> &functions() const { return m_functions; }

    // Selector + two 32-byte words; none for a value outside uint256 or without a transfer function.
    [[nodiscard]] std::optional<Bytes> transferData(const Address20 &recipient, const BigInt &value) const;
    [[nodiscard]] std::optional<Bytes> transferData(const QString &recipient, const BigInt &value) const;

    // None for bad hex, a selector of no listed function or a bad encoding.
    [[nodiscard]] std::optional<FunctionFromSelector> functionFromSelectorHex(const QString &hexData) const;

private:
    std::vector<AbiFunction> m_functions;
};

// Read calls of a token contract and the decoding of their answers.
namespace erc20 {

[[nodiscard]] Bytes balanceOfCall(const Address20 &owner);
[[nodiscard]] Bytes decimalsCall();
[[nodiscard]] Bytes symbolCall();

// The first output of an eth_call answer.
[[nodiscard]] std::optional<BigInt> decodeUint256(const Bytes &output);
[[nodiscard]] std::optional<bool> decodeBool(const Bytes &output);
// A dynamic "string" output (offset, length, UTF-8 bytes).
[[nodiscard]] std::optional<QString> decodeString(const Bytes &output);

} // namespace erc20

} // namespace qv::wallet
