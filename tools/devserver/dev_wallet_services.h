#pragma once

#include "fakes/fake_http_responder.h"
#include "fakes/fake_wallet_backend.h"
#include "tools/devserver/dev_node_state.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class DevPorts;

// The wallet's side of the development server:
// - the wallet back end (device login, remote configuration) on its own
//   origin ("wallet.api_base");
// - the partner's chain-data API ("wallet.chain_data_base") serving one chain,
//   the local EVM node: its chain list, token list and info (the chain coin
//   only), balances read from the node (whole coins, decimal text) and the
//   account's history read from the node (coin transfers and ERC-20
//   Transfer events, newest first);
// - the local node itself (anvil, chain id 31337) when its binary is given,
//   started on 127.0.0.1 and ended with the server however the server ends
//   (the node is its child, asked to end when its parent goes); its state is
//   kept in a file (taken from the node's dump every few seconds and at its
//   end, see DevNodeState) so funded accounts and mined transactions survive
//   a restart. A node an earlier server left running on the state is ended
//   before this one starts its own. A node that ends while the server runs is
//   started again on its port and state; one that cannot be is reported
//   through `nodeLost`.
//
// Everything listens on 127.0.0.1 only. The chain-data API takes any bearer
// token: it is a development stand-in.
class DevChainData : public FakeHttpResponder
{
    Q_OBJECT
public:
    static constexpr const char *kChainId = "31337";

    explicit DevChainData(QObject *parent = nullptr) : FakeHttpResponder(parent) {}

    // The node's JSON-RPC address; empty: no local chain is served.
    QString nodeUrl;

    // The chain object of the local node in the service's form.
    Json localChain() const;
    // "eth_getBalance" of `address` as wei, or none when the node does not answer.
    std::optional<QString> nodeBalanceWei(const QString &address) const;
    // The history of `address` in the service's form: coin transfers of the
    // last blocks and ERC-20 Transfer events from or to it, newest first, at
    // most `limit` items.
    Json transactionsOf(const QString &address, int limit) const;

protected:
    Reply handle(const Request &request) override;
};

class DevWalletServices
{
public:
    struct Options
    {
        QString anvil;       // the anvil binary; empty or missing: no local chain
        QString stateFile;   // anvil's state file
        quint16 nodePort = 0; // 0: a free port
        quint16 backendPort = 0;   // the wallet back end's; 0: a free port
        quint16 chainDataPort = 0; // the chain-data API's; 0: a free port
        // Remembers the ports ("node", "wallet.api", "chain_data"); none: the
        // ports above as they stand.
        DevPorts *ports = nullptr;
        // The chain starts anew: what the state file holds is dropped.
        bool freshState = false;
    };

    DevWalletServices();
    ~DevWalletServices();

    // Starts the responders and, when it can, the node. False only when a
    // responder cannot listen (`error` says why); a missing node is not an error.
    bool start(const Options &options, QString *error);

    // The client's settings for the wallet ("wallet.api_base", ...).
    Json clientConfig() const;
    bool nodeRunning() const { return !m_chainData.nodeUrl.isEmpty(); }
    QString nodeUrl() const { return m_chainData.nodeUrl; }
    // Why the node is not running (empty when it is).
    const QString &nodeProblem() const { return m_nodeProblem; }

    // The node's process id (0: none runs).
    qint64 nodeProcessId() const;

    // Lines for the server's log: the node ended and was started again, a
    // node left running was ended, a damaged state was set aside.
    std::function<void(const QString &)> log;
    // The node ended and could not be started again on its port (`why`).
    std::function<void(const QString &why)> nodeLost;
    // How long after its end the node is started again, and how many ends
    // within a minute are taken before it is given up as failing by itself.
    int restartDelayMs = 300;
    int restartsPerMinute = 5;

    DevChainData &chainData() { return m_chainData; }
    FakeWalletBackend &backend() { return m_backend; }

private:
    bool takeState(const Options &options, QString *error);
    bool startNode(const Options &options);
    bool runNode(const Options &options, quint16 port);
    void watchNode();
    void restartNode();
    void say(const QString &line) const;

    FakeWalletBackend m_backend;
    DevChainData m_chainData;
    std::unique_ptr<QProcess> m_node;
    QString m_nodeProblem;
    Options m_options;
    quint16 m_nodePort = 0;
    QString m_nodeEnd; // how the node ended, for the restart's line
    QTimer m_restart;
    std::optional<DevNodeState> m_state; // none: the node keeps no state
    QTimer m_takeDump;                   // copies the node's dump over the state
    QElapsedTimer m_restartWindow;
    int m_restartsInWindow = 0;
};
