#pragma once

// What a page's call grants to someone else, read before the person signs it:
// an ERC-20 approve or allowance increase (an amount of the token), an
// ERC-721 approve (one token id) and setApprovalForAll (every token of the
// collection). The token's decimals, symbol and kind come from the contract
// itself; a figure is never shown in decimals that were only guessed.
//
// Main thread.

#include "app/web3/provider/web3_dialog_manager.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qv::wallet {
class RpcService;
}

namespace qv::web3 {

struct GrantCall
{
    enum class Kind { approve, increaseAllowance, approveAll };
    Kind kind = Kind::approve;
    QString spender;   // EIP-55
    QByteArray amount; // the second argument's 32-byte word (approveAll: 0 or 1)
};

// The call in `data` when it is one of the grants above with a sound
// encoding; none otherwise.
[[nodiscard]] std::optional<GrantCall> readGrantCall(const QByteArray &data);

// What the contract says of itself; every read may fail on its own.
struct TokenFacts
{
    std::optional<int> decimals; // none: not answered, or not a sane figure
    QString symbol;
    bool nft = false; // answers ERC-165 for ERC-721
    QString name;     // the wallet's own token row, when it has one
};

// Asks the contract at `contract` (eth_call at "latest"). Never fails: what
// cannot be read stays unset.
QCoro::Task<TokenFacts> readTokenFacts(std::shared_ptr<wallet::RpcService> node, QString contract);

// The sheet's subtitle and rows for `call`; `text` is the wallet table. The
// rows hold no figure in guessed decimals: without decimals the raw integer
// is shown and said to be one.
struct GrantRows
{
    QString subtitle;
    QList<DetailItem> items;
};
[[nodiscard]] GrantRows grantRows(const GrantCall &call, const TokenFacts &facts,
                                  const std::function<QString(const QString &)> &text);
// The rows while the contract is still being asked.
[[nodiscard]] GrantRows grantRowsLoading(const GrantCall &call, const std::function<QString(const QString &)> &text);

} // namespace qv::web3
