#pragma once

#include "app/wallet/services/blockchain/json_rpc.h"
#include "app/wallet/services/blockchain/multi_rpc_provider.h"
#include "app/wallet/services/blockchain/network_fee.h"
#include "app/wallet/services/chain/erc20_abi.h"
#include "app/wallet/services/utils/key_hex.h"
#include "app/wallet/services/utils/wallet_notice.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qv::wallet {

struct NetworkData;

// The window's modal busy indicator while a transaction is submitted.
class LoadingOverlay
{
public:
    virtual ~LoadingOverlay() = default;
    virtual void show() = 0;
    virtual void dismiss() = 0;
};

// What a submission needs from the window besides the node. Every member may be
// left empty; without privateKeyHex nothing can be signed.
struct SubmitHooks
{
    // The account's private key as hex (with or without "0x"), or none when it
    // is not available or the user cancelled the password prompt; its notice
    // (the vault entry does not open) becomes the submission's.
    std::function<QCoro::Task<KeyHex>(QString address, QString chainType, QString chainId)> privateKeyHex;
    // Analytics (DataService::trackEvent).
    std::function<void(const QString &event, const Json &params)> trackEvent;
    LoadingOverlay *loading = nullptr;
    // The most the transaction may cost in fees (fee cap or gas price × gas
    // limit, in wei); a tier or a fee raise above it is not signed. None: no limit.
    std::optional<BigInt> maxFeeWei;
    // The node took the signed transaction: its hash and the nonce it was
    // signed with, told before any wait for its receipt, so that a record of
    // it can outlast the program whatever that wait comes to.
    std::function<void(const QString &hash, std::optional<qint64> nonce)> broadcast;
};

// How a broadcast transaction stands when the submission returns.
enum class SubmitState {
    confirmed, // a receipt with status success
    pending,   // accepted by the node, no receipt within the wait: still pending
    sent,      // accepted by the node, not waited for
};

struct SubmitOutcome
{
    QString hash;
    SubmitState state = SubmitState::sent;
    // The nonce it was signed with (the history's pending check compares it
    // with the account's mined nonce).
    std::optional<qint64> nonce;
};

// How a submission ended: the outcome when the node took the transaction, none
// when it stopped; `notice` is what the user is to be told ("send transaction
// failed", the signing was cancelled, the transaction is still pending; none
// for a tier without its fees or a transfer that could not be encoded).
struct SubmitResult
{
    std::optional<SubmitOutcome> outcome;
    Notice notice;

    explicit operator bool() const { return outcome.has_value(); }
    // Only with an outcome.
    const SubmitOutcome *operator->() const { return &*outcome; }
};

// Fee estimation, signing and submission on one EVM network; one per network
// and screen. Holds no state between requests besides its provider.
class EvmService
{
public:
    static constexpr const char *kPlaceholderAddress = "0x0000000000000000000000000000000000000001";
    static constexpr Millis kReceiptPollInterval{4000};
    static constexpr Millis kReceiptTimeout{60000};
    static constexpr int kMaxSendAttempts = 4;

    // The most a transaction of `gas` may cost in fees once the submission has
    // raised them on every "underpriced" answer (× 1.125 a raise).
    [[nodiscard]] static BigInt maxFeeAfterRaises(const GasOption &gas);

    EvmService(QString chainId, std::shared_ptr<RpcService> provider);
    [[nodiscard]] static EvmService fromNetwork(const NetworkData &network, const CustomRPCManager *custom,
                                                RpcUrlResolver resolve = {});

    const QString &chainId() const { return m_chainId; }
    [[nodiscard]] std::optional<BigInt> bigintChainID() const;
    const Erc20Abi &erc20Abi() const { return m_erc20Abi; }
    const std::shared_ptr<RpcService> &provider() const { return m_provider; }

    // The three tiers of a transaction from `from` to `to` (empty: the
    // placeholder address) with `value` wei and call data; none on failure
    // (logged as "get gas fee error: ...").
    QCoro::Task<std::optional<NetworkFee>> getNetworkFee(QString from, QString to, std::optional<QString> symbol,
                                                         std::optional<double> usdPrice, std::optional<Bytes> data,
                                                         BigInt value);
    // The same, with the failure handed back (the rethrowing form).
    QCoro::Task<Result<NetworkFee>> getNetworkFeeOrError(QString from, QString to, std::optional<QString> symbol,
                                                         std::optional<double> usdPrice, std::optional<Bytes> data,
                                                         BigInt value);
    // The tiers of a token transfer (recipient none: the placeholder; amount none: 0).
    QCoro::Task<std::optional<NetworkFee>> getErc20TransferNetworkFee(QString from, std::optional<QString> recipient,
                                                                      QString tokenContract,
                                                                      std::optional<QString> symbol,
                                                                      std::optional<double> usdPrice,
                                                                      std::optional<BigInt> amount);

    // Signs with the tier's fees and the nonce at "pending", sends (re-sending
    // up to 3 times with fees × 1.125 while the node calls it underpriced), and
    // with `waitForReceipt` polls the receipt. No outcome on failure, which has
    // been logged; the result's notice tells the user. A transaction without a
    // receipt within the wait is returned as pending, with a notice saying so.
    //
    // Only the signed transaction's own hash is believed: an answer naming
    // another hash is refused, and only a receipt of that hash counts. An
    // answer that was lost (time-out, connection failure) or a node calling the
    // transaction "already known" or its nonce too low is settled by looking
    // the hash up: found is accepted, and a lost answer is never reported as a
    // failure (it is pending), so a retry cannot pay twice.
    QCoro::Task<SubmitResult> submitAndWatchTransaction(QString from, GasOption gas, QString to,
                                                        std::optional<Bytes> data, BigInt value, bool waitForReceipt,
                                                        SubmitHooks hooks);
    QCoro::Task<SubmitResult> erc20Transfer(QString from, GasOption gas, QString recipient, QString tokenContract,
                                            BigInt amount, SubmitHooks hooks, bool waitForReceipt = true);

    // Fees × 1.125 (EIP-1559: the maximum fee never below the new priority fee).
    static void bumpSignedFees(EvmTransaction &tx);

    // Receipt wait (tests scale it down).
    void setReceiptTimings(Millis pollInterval, Millis timeout)
    {
        m_pollInterval = pollInterval;
        m_receiptTimeout = timeout;
    }

private:
    enum class Known { yes, no, unknown };
    // Whether the nodes know the transaction `hash` (in the pool or mined).
    QCoro::Task<Known> lookUpTransaction(JsonRpc &rpc, QString hash);
    QCoro::Task<Result<GasFee>> getGasFee(QString from, QString to, BigInt value, std::optional<Bytes> data);
    // The receipt object, or none when none came within the wait.
    QCoro::Task<Result<std::optional<Json>>> pollReceipt(JsonRpc &rpc, QString hash);
    // Logs `error`, takes the overlay down and gives the failed result.
    SubmitResult failed(const SubmitHooks &hooks, const QString &error) const;

    QString m_chainId;
    Erc20Abi m_erc20Abi;
    std::shared_ptr<RpcService> m_provider;
    Millis m_pollInterval = kReceiptPollInterval;
    Millis m_receiptTimeout = kReceiptTimeout;
};

} // namespace qv::wallet
