/*
 * Encodes and decodes the contract call data of ERC-20 tokens: a 4-byte selector followed by
 * 32-byte big-endian words. Erc20Abi::create fills the function table that transferData and
 * functionFromSelectorHex search, and selectors are computed from the names and types in that
 * table. The helpers in the erc20 namespace build the read calls and decode their answers,
 * checking sizes before they touch a word. Anything that does not fit the encoding gives an empty
 * optional.
 */
#include "app/wallet/services/chain/erc20_abi.h"

#include "app/wallet/services/chain/rlp.h"
#include "app/wallet/storage/keys/crypto_hash.h"
#include "app/wallet/storage/keys/hex_codec.h"

#include <algorithm>

namespace qv::wallet {

namespace {

constexpr std::size_t kWord = 32;

using Word = std::array<unsigned char, kWord>;

// Right-aligns the number in a zeroed word: 258 ends in the bytes 01 02 after 30 zeros. The range
// check comes first because a number longer than 32 bytes would make the copy start before the
// word.
std::optional<Word> uintWord(const BigInt &value)
{
    if (value < 0 || value >= (BigInt(1) << 256))
        return std::nullopt;
    const Bytes raw = rlp::uintBytes(value);
    Word word{};
    std::copy(raw.begin(), raw.end(), word.begin() + static_cast<std::ptrdiff_t>(kWord - raw.size()));
    return word;
}

// An address fills the last 20 bytes, and the 12 before it stay zero as padding.
Word addressWord(const Address20 &address)
{
    Word word{};
    std::copy(address.begin(), address.end(), word.begin() + 12);
    return word;
}

void append(Bytes &out, const auto &bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Reads exactly 32 bytes, most significant first. The caller must have checked that they are
// there.
BigInt wordValue(const unsigned char *word)
{
    BigInt v;
    import_bits(v, word, word + kWord, 8, true);
    return v;
}

// For a function without arguments the selector is the whole call data; balanceOfCall appends its
// argument word to it.
Bytes callOf(const QString &signature)
{
    const Selector s = functionSelector(signature);
    return Bytes(s.begin(), s.end());
}

} // namespace

// The text is hashed byte for byte, so a space or "uint" in place of "uint256" would give another
// selector.
Selector functionSelector(const QString &signature)
{
    const QByteArray text = signature.toUtf8();
    const Hash32 digest = keccak256(bytesOf(text));
    return {digest[0], digest[1], digest[2], digest[3]};
}

// Parameter names and the output type stay out, since the selector depends only on the name and
// the input types.
QString AbiFunction::signature() const
{
    QStringList types;
    for (const AbiParameter &p : inputs)
        types << p.type;
    return name + QLatin1Char('(') + types.join(QLatin1Char(',')) + QLatin1Char(')');
}

Selector AbiFunction::selector() const
{
    return functionSelector(signature());
}

QString AbiValue::toText() const
{
    // The filled optional decides, not the type text, so whoever builds an address value must set
    // it.
    if (address)
        return toChecksumAddress(*address);
    return toDecimalText(number);
}

Erc20Abi Erc20Abi::create()
{
    const QString address = QStringLiteral("address");
    const QString uint = QStringLiteral("uint256");
    Erc20Abi abi;
    // These names and types feed the selectors, and transferData finds its entry by the name
    // "transfer"; changing one changes which calls are built and recognised.
    abi.m_functions = {
        {QStringLiteral("approve"), {{QStringLiteral("spender"), address}, {QStringLiteral("value"), uint}},
         QStringLiteral("bool"), false},
        {QStringLiteral("transfer"), {{QStringLiteral("to"), address}, {QStringLiteral("value"), uint}},
         QStringLiteral("bool"), false},
        {QStringLiteral("transferFrom"),
         {{QStringLiteral("from"), address}, {QStringLiteral("to"), address}, {QStringLiteral("value"), uint}},
         QStringLiteral("bool"), false},
    };
    return abi;
}

std::optional<Bytes> Erc20Abi::transferData(const Address20 &recipient, const BigInt &value) const
{
    const auto it = std::find_if(m_functions.begin(), m_functions.end(),
                                 [](const AbiFunction &f) { return f.name == QLatin1String("transfer"); });
    const auto amount = uintWord(value);
    if (it == m_functions.end() || !amount)
        return std::nullopt;
    // The result is 4 + 32 + 32 = 68 bytes, in the order of the function's inputs.
    Bytes out;
    append(out, it->selector());
    append(out, addressWord(recipient));
    append(out, *amount);
    return out;
}

std::optional<Bytes> Erc20Abi::transferData(const QString &recipient, const BigInt &value) const
{
    const auto address = parseEthAddress(recipient);
    if (!address)
        return std::nullopt;
    return transferData(*address, value);
}

std::optional<FunctionFromSelector> Erc20Abi::functionFromSelectorHex(const QString &hexData) const
{
    const auto data = hex::decode(hexData);
    // At least four bytes must exist before the selector is read from them.
    if (!data || data->size() < 4)
        return std::nullopt;
    const Selector selector{(*data)[0], (*data)[1], (*data)[2], (*data)[3]};
    for (const AbiFunction &function : m_functions) {
        if (function.selector() != selector)
            continue;
        // A lower bound only: transfer needs 4 + 2 × 32 = 68 bytes and transferFrom 100, and extra
        // bytes after the arguments are ignored.
        if (data->size() < 4 + function.inputs.size() * kWord)
            return std::nullopt;
        FunctionFromSelector out{function, {}};
        for (std::size_t i = 0; i < function.inputs.size(); ++i) {
            // Argument i starts at 4 + 32i, so the second one is at byte 36. This holds because
            // address and uint256 each take one word in place; a dynamic type would store an
            // offset there instead.
            const unsigned char *word = data->data() + 4 + i * kWord;
            AbiValue value{function.inputs[i].type, std::nullopt, 0};
            if (value.type == QLatin1String("address")) {
                if (std::any_of(word, word + 12, [](unsigned char b) { return b != 0; }))
                    return std::nullopt; // dirty padding: not a valid address encoding
                Address20 address{};
                std::copy(word + 12, word + kWord, address.begin());
                value.address = address;
            } else {
                value.number = wordValue(word);
            }
            out.args.push_back(std::move(value));
        }
        return out;
    }
    return std::nullopt;
}

namespace erc20 {

Bytes balanceOfCall(const Address20 &owner)
{
    Bytes out = callOf(QStringLiteral("balanceOf(address)"));
    append(out, addressWord(owner));
    return out;
}

Bytes decimalsCall()
{
    return callOf(QStringLiteral("decimals()"));
}

Bytes symbolCall()
{
    return callOf(QStringLiteral("symbol()"));
}

std::optional<BigInt> decodeUint256(const Bytes &output)
{
    // Longer answers are accepted and only their first word is read. An empty answer, as a call to
    // an address without code returns, gives none rather than 0.
    if (output.size() < kWord)
        return std::nullopt;
    return wordValue(output.data());
}

std::optional<bool> decodeBool(const Bytes &output)
{
    const auto value = decodeUint256(output);
    // The ABI encodes a bool as 0 or 1, so any other number is refused instead of being taken as
    // true.
    if (!value || *value > 1)
        return std::nullopt;
    return *value == 1;
}

std::optional<QString> decodeString(const Bytes &output)
{
    const auto offset = decodeUint256(output);
    // The offset is compared as a big integer before the cast, so a huge one cannot be cut to a
    // small one, and the subtraction cannot wrap. At least 32 bytes must remain for the length
    // word.
    if (!offset || *offset > output.size() || output.size() - static_cast<std::size_t>(*offset) < kWord)
        return std::nullopt;
    const auto start = static_cast<std::size_t>(*offset);
    const BigInt length = wordValue(output.data() + start);
    // With 96 bytes and offset 32, 96 - 32 - 32 = 32 text bytes are available, so a length of 33
    // fails. The check above keeps this subtraction from wrapping.
    if (length > output.size() - start - kWord)
        return std::nullopt;
    const auto *text = reinterpret_cast<const char *>(output.data() + start + kWord);
    // Only the stated length is read, which leaves out the zero padding after the text.
    return QString::fromUtf8(text, static_cast<qsizetype>(length));
}

} // namespace erc20

} // namespace qv::wallet
