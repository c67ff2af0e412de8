#pragma once

// Small helpers around EVM nodes: the node speed test, chain ids typed by the
// user or sent by pages, and hex data shown as text when it is readable.

#include "app/wallet/services/blockchain/multi_rpc_provider.h"
#include "app/wallet/services/chain/amount.h"

#include <QString>

#include <optional>

namespace qv::wallet {

struct NodeSpeedResult
{
    static constexpr qint64 kFailedDuration = 99999999;

    QString rpcUrl;
    qint64 durationMs = kFailedDuration; // a quarter of the measured time
    std::optional<qint64> blockNumber;
    bool success = false;

    // "NodeSpeedResult(rpcUrl: <url>, durationMs: <n>ms, blockNumber: <n>, success: <flag>)"
    [[nodiscard]] QString toString() const;
};

// Asks the node (no failover) for its latest block, waiting at most `timeout`.
// Never fails: a timeout or an error gives durationMs 99999999 and success false.
QCoro::Task<NodeSpeedResult> testSingleNodeSpeed(QString rpcUrl, RpcUrlResolver resolve = {},
                                                 Millis timeout = Millis(10000));

// "0x"-prefixed hex or decimal, trimmed; none for anything else.
[[nodiscard]] std::optional<BigInt> parseEip155ChainId(const QString &text);

// The strict UTF-8 decoding of "0x" hex when it is printable ASCII (tabs and
// line breaks allowed) and not blank; otherwise `text` unchanged.
[[nodiscard]] QString hexDecodeUtf8(const QString &text);

} // namespace qv::wallet
