#pragma once

#include "tests/fakes/fake_http_responder.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QWebSocket;
class QWebSocketServer;

// A fake EVM node on 127.0.0.1 that speaks JSON-RPC 2.0 over HTTP POST (every
// path is a node URL of its own, so one fake serves a list of "nodes") and over
// a WebSocket (wsUrl()). It answers the methods the wallet sends from a small
// scripted chain state, decodes the raw transactions it is sent (legacy and
// EIP-1559), and takes scripted faults: per-path delays, hangs and HTTP errors
// (FakeHttpResponder faults), a JSON-RPC error per path, send rejections
// ("underpriced" and any other message) and receipts that appear after N polls.
class FakeEvmNode : public FakeHttpResponder
{
    Q_OBJECT
public:
    // Numbers are decimal texts so the fake needs no big-integer library.
    struct SentTransaction
    {
        QString raw;   // "0x..."
        QString hash;  // Keccak-256 of raw
        int type = 0;  // 0 legacy, 2 EIP-1559
        QString chainId, nonce, gasLimit, to, value, data;
        QString gasPrice;                          // legacy
        QString maxPriorityFeePerGas, maxFeePerGas; // EIP-1559
        bool accepted = false;
    };
    struct Call
    {
        QString path; // HTTP path, or "ws" for the WebSocket
        QString method;
        Json params;
        Json id;
    };

    explicit FakeEvmNode(QObject *parent = nullptr);
    ~FakeEvmNode() override;

    // Starts HTTP and WebSocket listeners.
    bool listenAll();
    QString url(const QString &path = QStringLiteral("/")) const { return origin() + path; }
    QString wsUrl() const;

    // Chain state (decimal texts).
    QString chainId = QStringLiteral("31337");
    QString gasPrice = QStringLiteral("11000000000"); // the base fee and a 1 gwei tip
    bool gasPriceFails = false;
    QString priorityFee = QStringLiteral("1000000000"); // eth_maxPriorityFeePerGas; empty: the method fails
    Json feeHistory; // the eth_feeHistory result; default: 20 blocks with a base fee
    QString gasEstimate = QStringLiteral("21000");
    std::optional<QString> estimateError; // eth_estimateGas fails with this message
    QString latestNonce = QStringLiteral("0");
    QString pendingNonce = QStringLiteral("0");
    QString blockNumber = QStringLiteral("100");
    QHash<QString, QString> balances; // lower-case address -> wei
    // lower-case contract -> (call data hex without arguments prefix match -> result hex)
    QHash<QString, QHash<QString, QString>> callResults;
    int receiptAfterPolls = 0; // polls answered null before the receipt; -1: never
    QString receiptStatus = QStringLiteral("0x1");
    // Receipts by lower-case hash, answered as they stand (before sent transactions).
    QHash<QString, Json> receipts;
    // Transactions in the node's pool by lower-case hash -> nonce (decimal),
    // answered by eth_getTransactionByHash (before sent transactions).
    QHash<QString, QString> poolNonces;
    // eth_sendRawTransaction answers with this hash and keeps nothing (a lying node).
    std::optional<QString> sendAnswerHash;
    // The next sends (over HTTP) are taken, but their answers are lost (the
    // connection closes without one).
    int loseSendAnswers = 0;

    // Every request to `path` gets a JSON-RPC error (HTTP 200).
    void setRpcError(const QString &path, int code, const QString &message);
    // Requests to `path` are answered again.
    void clearRpcError(const QString &path) { m_rpcErrors.remove(path); }
    // The next sends fail with these messages, front first.
    void scriptSendErrors(const QStringList &messages) { m_sendErrors = messages; }
    // Every request to `path` waits `ms` before it is answered (HTTP).
    void setPathDelay(const QString &path, int ms, int count = 200);
    // WebSocket replies wait this long; replies of requests that arrive in one
    // burst go out in reverse order when `reverse` is set.
    void setWsDelay(int ms, bool reverse = false)
    {
        m_wsDelayMs = ms;
        m_wsReverse = reverse;
    }

    const QList<Call> &calls() const { return m_calls; }
    QList<Call> callsOf(const QString &method) const;
    const QList<SentTransaction> &sent() const { return m_sent; }
    int wsConnections() const { return m_wsConnections; }
    int wsOpenConnections() const;
    int wsBinaryFrames() const { return m_wsBinaryFrames; }

    // Decodes a signed raw transaction; none when it does not decode.
    static std::optional<SentTransaction> decodeRaw(const QString &rawHex);

protected:
    Reply handle(const Request &request) override;

private:
    Json dispatch(const QString &path, const Json &request);
    Json result(const QString &method, const Json &params, std::optional<Json> &error);
    void onWsConnection();
    void onWsFrame(QWebSocket *socket, const QByteArray &frame);

    QHash<QString, QPair<int, QString>> m_rpcErrors;
    QStringList m_sendErrors;
    QList<Call> m_calls;
    QList<SentTransaction> m_sent;
    QHash<QString, int> m_receiptPolls;
    QWebSocketServer *m_ws = nullptr;
    QList<QPointer<QWebSocket>> m_wsSockets;
    int m_wsConnections = 0;
    int m_wsBinaryFrames = 0;
    int m_wsDelayMs = 0;
    bool m_wsReverse = false;
    QList<QPair<QPointer<QWebSocket>, QByteArray>> m_wsBurst;
};
