#pragma once

#include "testutil/waited_for.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

namespace qv::test {

// What one walletcli run left: exit status (-1 when it crashed, never
// started or never ended: the test failed there), standard output and
// standard error.
struct WalletCliRun
{
    int status = -1;
    QByteArray out;
    QByteArray err;
    QJsonObject json() const { return QJsonDocument::fromJson(out).object(); }
};

// Runs the walletcli the test was built against with `input` on standard input
// and waits for it to exit.
inline WalletCliRun runWalletCli(const QStringList &args, const QByteArray &input, int timeoutMs)
{
    QProcess process;
    process.start(qEnvironmentVariable("QV_WALLETCLI_PATH"), args);
    if (!waitedFor(process.waitForStarted(), QStringLiteral("walletcli to start")))
        return {};
    process.write(input);
    process.closeWriteChannel();
    if (!waitedFor(process.waitForFinished(timeoutMs), QStringLiteral("walletcli %1 to end").arg(args.join(u' ')))) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

} // namespace qv::test
