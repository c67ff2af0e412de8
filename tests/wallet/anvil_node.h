#pragma once
// A local anvil node for tests that send real transactions: started on a
// loopback port and waited for until it answers its chain id (31337 unless
// another is asked for).
#include "app/wallet/services/blockchain/eth_client.h"

#include <QProcess>
#include <QTest>

namespace qv::test {

inline bool startAnvil(QProcess &anvil, const QString &path, quint16 port, int chain = 31337)
{
    anvil.setProcessChannelMode(QProcess::MergedChannels);
    anvil.start(path, {QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                       QString::number(port), QStringLiteral("--chain-id"), QString::number(chain),
                       QStringLiteral("--silent")});
    if (!anvil.waitForStarted()) {
        qWarning("anvil did not start: %s", qPrintable(anvil.errorString()));
        return false;
    }
    const QString rpc = QStringLiteral("http://127.0.0.1:%1").arg(port);
    std::optional<qv::wallet::BigInt> chainId;
    for (int i = 0; i < 100 && !chainId; ++i) {
        qv::wallet::EthClient client = qv::wallet::EthClient::fromUrl(rpc);
        chainId = QCoro::waitFor(client.getChainid(std::chrono::milliseconds(1000)));
        if (!chainId)
            QTest::qWait(100);
    }
    return chainId == std::optional<qv::wallet::BigInt>(chain);
}

} // namespace qv::test
