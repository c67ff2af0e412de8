/*
 * Turns one page request, a message to sign or a transaction, into the rows, texts and fee tiers a
 * sheet shows, and sends the transaction once it is confirmed. loadData settles the network and
 * the chain service first, since the amount row, the fee estimate and the contract checks read
 * them, and then fills m_detail for the kind of request. The node's answers arrive later in
 * callbacks that hold a QPointer, change m_detail and emit changed(). submitTransaction reads the
 * same m_detail, so the estimate has to be in and the reading of the call finished before it sends
 * anything.
 */
#include "app/web3/provider/web3_dialog_manager.h"

#include "app/wallet/services/blockchain/evm_service.h"
#include "app/wallet/services/blockchain/json_rpc.h"
#include "app/wallet/services/blockchain/node_utils.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/data/wallet_books.h"
#include "app/wallet/services/history/transaction_book.h"
#include "app/wallet/services/l10n/wallet_localizations_delegate.h"
#include "app/wallet/services/network/config_service.h"
#include "app/wallet/storage/keys/crypto_hash.h"
#include "app/wallet/storage/keys/eth_address.h"
#include "app/core/l10n/app_strings.h"
#include "app/web3/provider/dapp_tx_result.h"
#include "app/web3/provider/grant_calls.h"
#include "app/web3/provider/typed_data_rows.h"
#include "platform/log.h"

#include <QCoroTask>
#include <QDateTime>
#include <QDebug>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace qv::web3 {

namespace {

// Gives the checksummed address under `key`, or none when the key is missing, holds no string or
// does not parse. `raw` gets the page's own spelling as soon as there is a string, so the sheet
// can still show what the page sent after a failed parse; without a string `raw` is left
// untouched.
std::optional<QString> addressOf(const Json &params, const char *key, QString *raw)
{
    if (!params.is_object() || !params.contains(key) || !params[key].is_string())
        return std::nullopt;
    *raw = json::qstr(params[key].get<std::string>());
    const auto parsed = wallet::parseEthAddress(*raw);
    if (!parsed)
        return std::nullopt;
    return wallet::toChecksumAddress(*parsed);
}

// Takes the digits with or without "0x". Empty text and a bare "0x" give an empty array, not none,
// which is what lets a plain coin transfer pass the data check in submitTransaction.
std::optional<QByteArray> hexData(const QString &text)
{
    QString t = text;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        t = t.mid(2);
    // Two digits make a byte, so "0x123" is refused.
    if (t.size() % 2)
        return std::nullopt;
    // fromHex skips characters that are no hex digits instead of failing, so its result is
    // measured against the text: "zz" decodes to 0 bytes, 0 * 2 is not 2, and the answer is none.
    const QByteArray bytes = QByteArray::fromHex(t.toLatin1());
    if (bytes.size() * 2 != t.size())
        return std::nullopt;
    return bytes;
}

} // namespace

std::optional<FeeTier> DetailData::selectedTier() const
{
    // A choice outlives the estimate: feeFailed and feeArrived may reset networkFee, but they
    // leave chosenFee as it is.
    if (chosenFee)
        return chosenFee;
    if (networkFee)
        return FeeTier::standard;
    return std::nullopt;
}

// Points into networkFee, so the pointer holds only until the estimate is reset or replaced. It is
// null without an estimate, even when a tier was chosen before; submitTransaction takes that as
// nothing to send yet.
const wallet::NetworkFeeOption *DetailData::selectedOption() const
{
    const auto tier = selectedTier();
    if (!tier || !networkFee)
        return nullptr;
    switch (*tier) {
    case FeeTier::slow: return &networkFee->slow;
    case FeeTier::fast: return &networkFee->fast;
    case FeeTier::standard: break;
    }
    return &networkFee->standard;
}

// A malformed request does not make this fail: an address or data that does not parse is left as
// none, the sheet still opens with the raw texts, and submitTransaction refuses it with a toast.
SignTransactionData SignTransactionData::read(const Json &params)
{
    SignTransactionData tx;
    tx.params = params;
    tx.from = addressOf(params, "from", &tx.rawFrom);
    tx.to = addressOf(params, "to", &tx.rawTo);
    tx.value = 0;
    if (params.is_object() && params.contains("value")) {
        const QString text = json::toText(params["value"]);
        if (const auto v = wallet::parseBigInt(text))
            tx.value = *v;
    }
    QString data;
    if (params.is_object() && params.contains("data") && params["data"].is_string())
        data = json::qstr(params["data"].get<std::string>());
    tx.data = hexData(data);
    return tx;
}

Web3DialogManager::Web3DialogManager(Request request, wallet::AccountAddressData account, DappTxResult *txResult,
                                     Deps deps, QObject *parent)
    : QObject(parent), m_request(std::move(request)), m_account(std::move(account)), m_txResult(txResult),
      m_deps(std::move(deps))
{
}

Web3DialogManager::~Web3DialogManager() = default;

// Without an injected text function the fallback itself is the result.
QString Web3DialogManager::t(const QString &key, const QString &fallback) const
{
    return m_deps.text ? m_deps.text(key, fallback) : fallback;
}

QString Web3DialogManager::t(const QString &key) const
{
    return t(key, wallet::WalletLocalizationsDelegate::textInUiLanguage(key));
}

void Web3DialogManager::chooseFee(FeeTier tier)
{
    // The tier shown is the tier being sent.
    if (!m_detail.networkFee || m_submitting)
        return;
    m_detail.chosenFee = tier;
    emit changed();
}

// Without a network the method stops before any heading or row is set, and submitTransaction will
// refuse as well, because it requires m_network.
void Web3DialogManager::loadData()
{
    // An injected network wins over the database lookup by the account's chain type and chain id.
    if (m_deps.network) {
        m_network = m_deps.network;
    } else if (m_deps.data) {
        m_network = wallet::NetworkBook(*m_deps.data).network(m_account.chainType, m_account.chainid);
    }
    if (!m_network) {
        emit changed();
        return;
    }
    m_detail.networkItem = DetailItem{t(QStringLiteral("request_network")),
                                      QStringLiteral("%1 (%2)").arg(m_network->name, m_network->chainid), std::nullopt};
    if (m_deps.makeService) {
        m_service = m_deps.makeService(*m_network);
    } else if (m_deps.data) {
        // The resolver keeps `config` as a plain pointer, so the config service must stay alive
        // for as long as the resolver can be called. Without one, URLs are used as they are.
        wallet::ConfigService *config = m_deps.config;
        m_service = std::make_unique<wallet::EvmService>(wallet::EvmService::fromNetwork(
            *m_network, &m_deps.data->customRpcManager(),
            [config](const QString &url) { return config ? config->resolveRpcUrl(url) : url; }));
    }
    if (const auto *m = std::get_if<EthSignMessage>(&m_request))
        loadSignature(*m);
    else
        loadTransaction(std::get<SignTransactionData>(m_request));
    emit changed();
}

// Tries the most readable form first and returns as soon as it has rows. Typed data that does not
// parse or yields no rows falls through to the plain rows at the end, so the user still sees what
// was sent.
void Web3DialogManager::loadSignature(const EthSignMessage &m)
{
    m_title = t(QStringLiteral("sign_details"));
    m_subtitle = t(QStringLiteral("request_sign"));
    const QString &method = m.originalMethod;
    if (method == QLatin1String("eth_sign"))
        m_subtitle = t(QStringLiteral("data_sign"));
    else if (method == QLatin1String("personal_sign"))
        m_subtitle = t(QStringLiteral("text_sign"));
    else if (method == QLatin1String("eth_signTypedData") || method == QLatin1String("eth_signTypedData_v1"))
        m_subtitle = t(QStringLiteral("typed_data_sign"));
    else if (method == QLatin1String("eth_signTypedData_v3"))
        m_subtitle = t(QStringLiteral("typed_data_sign_v3"));
    else if (method == QLatin1String("eth_signTypedData_v4"))
        m_subtitle = t(QStringLiteral("typed_data_sign_v4"));
    // Typed data is shown as its fields: the domain's and the message's rows
    // (the page's JSON stays under "More details"); legacy typed data as one
    // row per field with its type under the value.
    if (method == QLatin1String("eth_signTypedData_v3") || method == QLatin1String("eth_signTypedData_v4")) {
        const QString *text = std::get_if<QString>(&m.raw);
        // The page's own JSON text is preferred when the raw request holds one; otherwise the
        // request's data is parsed.
        const auto typed = json::parse(text ? *text : m.data);
        if (typed) {
            const QList<DetailItem> rows = typedDataRows(*typed, AppStrings::s(QStringLiteral("web3.typedDomain")),
                                                         QStringLiteral("Message"));
            if (!rows.isEmpty()) {
                m_detail.items = rows;
                m_detail.rawData = text ? *text : m.data;
                return;
            }
        }
    } else if (method == QLatin1String("eth_signTypedData") || method == QLatin1String("eth_signTypedData_v1")) {
        QList<DetailItem> rows;
        if (const auto *fields = std::get_if<QList<EthTypedDataField>>(&m.raw)) {
            for (const EthTypedDataField &f : *fields)
                rows << DetailItem{f.name, f.value, f.type};
        } else if (const auto *text = std::get_if<QString>(&m.raw)) {
            const auto list = json::parse(*text);
            // Text that is no JSON array loops over an empty one and so gives no rows.
            for (const Json &f : list && list->is_array() ? *list : Json::array()) {
                // One entry that is no object discards the rows already read, so the request is
                // shown through the plain rows below and not as a partial list of fields.
                if (!f.is_object()) {
                    rows.clear();
                    break;
                }
                rows << DetailItem{json::toText(f.value("name", Json())), json::toText(f.value("value", Json())),
                                   json::toText(f.value("type", Json()))};
            }
        }
        if (!rows.isEmpty()) {
            m_detail.items = rows;
            return;
        }
    }
    if (const auto raw = m.rawText())
        m_detail.dataItem = DetailItem{QStringLiteral("Data"), *raw, std::nullopt};
    // An empty message, also when written as "0x", gets no message row.
    if (!m.data.isEmpty() && m.data != QLatin1String("0x")) {
        const QString decoded = wallet::hexDecodeUtf8(m.data);
        // The raw form is kept only when decoding changed something; otherwise it would repeat the
        // message row.
        if (decoded != m.data)
            m_detail.rawData = m.data;
        m_detail.messageItem = DetailItem{QStringLiteral("Message"), decoded, std::nullopt};
    }
}

// Fills the rows known from the request itself, then starts two independent lookups: the fee with
// the sender's balance, and what the target address is. Either may finish first, so each changes
// only its own parts of m_detail. Without a service only the static rows appear.
void Web3DialogManager::loadTransaction(const SignTransactionData &tx)
{
    m_title = t(QStringLiteral("trans_detail"));
    m_subtitle = t(QStringLiteral("execute_transaction"));
    // The checksummed form is shown when the address parsed, else the page's text.
    m_detail.fromItem = DetailItem{t(QStringLiteral("from_address")), tx.from.value_or(tx.rawFrom), std::nullopt};
    if (tx.params.is_object() && tx.params.contains("data") && tx.params["data"].is_string()
        && !tx.params["data"].get<std::string>().empty())
        m_detail.rawData = json::qstr(tx.params["data"].get<std::string>());
    m_detail.toItem = DetailItem{t(QStringLiteral("receive_address")), tx.rawTo, std::nullopt};
    // The coin the transaction moves is part of what the user signs: show it
    // whenever there is any, in the network's coin.
    if (tx.value > 0 && m_network)
        m_detail.items << DetailItem{t(QStringLiteral("transfer_amount")),
                                     wallet::bigIntToDecimal(tx.value, int(m_network->decimals)) + u' '
                                         + m_network->symbol,
                                     std::nullopt};
    if (!m_service)
        return;
    // Stays set through both requests, the estimate and the balance, until feeArrived or feeFailed
    // clears it.
    m_detail.isLoadingFee = true;
    QPointer<Web3DialogManager> self(this);
    std::optional<wallet::Bytes> data;
    if (tx.data)
        data = wallet::Bytes(tx.data->begin(), tx.data->end());
    auto task = m_service->getNetworkFeeOrError(tx.rawFrom, tx.rawTo, m_network->symbol,
                                                m_network->usdPrice ? std::optional<double>(*m_network->usdPrice) : std::nullopt,
                                                data, tx.value);
    // The callback holds the service by shared pointer, so the service lives at least as long as
    // the callback does.
    QCoro::connect(std::move(task), this, [self, service = m_service, from = tx.rawFrom](wallet::Result<wallet::NetworkFee> fee) {
        if (!self)
            return;
        if (!fee.ok()) {
            self->m_detail.isLoadingFee = false;
            self->feeFailed(fee.error());
            emit self->changed();
            return;
        }
        // Some nodes price a transfer of more than the account holds: the
        // balance says whether the value and the fee can be paid at all.
        auto rpc = std::make_shared<wallet::JsonRpc>(self->m_service->provider());
        auto asked = rpc->call(QStringLiteral("eth_getBalance"), Json::array({json::utf8(from), "pending"}));
        QCoro::connect(std::move(asked), self.data(), [self, rpc, tiers = fee.value()](wallet::Result<Json> balance) {
            // A balance that could not be read is passed on as none. The tiers are then offered
            // without a balance check, since beyondBalance is false for an unknown balance.
            if (self)
                self->feeArrived(tiers, balance.ok() ? wallet::JsonRpc::quantity(balance.value()) : std::nullopt);
        });
    });
    // recognise dereferences tx.to, so it may run only for an address that parsed.
    if (tx.to)
        recognise(tx);
}

// Counts in wei with the most the option's gas may cost. With a balance of 100, a value of 90 and
// a maximum fee of 20, 100 < 110 holds and the option is out of reach; a balance of exactly 110 is
// enough. False while the balance is unknown.
bool Web3DialogManager::beyondBalance(const wallet::NetworkFeeOption &option) const
{
    const auto *tx = std::get_if<SignTransactionData>(&m_request);
    return tx && m_balance && *m_balance < tx->value + option.gas.maxFeeWei();
}

void Web3DialogManager::feeArrived(wallet::NetworkFee tiers, std::optional<wallet::BigInt> balance)
{
    m_detail.isLoadingFee = false;
    m_balance = balance;
    // m_balance has to be set before this test, because beyondBalance reads it. Only the slow tier
    // decides here; a dearer one that the balance cannot carry is still offered and is stopped in
    // submitTransaction.
    if (beyondBalance(tiers.slow)) {
        m_detail.networkFee.reset();
        m_detail.feeError = AppStrings::s(QStringLiteral("web3.balanceBelowValueAndFee"));
    } else {
        m_detail.networkFee = tiers;
        m_detail.feeError = QString();
    }
    emit changed();
}

// Sorts the error text by its shape. RPCError: got code 3 with msg "execution reverted: paused".
// gives the reason "paused"; a message of just "execution reverted" leaves nothing after the
// prefix is cut and gets the text without a reason. An error of another shape becomes the general
// notice that no fee is available.
void Web3DialogManager::feeFailed(const QString &error)
{
    m_detail.networkFee.reset();
    // The node's own words (a revert reason) when it answered; a node that
    // did not answer says nothing about the transaction.
    static const QRegularExpression nodeAnswer(QStringLiteral("^RPCError: got code \\S+ with msg \"(.*)\"\\.$"),
                                               QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch answer = nodeAnswer.match(error);
    if (answer.hasMatch()) {
        QString reason = answer.captured(1).trimmed();
        static const QRegularExpression reverted(QStringLiteral("^execution reverted:?\\s*"),
                                                 QRegularExpression::CaseInsensitiveOption);
        if (reverted.match(reason).hasMatch())
            reason = reason.remove(reverted).trimmed();
        m_detail.feeError = reason.isEmpty()
                                ? t(QStringLiteral("tx_will_fail"))
                                : t(QStringLiteral("tx_will_fail_reason")).replace(QStringLiteral("{reason}"), reason);
    } else {
        m_detail.feeError = t(QStringLiteral("fee_unavailable"));
    }
    // The failure is still tracked under a code of its own (never shown).
    if (m_deps.data) {
        // bounded(500) gives 0 to 499, so the code lies between 10000 and 10499 and can differ
        // between two equal failures.
        const int code = 10000 + int(QRandomGenerator::system()->bounded(500));
        Json event = Json::object();
        event["code"] = code;
        event["err"] = json::utf8(error);
        m_deps.data->trackEvent(QStringLiteral("error_gas"), event);
    }
}

// Finds out what the target is, cheapest source first: a token in the account's own book needs no
// request, otherwise eth_getCode tells a contract from a plain account. In both cases decodeGrant
// then looks into the call data. It expects tx.to to be set.
void Web3DialogManager::recognise(const SignTransactionData &tx)
{
    std::optional<wallet::TokenData> token;
    if (m_deps.data) {
        const auto row = wallet::AccountBook(*m_deps.data).token(QStringLiteral("evm"), m_account.chainid, *tx.to);
        if (row.ok())
            token = row.value();
    }
    // A grant (an allowance, one NFT, a whole collection) is shown in the
    // contract's own terms: its decimals, symbol and kind are asked of it.
    auto decodeGrant = [this, tx, token] {
        if (!m_service || !tx.data)
            return;
        const std::optional<GrantCall> call = readGrantCall(*tx.data);
        if (!call)
            return;
        auto text = [this](const QString &key) { return t(key); };
        m_detail.toItem = DetailItem{t(QStringLiteral("token_address")), *tx.to,
                                         token ? std::optional<QString>(token->symbol) : std::nullopt};
        // Remembers where the grant's rows begin, since an amount row may stand before them. With
        // one such row `first` is 1, and the finished rows later replace items 1, 2 and so on,
        // leaving item 0 alone.
        const int first = int(m_detail.items.size());
        const GrantRows loading = grantRowsLoading(*call, text);
        if (!loading.subtitle.isEmpty())
            m_subtitle = loading.subtitle;
        m_detail.items << loading.items;
        // Blocks submitTransaction until the token facts are in, so nothing is sent while the rows
        // are still placeholders.
        m_detail.isReadingCall = true;
        emit changed();
        QPointer<Web3DialogManager> self(this);
        QCoro::connect(readTokenFacts(m_service->provider(), *tx.to), this,
                       [self, call = *call, token, first, text](TokenFacts facts) {
                           if (!self)
                               return;
                           // The wallet's token row stands in for what the contract did not say.
                           if (token) {
                               // An NFT has no decimals to fill in, so the wallet's number is used
                               // only for other tokens. Decimals and symbol fill gaps, while the
                               // name is taken from the wallet's row whatever the contract said.
                               if (!facts.decimals && !facts.nft)
                                   facts.decimals = int(token->decimals);
                               if (facts.symbol.isEmpty())
                                   facts.symbol = token->symbol;
                               facts.name = token->name;
                           }
                           const GrantRows rows = grantRows(call, facts, text);
                           self->m_subtitle = rows.subtitle;
                           DetailData &d = self->m_detail;
                           // Rows are replaced in place and none is appended, so grantRows has to
                           // give no more rows than grantRowsLoading did; a surplus row would not
                           // be shown.
                           for (int i = 0; i < rows.items.size() && first + i < d.items.size(); ++i)
                               d.items[first + i] = rows.items[i];
                           d.isReadingCall = false;
                           emit self->changed();
                       });
    };
    if (token) {
        m_subtitle = t(QStringLiteral("token_operation"));
        m_detail.toItem = DetailItem{t(QStringLiteral("token_address")), *tx.to, token->symbol};
        emit changed();
        decodeGrant();
        return;
    }
    if (!m_service)
        return;
    QPointer<Web3DialogManager> self(this);
    auto rpc = std::make_shared<wallet::JsonRpc>(m_service->provider());
    // Set before the request goes out, so that Confirm waits for the contract check too.
    m_detail.isReadingCall = true;
    auto task = rpc->call(QStringLiteral("eth_getCode"), Json::array({json::utf8(*tx.to), "pending"}));
    QCoro::connect(std::move(task), this, [self, rpc, tx, decodeGrant](wallet::Result<Json> code) {
        if (!self)
            return;
        // A check that failed, or no code there: the sheet stays as it is.
        self->m_detail.isReadingCall = false;
        const std::string text = code.ok() && code.value().is_string() ? code.value().get<std::string>() : std::string();
        // "0x" is how a node answers for an address without code, that is a plain account.
        if (text.empty() || text == "0x") {
            emit self->changed();
            return;
        }
        self->m_subtitle = self->t(QStringLiteral("execute_contract"));
        self->m_detail.toItem = DetailItem{self->t(QStringLiteral("contract_address")), *tx.to, std::nullopt};
        emit self->changed();
        decodeGrant();
    });
}

// Checks everything that can be refused locally before it touches m_txResult: each of those
// refusals leaves the page's request open, and the user can confirm again. From markInFlight on,
// the result is ended by fail or succeed.
void Web3DialogManager::submitTransaction(std::function<void(const QString &)> close)
{
    const auto *tx = std::get_if<SignTransactionData>(&m_request);
    if (!tx || m_submitting)
        return;
    auto toast = [this](const QString &key) {
        if (m_deps.toast)
            m_deps.toast(t(key));
    };
    // Only the account the page is connected to signs, whatever "from" says.
    if (!tx->from || tx->from->compare(m_account.address, Qt::CaseInsensitive) != 0 || !m_network) {
        toast(QStringLiteral("wallet_address_error"));
        return;
    }
    if (!tx->to) {
        toast(QStringLiteral("dest_address_error"));
        return;
    }
    if (!tx->data) {
        toast(QStringLiteral("data_error"));
        return;
    }
    // Without a fee (still estimated, or the estimate failed and its row
    // says why) there is nothing to send yet.
    const wallet::NetworkFeeOption *option = m_detail.selectedOption();
    if (!option) {
        toast(QStringLiteral("waiting_network_fee"));
        return;
    }
    // Nor while the sheet does not yet say what the call is (an approval's
    // amount still loading).
    if (m_detail.isReadingCall) {
        if (m_deps.toast)
            m_deps.toast(AppStrings::s(QStringLiteral("web3.grant.stillReading")));
        return;
    }
    // A dearer tier than the balance allows would be refused by the node
    // after the password.
    if (beyondBalance(*option)) {
        if (m_deps.toast)
            m_deps.toast(AppStrings::s(QStringLiteral("web3.balanceBelowValueAndFee")));
        return;
    }
    if (m_txResult)
        m_txResult->markInFlight();
    if (!m_service) {
        if (m_txResult)
            m_txResult->fail();
        return;
    }
    QPointer<Web3DialogManager> self(this);
    QPointer<DappTxResult> result = m_txResult;
    // The callback works on copies, because the originals are members and go with the manager. The
    // optionals dereferenced from `copy` below were checked above.
    const SignTransactionData copy = *tx;
    const wallet::NetworkData network = *m_network;
    const wallet::AccountAddressData account = m_account;
    const QPointer<wallet::DataService> data = m_deps.data;
    // Set before changed(), so listeners already see the running submission; from here on
    // chooseFee and a second Confirm do nothing.
    m_submitting = true;
    emit changed();
    const wallet::SubmitHooks hooks = m_deps.hooks ? m_deps.hooks() : wallet::SubmitHooks{};
    std::optional<wallet::Bytes> bytes = wallet::Bytes(copy.data->begin(), copy.data->end());
    auto task = m_service->submitAndWatchTransaction(*copy.from, option->gas, *copy.to, bytes, copy.value, false, hooks);
    // The service, and what the hooks point at, live on with the submission
    // when the sheet goes meanwhile (its hash still reaches the page).
    QCoro::connect(std::move(task), this, [self, service = m_service, keep = m_deps.hooks, result, copy, network,
                                           account, data, close](wallet::SubmitResult outcome) {
        // A notice can come with success or failure alike, so it is shown before the outcome is
        // looked at.
        if (self && outcome.notice && self->m_deps.toast) {
            const wallet::Notice &notice = outcome.notice;
            self->m_deps.toast(notice.table == wallet::Notice::Table::wallet ? self->t(notice.key)
                                                                            : wallet::noticeText(notice, nullptr));
        }
        // A failed outcome and one without a hash are treated the same: no hash, no success.
        const QString hash = outcome ? outcome->hash : QString();
        if (hash.isEmpty()) {
            // The sheet stays, and Confirm may try again.
            if (self) {
                // Only this path clears the flag. After a success it stays set, so the same
                // request cannot be sent a second time.
                self->m_submitting = false;
                emit self->changed();
            }
            if (result)
                result->fail();
            return;
        }
        // A failed write of the history record is only logged: the transaction is already out, and
        // the page still gets its hash below.
        if (data) {
            wallet::TransactionInfo record;
            record.hash = hash;
            record.from = *copy.from;
            record.to = *copy.to;
            // The history keeps the amount in whole coins, while copy.value counts the smallest
            // unit.
            record.value = wallet::bigIntToDecimal(copy.value, int(network.decimals));
            record.type = QStringLiteral("other");
            record.blockNumber = QStringLiteral("0");
            record.blockTimestamp = QString::number(QDateTime::currentMSecsSinceEpoch());
            record.tokenAddress = account.address;
            record.status = QStringLiteral("pending");
            // With the nonce it was signed with, for the history's pending check.
            if (!wallet::TransactionBook(*data).savePending(account, record, outcome->nonce))
                qv::log::warning(qv::log::web3(), u"", QStringLiteral("saveTransaction data fail. e: write failed"));
        }
        if (result)
            result->succeed(hash);
        // Closing comes last, when the record is stored and the page's result is set.
        if (self && close)
            close(hash);
    });
}

} // namespace qv::web3
