#include "app/wallet/services/transfer/transfer_controller.h"

#include "app/core/l10n/app_strings.h"

#include "app/wallet/services/blockchain/multi_rpc_provider.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/data/server_data_manager.h"
#include "app/wallet/services/dialogs/wallet_dialogs.h"
#include "app/wallet/services/history/pending_transfers.h"
#include "app/wallet/services/network/config_service.h"
#include "app/wallet/services/utils/wallet_kit.h"
#include "app/wallet/storage/db/app_database.h"
#include "app/wallet/storage/keys/eth_address.h"
#include "platform/log.h"

#include <QDateTime>
#include <QPointer>

namespace qv::wallet {

namespace {

// The send's overlay on the window's loading dialog: the one installed when
// it shows (the window's wallet app may go and come while a send runs).
class LoadingAdapter : public LoadingOverlay
{
public:
    explicit LoadingAdapter(LoadingDialog *dialog, const WalletDialogs *installed = nullptr)
        : m_dialog(dialog), m_dialogAlive(dialog ? dialog->lifetime() : std::weak_ptr<const bool>()),
          m_installed(installed)
    {
    }
    // The page has gone: a send still running shows nothing over other pages.
    void close()
    {
        dismiss();
        m_closed = true;
    }
    void show() override
    {
        if (m_shown || m_closed)
            return;
        LoadingDialog *dialog = m_installed ? m_installed->loading : (m_dialogAlive.expired() ? nullptr : m_dialog);
        if (dialog)
            m_scope = std::make_unique<LoadingScope>(dialog, LoadingDialog::Style::indicator);
        m_shown = true;
    }
    void dismiss() override
    {
        m_scope.reset();
        m_shown = false;
    }

private:
    LoadingDialog *m_dialog;
    std::weak_ptr<const bool> m_dialogAlive;
    const WalletDialogs *m_installed;
    std::unique_ptr<LoadingScope> m_scope;
    bool m_shown = false;
    bool m_closed = false;
};

// The pending record of a transfer the node accepted, with the nonce it was
// signed with; written whether or not the page is still there.
void saveSentTransfer(DataService *data, EventBus *bus, const AccountAddressData &account, const SubmitOutcome &sent,
                      const QString &to, const QString &amountText, const AddressBalanceData &token)
{
    if (!data)
        return;
    const bool native = token.tokenAddress == u"native";
    const TransactionInfo record = pendingTransferRecord(sent.hash, account.address, to, amountText,
                                                         native ? QString() : token.tokenAddress,
                                                         QDateTime::currentMSecsSinceEpoch());
    savePendingTransfer(data->database(), bus, account, record, sent.nonce);
}

// What a fee estimate is asked for: the sender, the recipient and amount when
// known, the asset, and the coin's symbol and price for the fee's fiat value.
struct FeeQuery
{
    QString from;
    std::optional<QString> recipient;
    QString tokenAddress;
    std::optional<BigInt> value;
    std::optional<QString> symbol;
    std::optional<double> usdPrice;
};

void priceInCoin(FeeQuery &query, const std::optional<AddressBalanceData> &nativeToken)
{
    if (nativeToken) {
        query.symbol = nativeToken->symbol;
        query.usdPrice = nativeToken->usdPrice;
    }
}

// The network's fee tiers for a transfer: of the coin itself, or a token
// contract's transfer call.
QCoro::Task<std::optional<NetworkFee>> estimateTransferFee(std::shared_ptr<EvmService> service, FeeQuery query)
{
    std::optional<NetworkFee> fee;
    if (query.tokenAddress == u"native") {
        const QString to = query.recipient.value_or(QString());
        fee = co_await service->getNetworkFee(query.from, to, query.symbol, query.usdPrice, std::nullopt,
                                              query.value.value_or(BigInt(0)));
    } else {
        fee = co_await service->getErc20TransferNetworkFee(query.from, query.recipient, query.tokenAddress,
                                                           query.symbol, query.usdPrice, query.value);
    }
    co_return fee;
}

} // namespace

TransferController::TransferController(Deps deps, QList<AddressBalanceData> tokens, AddressBalanceData token,
                                       QString toAddress, QObject *parent)
    : QObject(parent)
    , m_deps(std::move(deps))
    , m_tokens(std::move(tokens))
    , m_selectedToken(std::move(token))
    , m_recipient(std::move(toAddress))
{
    for (const AddressBalanceData &row : m_tokens) {
        if (row.tokenAddress == u"native") {
            m_nativeToken = row;
            break;
        }
    }
    if (m_deps.data)
        m_account = m_deps.data->currentAccount();
    m_overlay = std::make_shared<LoadingAdapter>(
        m_deps.loading, !m_deps.loading && m_deps.data ? m_deps.data->dialogs() : nullptr);
    connect(&m_refreshTimer, &QTimer::timeout, this, &TransferController::tick);
}

TransferController::~TransferController()
{
    if (m_overlay)
        static_cast<LoadingAdapter *>(m_overlay.get())->close();
}

void TransferController::open()
{
    m_countdown = TransferRules::kCountdownStart;
    m_refreshTimer.stop();
    m_refreshTimer.start(tickInterval);
    [](QPointer<TransferController> self) -> QCoro::Task<void> {
        if (self)
            co_await self->loadNetworkData();
    }(this);
}

// --- derived ----------------------------------------------------------------------------------

TransferRules::Hint TransferController::hint() const
{
    TransferRules::HintInput in;
    in.feeChosen = bool(m_selectedFee);
    if (m_selectedFee)
        in.maxFeeWei = m_selectedFee->option.gas.maxFeeWei();
    in.amountText = m_amount;
    in.assetBalance = m_selectedToken.balance;
    if (m_nativeToken)
        in.coinBalance = m_nativeToken->balance;
    in.isNative = isNative();
    return TransferRules::hint(in);
}

QString TransferController::hintText() const
{
    return TransferRules::hintText(hint(), m_deps.kit ? m_deps.kit->l10n() : nullptr);
}

QString TransferController::amountRefusalText() const
{
    return TransferRules::amountRefusal(m_amount, int(m_selectedToken.decimals), m_deps.kit ? m_deps.kit->l10n() : nullptr);
}

bool TransferController::canConfirm() const
{
    return !m_recipient.trimmed().isEmpty() && recipientState() != TransferRules::Recipient::invalid
           && !m_amount.isEmpty() && TransferRules::acceptsAmountText(m_amount, int(m_selectedToken.decimals)) && hint() == TransferRules::Hint::none && m_account && m_selectedFee && m_service;
}

TransferRules::Recipient TransferController::recipientState() const
{
    return TransferRules::recipient(m_recipient);
}

QString TransferController::recipientHintText() const
{
    switch (recipientState()) {
    case TransferRules::Recipient::invalid:
        return AppStrings::s(QStringLiteral("walletTransfer.invalidAddress"));
    case TransferRules::Recipient::checksumMismatch:
        return AppStrings::s(QStringLiteral("walletTransfer.checksumMismatch"));
    case TransferRules::Recipient::empty:
    case TransferRules::Recipient::valid:
        break;
    }
    return QString();
}

QString TransferController::maxAmount() const
{
    std::optional<BigInt> fee;
    if (m_selectedFee)
        fee = m_selectedFee->option.gas.maxFeeWei();
    return TransferRules::maxAmount(m_selectedToken, fee);
}

QString TransferController::countdownText() const
{
    return TransferRules::countdownText(m_countdown, m_deps.kit ? m_deps.kit->l10n() : nullptr);
}

// --- input ------------------------------------------------------------------------------------

void TransferController::setRecipient(const QString &text)
{
    if (text == m_recipient)
        return;
    m_recipient = text;
    emit changed();
}

bool TransferController::setAmount(const QString &text)
{
    if (text != m_amount) {
        m_amount = text;
        emit changed();
    }
    return TransferRules::acceptsAmountText(text, int(m_selectedToken.decimals));
}

void TransferController::chooseToken(const AddressBalanceData &token)
{
    if (token.tokenAddress.compare(m_selectedToken.tokenAddress, Qt::CaseInsensitive) != 0) {
        m_feeOptions.reset();
        m_selectedFee.reset();
    }
    m_selectedToken = token;
    m_countdown = TransferRules::kCountdownStart;
    m_amount.clear();
    emit changed();
    [](QPointer<TransferController> self) -> QCoro::Task<void> {
        if (self)
            co_await self->loadNetworkData();
        if (self)
            co_await self->loadGasInfo();
    }(this);
}

void TransferController::setFeeDialogOpen(bool open)
{
    m_isFeeDialogOpen = open;
}

void TransferController::selectFee(const NetworkFeeOptionSpeed &fee)
{
    m_selectedFee = fee;
    emit changed();
}

// --- loads ------------------------------------------------------------------------------------

QCoro::Task<void> TransferController::loadNetworkData()
{
    if (!m_deps.data)
        co_return;
    auto row = m_deps.data->database().networks().oneNetWorkByChain(m_selectedToken.chainType, m_selectedToken.chainid);
    if (!row) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("Failed to load network data: ") + row.error());
        co_return;
    }
    const std::optional<NetworkData> network = row.value();
    if (network && !m_service) {
        if (m_deps.makeService) {
            m_service = m_deps.makeService(*network);
        } else {
            RpcUrlResolver resolve = m_deps.config ? rpcUrlResolver(*m_deps.config) : RpcUrlResolver();
            m_service = std::make_shared<EvmService>(
                EvmService::fromNetwork(*network, &m_deps.data->customRpcManager(), std::move(resolve)));
        }
        [](QPointer<TransferController> self) -> QCoro::Task<void> {
            if (self)
                co_await self->loadGasInfo();
        }(this);
    }
    m_network = network;
    emit changed();
}

QCoro::Task<void> TransferController::loadGasInfo()
{
    QPointer<TransferController> self(this);
    if (!m_service || !m_account)
        co_return;
    ++m_feeLoads;
    const QString subject = feeSubject();
    const QString trimmed = m_recipient.trimmed();
    const std::optional<QString> recipient = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    FeeQuery query{m_account->address, recipient, m_selectedToken.tokenAddress,
                   TransferRules::estimateValue(m_amount, m_selectedToken.balance, int(m_selectedToken.decimals))};
    priceInCoin(query, m_nativeToken);
    const std::optional<NetworkFee> fee = co_await estimateTransferFee(m_service, query);
    if (!self || !fee)
        co_return;
    applyFee(*fee);
    m_feeSubject = subject;
}

QString TransferController::feeSubject() const
{
    const std::optional<BigInt> value =
        TransferRules::estimateValue(m_amount, m_selectedToken.balance, int(m_selectedToken.decimals));
    return QStringList{m_selectedToken.tokenAddress, m_recipient.trimmed().toLower(),
                       value ? toDecimalText(*value) : QString()}
        .join(u'|');
}

void TransferController::applyFee(const NetworkFee &fee)
{
    const NetworkFeeOptions options = feeOptionsOf(fee);
    const NetworkFeeType chosen = m_selectedFee ? m_selectedFee->type : NetworkFeeType::standard;
    m_feeOptions = options;
    for (const NetworkFeeOptionSpeed &o : options)
        if (o.type == chosen)
            m_selectedFee = o;
    m_countdown = TransferRules::kCountdownStart;
    emit changed();
}

void TransferController::tick()
{
    if (m_isLoadingFee || m_isFeeDialogOpen)
        return;
    if (m_countdown && *m_countdown > 0) {
        m_countdown = *m_countdown - 1;
        emit changed();
        return;
    }
    m_countdown.reset();
    m_isLoadingFee = true;
    emit changed();
    [](QPointer<TransferController> self) -> QCoro::Task<void> {
        if (self)
            co_await self->timedLoad();
    }(this);
}

QCoro::Task<void> TransferController::timedLoad()
{
    QPointer<TransferController> self(this);
    co_await loadGasInfo();
    if (!self)
        co_return;
    m_isLoadingFee = false;
    emit changed();
}

// --- send -------------------------------------------------------------------------------------

SubmitHooks TransferController::submitHooks()
{
    SubmitHooks hooks;
    if (DataService *data = m_deps.data) {
        // The prompt installed when the key is asked for (not one of a wallet
        // app that has gone since).
        const WalletDialogs *dialogs = data->dialogs();
        data->setSubmitHooks(hooks, [dialogs]() { return dialogs ? dialogs->prompt : nullptr; });
    }
    hooks.loading = m_overlay.get();
    return hooks;
}

QCoro::Task<TransferController::Sent> TransferController::confirm()
{
    if (m_sending)
        co_return Sent{};
    QPointer<TransferController> self(this);
    m_sending = true;
    emit changed();
    Sent sent = co_await send();
    if (self) {
        m_sending = false;
        emit changed();
    }
    co_return sent;
}

QCoro::Task<TransferController::Sent> TransferController::send()
{
    QPointer<TransferController> self(this);
    if (!canConfirm())
        co_return Sent{};
    // 1. What is sent: the amount in base units (canConfirm() took no digit
    //    beyond the asset's decimals).
    const QString recipient = m_recipient.trimmed();
    // ".5" is recorded as the 0.5 it is.
    const QString amountText = m_amount.startsWith(u'.') ? u'0' + m_amount : m_amount;
    const AddressBalanceData token = m_selectedToken;
    const bool native = isNative();
    const std::optional<BigInt> value = decimalToBigInt(amountText, int(token.decimals));
    if (!value || !parseEthAddress(recipient))
        co_return Sent{std::nullopt, Notice::app(QStringLiteral("wallet.transferFailed"))};

    // 2. What wallets ask about before sending: a recipient whose letter case
    //    is not its checksum (a mistyped character), and an amount of 0.
    if (m_deps.confirmWarning) {
        if (recipientState() == TransferRules::Recipient::checksumMismatch) {
            const bool go = co_await m_deps.confirmWarning(AppStrings::s(QStringLiteral("walletTransfer.checksumConfirm")));
            if (!self || !go)
                co_return Sent{};
        }
        if (*value == 0) {
            const bool go = co_await m_deps.confirmWarning(AppStrings::s(QStringLiteral("walletTransfer.zeroConfirm")));
            if (!self || !go)
                co_return Sent{};
        }
    }

    // 3. The recipient's risk check.
    if (m_deps.checkAddressRisk) {
        const bool allowed = co_await m_deps.checkAddressRisk(recipient);
        if (!self || !allowed)
            co_return Sent{};
    }
    if (!m_service || !m_account || !m_selectedFee)
        co_return Sent{};

    // 4. Password, signing, submission and the wait for the receipt, under
    //    the loading overlay (the service's notice says why it stopped; a
    //    receipt of a failed transaction is a failure). The service and the
    //    overlay live on with this frame when the page goes meanwhile.
    const std::shared_ptr<EvmService> service = m_service;
    const std::shared_ptr<LoadingOverlay> overlay = m_overlay;
    const AccountAddressData account = *m_account;
    const QPointer<DataService> data = m_deps.data;
    EventBus *bus = m_deps.kit ? &m_deps.kit->eventBus() : nullptr;
    GasOption gas = m_selectedFee->option.gas;
    const NetworkFeeType tier = m_selectedFee->type;
    const QString subject = feeSubject();
    const bool estimated = m_feeSubject == subject;
    FeeQuery query{account.address, recipient, token.tokenAddress, *value};
    priceInCoin(query, m_nativeToken);
    SubmitHooks hooks = submitHooks();
    // The tiers were estimated for what the fields held then (at first no
    // recipient and no amount); the gas a transfer needs depends on both (a
    // token sent to an address that holds none costs more), so what is sent
    // is estimated again, on the chosen tier. A transfer the node cannot
    // estimate is not sent.
    if (!estimated) {
        const std::optional<NetworkFee> fee = co_await estimateTransferFee(service, query);
        if (!fee)
            co_return Sent{std::nullopt, Notice::app(QStringLiteral("wallet.transferFailed"))};
        for (const NetworkFeeOptionSpeed &o : feeOptionsOf(*fee))
            if (o.type == tier)
                gas = o.option.gas;
        if (self) {
            applyFee(*fee);
            m_feeSubject = subject;
        }
    }
    // Nothing above the chosen tier (and its raises on "underpriced") is signed.
    hooks.maxFeeWei = EvmService::maxFeeAfterRaises(gas);
    // 5. The pending record, written as soon as the node took the
    //    transaction (also when the page has gone meanwhile): the wait for its
    //    receipt may end with the program, and a transfer that went must not
    //    be missing from the history, inviting a second one.
    bool recorded = false;
    hooks.broadcast = [&recorded, data, bus, account, recipient, amountText, token](const QString &hash,
                                                                                   std::optional<qint64> nonce) {
        recorded = true;
        saveSentTransfer(data, data ? bus : nullptr, account, SubmitOutcome{hash, SubmitState::pending, nonce}, recipient,
                         amountText, token);
    };
    SubmitResult outcome;
    const bool wait = true;
    if (native)
        outcome = co_await service->submitAndWatchTransaction(account.address, gas, recipient, std::nullopt, *value,
                                                              wait, hooks);
    else
        outcome = co_await service->erc20Transfer(account.address, gas, recipient, token.tokenAddress, *value, hooks,
                                                  wait);
    if (!outcome || outcome->hash.isEmpty())
        co_return Sent{std::nullopt, outcome.notice};

    // 6. The message: success once the receipt says so. A transaction the
    //    node took but that has no receipt within the wait may still be
    //    mined: it is said to be pending (the history settles it), never to
    //    have failed, which would invite sending it a second time.
    if (!recorded)
        saveSentTransfer(data, data ? bus : nullptr, account, *outcome.outcome, recipient, amountText, token);
    if (!self)
        co_return Sent{};
    if (outcome->state != SubmitState::confirmed)
        co_return Sent{outcome->hash, outcome.notice ? outcome.notice : Notice::wallet(QStringLiteral("transaction_pending_notice"))};
    co_return Sent{outcome->hash, Notice::wallet(QStringLiteral("transfer_success"))};
}

} // namespace qv::wallet
