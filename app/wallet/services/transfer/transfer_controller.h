#pragma once

// The state and actions of one transfer page: the asset being sent, the
// recipient and amount texts, the network and its EVM service, the fee
// tiers with their 30 s countdown, the hint, and the send itself (risk
// check, password, signing and submission through the EVM service, the
// pending record).
//
// Only one send runs at a time: Confirm while one runs does nothing.
// Late results of loads are applied only while the controller lives; a send
// the node accepted is recorded as pending even when the page has gone.
// Main thread.

#include "app/wallet/services/blockchain/evm_service.h"
#include "app/wallet/services/transfer/transfer_rules.h"
#include "app/wallet/storage/db/wallet_rows.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qv::wallet {

class ConfigService;
class DataService;
class LoadingDialog;
class WalletKit;

class TransferController : public QObject
{
    Q_OBJECT
public:
    struct Deps
    {
        DataService *data = nullptr;        // required: current account, database, key store
        WalletKit *kit = nullptr;           // events (may be null)
        ConfigService *config = nullptr;    // node address resolution (may be null)
        LoadingDialog *loading = nullptr;   // the overlay while the send waits on the network (may be null)
        // The address risk check before a send; unset: allowed.
        std::function<QCoro::Task<bool>(QString address)> checkAddressRisk;
        // The EVM service of a network (tests point it at a fake node); unset: the network's nodes.
        std::function<std::unique_ptr<EvmService>(const NetworkData &)> makeService;
        // A yes/no question before a send that looks mistaken (a recipient's
        // checksum, an amount of 0); true goes on. Unset: no question.
        std::function<QCoro::Task<bool>(QString text)> confirmWarning;
    };

    // `tokens`: the assets of the account's chain the picker offers; `token`:
    // the asset chosen before opening; `toAddress` pre-fills the recipient.
    TransferController(Deps deps, QList<AddressBalanceData> tokens, AddressBalanceData token,
                       QString toAddress = {}, QObject *parent = nullptr);
    ~TransferController() override;
    Q_DISABLE_COPY(TransferController)

    // Starts the countdown and loads the network (then the first tiers).
    void open();

    // --- state ---
    DataService *dataService() const { return m_deps.data; }
    const QList<AddressBalanceData> &tokens() const { return m_tokens; }
    const AddressBalanceData &selectedToken() const { return m_selectedToken; }
    const std::optional<AddressBalanceData> &nativeToken() const { return m_nativeToken; }
    const std::optional<AccountAddressData> &account() const { return m_account; }
    const std::optional<NetworkData> &network() const { return m_network; }
    bool hasService() const { return bool(m_service); }
    const std::optional<NetworkFeeOptions> &feeOptions() const { return m_feeOptions; }
    const std::optional<NetworkFeeOptionSpeed> &selectedFee() const { return m_selectedFee; }
    std::optional<int> countdown() const { return m_countdown; }
    bool isLoadingFee() const { return m_isLoadingFee; }
    bool isFeeDialogOpen() const { return m_isFeeDialogOpen; }
    bool isSending() const { return m_sending; }
    const QString &recipient() const { return m_recipient; }
    const QString &amount() const { return m_amount; }

    // --- derived ---
    TransferRules::Hint hint() const;
    TransferRules::Recipient recipientState() const;
    // "Invalid address" or the checksum warning under the recipient; empty for none.
    QString recipientHintText() const;
    QString hintText() const;
    // Why the amount as typed cannot be sent; empty when it can.
    QString amountRefusalText() const;
    bool canConfirm() const;
    QString maxAmount() const;
    QString countdownText() const;

    // --- input ---
    void setRecipient(const QString &text);
    // Keeps the text as typed; false when it is no amount that can be sent
    // (amountRefusalText() says why, and Confirm stays off).
    bool setAmount(const QString &text);
    // A picked asset: another contract clears the tiers; the network and the
    // tiers are loaded again, the countdown restarts and the amount empties.
    void chooseToken(const AddressBalanceData &token);
    void setFeeDialogOpen(bool open);
    void selectFee(const NetworkFeeOptionSpeed &fee);

    // --- loads ---
    QCoro::Task<void> loadNetworkData();
    QCoro::Task<void> loadGasInfo();
    // New tiers (low to high): the chosen type is kept (standard when none
    // was chosen) and the countdown restarts.
    void applyFee(const NetworkFee &fee);

    // What a Confirm came to: the hash when the transfer was submitted (the
    // page then leaves); none when it stopped or a send was already running.
    // `notice` is what the page tells the user: the success, or why it
    // stopped where the user needs to know.
    struct Sent
    {
        std::optional<QString> hash;
        Notice notice;
    };

    // Confirm: the risk check, then the send and the pending record.
    QCoro::Task<Sent> confirm();

    // The countdown's tick (tests scale it).
    std::chrono::milliseconds tickInterval{1000};
    // How many fee loads ran (tests).
    int feeLoads() const { return m_feeLoads; }

signals:
    void changed();

private:
    void tick();
    QCoro::Task<void> timedLoad();
    QCoro::Task<Sent> send();
    SubmitHooks submitHooks();
    bool isNative() const { return m_selectedToken.tokenAddress == u"native"; }
    // The asset, recipient and amount a fee load estimates for.
    QString feeSubject() const;

    Deps m_deps;
    QList<AddressBalanceData> m_tokens;
    AddressBalanceData m_selectedToken;
    std::optional<AddressBalanceData> m_nativeToken;
    std::optional<AccountAddressData> m_account;
    std::optional<NetworkData> m_network;
    // Shared with a running send, which outlives the page when it goes meanwhile.
    std::shared_ptr<EvmService> m_service;
    std::shared_ptr<LoadingOverlay> m_overlay;
    std::optional<NetworkFeeOptions> m_feeOptions;
    std::optional<NetworkFeeOptionSpeed> m_selectedFee;
    std::optional<int> m_countdown = TransferRules::kCountdownStart;
    bool m_isLoadingFee = false;
    bool m_isFeeDialogOpen = false;
    bool m_sending = false;
    QString m_recipient;
    QString m_amount;
    QTimer m_refreshTimer;
    int m_feeLoads = 0;
    // What the tiers in m_feeOptions were estimated for (feeSubject()).
    QString m_feeSubject;
};

} // namespace qv::wallet
