#pragma once

// What the wallet asks about chain things a user adds by hand: a token
// contract's symbol and decimals, and the chain id a node answers. Network
// work only; the pages show the answers.
//
// Main thread.

#include "app/wallet/services/chain/amount.h"
#include "app/wallet/storage/db/wallet_rows.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

namespace qv::wallet {

class ConfigService;
class DataService;
class HalventoWalletAuth;

struct CustomTokenInfo
{
    std::optional<QString> symbol;
    std::optional<QString> decimals; // decimal text
};

// The token's symbol and decimals from the chain-data service; when it does
// not know both (a symbol and decimals above 0), the contract's own answers
// over the network's nodes and the user's own. Nothing more once `data` has
// gone.
QCoro::Task<CustomTokenInfo> lookUpCustomToken(DataService &data, const HalventoWalletAuth &auth,
                                               NetworkData network, QString contract);

// The chain id the node at `url` answers within `timeout`; none without an answer.
QCoro::Task<std::optional<BigInt>> nodeChainId(const ConfigService &config, QString url,
                                               std::chrono::milliseconds timeout);

} // namespace qv::wallet
