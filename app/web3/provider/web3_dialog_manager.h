#pragma once

// What a request sheet shows and does: the heading and rows of a signature or
// a transaction, the fee estimate with its tiers, the token / contract /
// approval recognition of a transaction, and the confirm action (validation,
// submission, the pending history record and the page's result).
//
// Main thread.

#include "app/web3/provider/provider_requests.h"
#include "app/wallet/services/blockchain/network_fee.h"
#include "app/wallet/storage/db/wallet_rows.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace qv::wallet {
class DataService;
class EvmService;
class ConfigService;
struct SubmitHooks;
} // namespace qv::wallet

namespace qv::web3 {

class DappTxResult;

struct DetailItem
{
    QString label;
    QString value;
    std::optional<QString> note;
    // How far in the row stands (a field of a nested struct of typed data).
    int depth = 0;
};

enum class FeeTier { slow, standard, fast };

struct DetailData
{
    // The network the request acts on (signs for, sends on).
    std::optional<DetailItem> networkItem;
    std::optional<DetailItem> messageItem;
    std::optional<DetailItem> dataItem;
    std::optional<DetailItem> fromItem;
    std::optional<DetailItem> toItem;
    QList<DetailItem> items;
    std::optional<wallet::NetworkFee> networkFee;
    std::optional<QString> feeError;
    bool isLoadingFee = false;
    // What the call is (the contract check, the token facts of a grant) is
    // still being read: until then the sheet may not say what is signed.
    bool isReadingCall = false;
    std::optional<QString> rawData;
    std::optional<FeeTier> chosenFee;

    // The chosen tier, else the standard one while an estimate is there.
    std::optional<FeeTier> selectedTier() const;
    const wallet::NetworkFeeOption *selectedOption() const;
};

// The transaction of a page, as the sheet reads it.
struct SignTransactionData
{
    Json params;
    std::optional<QString> from; // EIP-55 when it parsed
    std::optional<QString> to;
    wallet::BigInt value;
    std::optional<QByteArray> data; // none when "data" is not hexadecimal
    QString rawFrom;
    QString rawTo;

    // Reads "from", "to", "value" and "data"; the page's other keys (gas,
    // fees, type) are not read: the tier the person picks is what is sent.
    static SignTransactionData read(const Json &params);
};

class Web3DialogManager : public QObject
{
    Q_OBJECT
public:
    using Request = std::variant<EthSignMessage, SignTransactionData>;
    // A wallet text by key and its Chinese fallback.
    using Text = std::function<QString(const QString &key, const QString &fallback)>;

    struct Deps
    {
        wallet::DataService *data = nullptr;
        wallet::ConfigService *config = nullptr;
        Text text;
        // Tests: the chain answers (null: the network's node).
        std::function<std::unique_ptr<wallet::EvmService>(const wallet::NetworkData &)> makeService;
        // Shows a short message (toast).
        std::function<void(const QString &)> toast;
        std::function<wallet::SubmitHooks()> hooks;
        // Tests and tools: the account's network (none: looked up in the database).
        std::optional<wallet::NetworkData> network;
    };

    Web3DialogManager(Request request, wallet::AccountAddressData account, DappTxResult *txResult, Deps deps,
                      QObject *parent = nullptr);
    ~Web3DialogManager() override;

    void loadData();
    const QString &title() const { return m_title; }
    const QString &subtitle() const { return m_subtitle; }
    const DetailData &detailData() const { return m_detail; }
    bool isTransaction() const { return std::holds_alternative<SignTransactionData>(m_request); }
    void chooseFee(FeeTier tier);

    // The confirm action of a transaction: `close` is called with the hash
    // when it was submitted; failures are toasts and the sheet stays.
    // While a submission runs (from the password on) a further Confirm does
    // nothing: one request is sent once.
    void submitTransaction(std::function<void(const QString &hash)> close);
    // A submission runs, or ended with the hash (the sheet then closes).
    bool isSubmitting() const { return m_submitting; }
    // A wallet text by key, else its fallback (by default the text of the
    // wallet table in the UI language).
    QString text(const QString &key, const QString &fallback) const { return t(key, fallback); }
    QString text(const QString &key) const { return t(key); }

signals:
    void changed();

private:
    void loadSignature(const EthSignMessage &m);
    void loadTransaction(const SignTransactionData &tx);
    void recognise(const SignTransactionData &tx);
    void feeFailed(const QString &error);
    // The tiers, once the account's balance was asked: none of them is
    // offered when even the cheapest cannot be paid with the value.
    void feeArrived(wallet::NetworkFee tiers, std::optional<wallet::BigInt> balance);
    // The balance cannot pay the value and the most `option` may cost.
    bool beyondBalance(const wallet::NetworkFeeOption &option) const;
    QString t(const QString &key, const QString &fallback) const;
    QString t(const QString &key) const;

    Request m_request;
    wallet::AccountAddressData m_account;
    QPointer<DappTxResult> m_txResult;
    Deps m_deps;
    QString m_title;
    QString m_subtitle;
    DetailData m_detail;
    std::optional<wallet::NetworkData> m_network;
    // Shared with the requests under way: an estimate or a submission that
    // outlives the sheet finishes on it.
    std::shared_ptr<wallet::EvmService> m_service;
    bool m_submitting = false;
    // The sender's balance (wei) when the estimate came, if the node said it.
    std::optional<wallet::BigInt> m_balance;
};

} // namespace qv::web3
