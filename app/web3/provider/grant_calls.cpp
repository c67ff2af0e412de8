/*
 * Decodes call data into a token grant and builds the rows that describe it. readGrantCall works
 * on the bytes alone, with no network; readTokenFacts then asks the contract three questions, one
 * after another, and grantRows joins both results. Until the answers are in, grantRowsLoading runs
 * the same grantRows with empty facts, so a change of rows there shows in both states. Nothing is
 * kept between calls.
 */
#include "app/web3/provider/grant_calls.h"

#include "app/core/l10n/app_strings.h"
#include "app/wallet/services/blockchain/json_rpc.h"
#include "app/wallet/services/chain/amount.h"
#include "app/wallet/services/chain/erc20_abi.h"
#include "app/wallet/storage/keys/eth_address.h"
#include "app/wallet/storage/keys/hex_codec.h"

namespace qv::web3 {

namespace {

constexpr int kWord = 32;
// The largest decimals whose unit still fits a uint256.
constexpr int kMostDecimals = 77;

wallet::BigInt wordValue(const QByteArray &word)
{
    // Big-endian: the bytes 01 00 give (1 << 8) | 0 = 256. The cast matters where char is signed:
    // a byte ff would otherwise enter as -1 and spoil the value.
    wallet::BigInt value = 0;
    for (const char c : word)
        value = (value << 8) | static_cast<unsigned char>(c);
    return value;
}

bool isUnlimited(const wallet::BigInt &value)
{
    // The largest uint160 counts as unlimited as well as the largest uint256. Only these exact
    // values match; one less is an ordinary figure.
    const wallet::BigInt max256 = (wallet::BigInt(1) << 256) - 1;
    const wallet::BigInt max160 = (wallet::BigInt(1) << 160) - 1;
    return value == max256 || value == max160;
}

QString withSymbol(const QString &key, const QString &symbol)
{
    // An empty symbol can leave two spaces or a trailing one in the text; simplified() closes
    // them, and also folds line breaks inside a symbol.
    return AppStrings::f(key, {{QStringLiteral("symbol"), symbol}}).simplified();
}

// The figure of an amount of the token in full, with why it is only the raw
// integer, and with a warning when it is an unlimited one.
DetailItem amountItem(const QString &label, const wallet::BigInt &amount, const TokenFacts &facts)
{
    DetailItem item{label, facts.decimals ? wallet::bigIntToDecimal(amount, *facts.decimals) : wallet::toDecimalText(amount),
                    std::nullopt};
    // Both notes can apply at once, one per line. With neither, item.note stays unset instead of
    // holding an empty text.
    QStringList notes;
    if (isUnlimited(amount))
        notes << AppStrings::s(QStringLiteral("web3.grant.unlimitedNote"));
    if (!facts.decimals)
        notes << AppStrings::s(QStringLiteral("web3.grant.decimalsUnknown"));
    if (!notes.isEmpty())
        item.note = notes.join(u'\n');
    return item;
}

// `rpc` is held by reference across the await, so it must outlive the task; readTokenFacts keeps
// it in its own frame and awaits each call. A failed call and an answer that is not a string both
// give none.
QCoro::Task<std::optional<wallet::Bytes>> callContract(wallet::JsonRpc &rpc, QString contract, wallet::Bytes data)
{
    Json tx = Json::object();
    tx["to"] = json::utf8(contract);
    tx["data"] = json::utf8(wallet::hex::encode(data, true));
    Json params = Json::array({tx, Json(std::string("latest"))});
    const QString method = QStringLiteral("eth_call");
    const wallet::Result<Json> answer = co_await rpc.call(method, std::move(params));
    if (!answer || !answer.value().is_string())
        co_return std::nullopt;
    co_return wallet::hex::decode(json::qstr(answer.value().get<std::string>()));
}

} // namespace

std::optional<GrantCall> readGrantCall(const QByteArray &data)
{
    // Selector plus two words, 4 + 64 = 68 bytes exactly: shorter data and data with trailing
    // bytes are both refused.
    if (data.size() != 4 + 2 * kWord)
        return std::nullopt;
    // toHex() writes lower case, so the selectors compared below must be lower case too.
    const QByteArray selector = data.left(4).toHex();
    GrantCall call;
    if (selector == "095ea7b3") // approve(address,uint256)
        call.kind = GrantCall::Kind::approve;
    else if (selector == "39509351") // increaseAllowance(address,uint256)
        call.kind = GrantCall::Kind::increaseAllowance;
    else if (selector == "a22cb465") // setApprovalForAll(address,bool)
        call.kind = GrantCall::Kind::approveAll;
    else
        return std::nullopt;
    // An address sits in the last 20 bytes of its word. The 12 bytes before it must be zero, or
    // the word is not a plain address and the call is refused.
    const QByteArray first = data.mid(4, kWord);
    if (first.left(12) != QByteArray(12, '\0'))
        return std::nullopt;
    const auto spender = wallet::parseEthAddress(QStringLiteral("0x") + QString::fromLatin1(first.mid(12).toHex()));
    if (!spender)
        return std::nullopt;
    call.spender = wallet::toChecksumAddress(*spender);
    call.amount = data.mid(4 + kWord, kWord);
    // An ABI bool is 0 or 1. Refusing the rest here lets grantRows read every value but 1 as a
    // withdrawal.
    if (call.kind == GrantCall::Kind::approveAll && wordValue(call.amount) > 1)
        return std::nullopt;
    return call;
}

QCoro::Task<TokenFacts> readTokenFacts(std::shared_ptr<wallet::RpcService> node, QString contract)
{
    // Each answer fills its own field, so one failed read leaves the others intact. `name` is not
    // asked for here and stays empty.
    TokenFacts facts;
    if (!node)
        co_return facts;
    wallet::JsonRpc rpc(std::move(node));
    // supportsInterface(0x80ac58cd): ERC-721.
    wallet::Bytes erc165 = {0x01, 0xff, 0xc9, 0xa7, 0x80, 0xac, 0x58, 0xcd};
    // The bytes4 argument is left-aligned in its word: 4 selector bytes, 4 of the interface id,
    // then 28 zeros make 36.
    erc165.resize(4 + kWord, 0);
    if (const auto out = co_await callContract(rpc, contract, erc165))
        facts.nft = wallet::erc20::decodeBool(*out).value_or(false);
    if (const auto out = co_await callContract(rpc, contract, wallet::erc20::decimalsCall())) {
        const auto decimals = wallet::erc20::decodeUint256(*out);
        // The bound is checked before the narrowing to int. A reply of 18 is kept; 78 leaves
        // decimals unset, and amountItem then shows the raw integer.
        if (decimals && *decimals <= kMostDecimals)
            facts.decimals = int(*decimals);
    }
    // The symbol is the contract's own text, so its length is cut to 32 QChars before it reaches a
    // title.
    if (const auto out = co_await callContract(rpc, contract, wallet::erc20::symbolCall()))
        facts.symbol = wallet::erc20::decodeString(*out).value_or(QString()).trimmed().left(32);
    co_return facts;
}

GrantRows grantRows(const GrantCall &call, const TokenFacts &facts, const std::function<QString(const QString &)> &text)
{
    GrantRows rows;
    const wallet::BigInt amount = wordValue(call.amount);
    rows.items << DetailItem{text(QStringLiteral("contract_address")), call.spender, facts.name};
    switch (call.kind) {
    case GrantCall::Kind::approve:
        // ERC-20 and ERC-721 share the approve selector, so only the contract's ERC-165 answer
        // tells whether the word is an amount or a token id. An id is shown whole, never scaled by
        // decimals.
        if (facts.nft) {
            rows.subtitle = withSymbol(QStringLiteral("web3.grant.nftTitle"), facts.symbol);
            rows.items << DetailItem{AppStrings::s(QStringLiteral("web3.grant.tokenId")), wallet::toDecimalText(amount),
                                     std::nullopt};
        } else {
            rows.subtitle = text(QStringLiteral("request_token_approve")).replace(QStringLiteral("{symbol}"), facts.symbol);
            rows.items << amountItem(text(QStringLiteral("approve_amount")), amount, facts);
        }
        break;
    case GrantCall::Kind::increaseAllowance:
        rows.subtitle = withSymbol(QStringLiteral("web3.grant.increaseTitle"), facts.symbol);
        rows.items << amountItem(AppStrings::s(QStringLiteral("web3.grant.increase")), amount, facts);
        break;
    case GrantCall::Kind::approveAll: {
        const bool granted = amount == 1;
        rows.subtitle = withSymbol(granted ? QStringLiteral("web3.grant.allTitle") : QStringLiteral("web3.grant.revokeAllTitle"),
                                   facts.symbol);
        rows.items << DetailItem{AppStrings::s(QStringLiteral("web3.grant.scope")),
                                 AppStrings::s(granted ? QStringLiteral("web3.grant.allTokens")
                                                       : QStringLiteral("web3.grant.allRevoked")),
                                 std::nullopt};
        break;
    }
    }
    return rows;
}

GrantRows grantRowsLoading(const GrantCall &call, const std::function<QString(const QString &)> &text)
{
    // With empty facts an approve is laid out as an ERC-20 amount, even if the contract later
    // turns out to be ERC-721.
    GrantRows rows = grantRows(call, TokenFacts{}, text);
    const QString loading = text(QStringLiteral("loading")) + QStringLiteral("...");
    rows.subtitle.clear(); // the sheet keeps what it says of the target until the contract answered
    // approveAll needs no answer for its scope row, which the call data settles. For the other
    // kinds the last row holds the raw integer and a note on unknown decimals; both give way to
    // the loading text. The size check keeps the spender row from being overwritten.
    if (call.kind != GrantCall::Kind::approveAll && rows.items.size() > 1) {
        rows.items.last().value = loading;
        rows.items.last().note.reset();
    }
    return rows;
}

} // namespace qv::web3
