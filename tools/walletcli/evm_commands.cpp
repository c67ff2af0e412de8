/*
 * Runs the walletcli commands for an EVM account: fee estimates, transfers, history, and adding or
 * repointing a network. runEvmCommand() parses the options and runs one coroutine to its end. Each
 * command calls open() to fill a Session with the services, the current account and its network,
 * and works from that. Results go to standard output as JSON and messages to standard error. The
 * exit status is 0 on success, 2 for wrong usage, 3 when the fee was not agreed to and 1 for other
 * failures; anything but 0 makes the folder guard restore the folder.
 */
#include "tools/walletcli/evm_commands.h"

#include "tools/walletcli/cli_output.h"
#include "tools/walletcli/folder_guard.h"
#include "tools/walletcli/open_report.h"

#include "app/core/json/json.h"
#include "app/wallet/services/blockchain/erc20_provider.h"
#include "app/wallet/services/blockchain/eth_client.h"
#include "app/wallet/services/blockchain/evm_service.h"
#include "app/wallet/services/blockchain/node_utils.h"
#include "app/wallet/services/config/connectivity.h"
#include "app/wallet/services/data/chain_data_service.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/data/wallet_db_open.h"
#include "app/wallet/services/dialogs/wallet_dialogs.h"
#include "app/wallet/services/history/pending_transfers.h"
#include "app/wallet/services/l10n/app_localizations.h"
#include "app/wallet/services/network/config_service.h"
#include "app/wallet/services/network/halvento_wallet_auth.h"
#include "app/wallet/services/utils/wallet_kit.h"
#include "app/wallet/storage/db/app_database.h"
#include "app/wallet/storage/keys/eth_address.h"
#include "app/wallet/storage/keys/secure_bytes.h"
#include "app/wallet/storage/kv/storage_impl.h"
#include "app/wallet/storage/kv/wallet_folders.h"
#include "app/wallet/storage/vault/secure_storage_impl.h"
#include "app/wallet/storage/vault/vault_secret_store.h"
#include "platform/secure_storage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QUrl>

#include <cstdio>
#include <iostream>
#include <string>

#include <termios.h>
#include <unistd.h>

using namespace qv::wallet;

namespace {

// One line of standard input, without echo when it is a terminal.
std::optional<QString> readPasswordLine()
{
    // Piped input gets neither prompt nor terminal changes, so scripts can feed the password. The
    // prompt goes to standard error to keep the JSON on standard output unmixed.
    const bool tty = isatty(STDIN_FILENO);
    termios saved{};
    if (tty) {
        std::fputs("Wallet password: ", stderr);
        // Keeps the settings to put back after the read, since they belong to the terminal and
        // would outlast this process.
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    // False only when the input ends before any character came. An empty line counts as an answer
    // and gives an empty password.
    const bool got = bool(std::getline(std::cin, line));
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fputs("\n", stderr);
    }
    if (!got)
        return std::nullopt;
    // getline() removes the line feed but leaves the carriage return of input with Windows line
    // ends, which would make the password wrong.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    QString password = QString::fromStdString(line);
    secureWipe(line.data(), line.size());
    return password;
}

// The wallet password from standard input, asked once.
class StdinPasswordPrompt : public WalletPasswordPrompt
{
public:
    // Gives the user one try. `verify` turns the typed password into the app password, or into
    // nothing when it is wrong. Both ways of failing print their reason and set m_said, so that
    // sendCommand() does not explain the failure a second time.
    QCoro::Task<std::optional<QString>>
    askExisting(std::function<QCoro::Task<std::optional<QString>>(QString)> verify) override
    {
        std::optional<QString> password = readPasswordLine();
        if (!password) {
            std::fputs("walletcli: no wallet password on standard input\n", stderr);
            m_said = true;
            co_return std::nullopt;
        }
        std::optional<QString> appPassword = co_await verify(*password);
        password->fill(QLatin1Char('0'));
        if (!appPassword) {
            std::fputs("walletcli: wrong wallet password\n", stderr);
            m_said = true;
        }
        co_return appPassword;
    }
    // Answers that no password was given, so these commands cannot set a new one.
    QCoro::Task<std::optional<QString>> askNew() override { co_return std::nullopt; }

    // The prompt already said why no password came.
    bool said() const { return m_said; }

private:
    // Stays set once a prompt has failed; sendCommand() reads it after the submit returns.
    bool m_said = false;
};

// A node address as the wallet's requests take it: http or https and a host.
bool isNodeAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

QString notNodeAddress(const QString &text)
{
    return QStringLiteral("--rpc \"%1\" is not a node address (http:// or https://, a host, and a port and path "
                          "where the node needs them)")
        .arg(text);
}

// The parsed command line. An option that was not given stays empty as an optional, which differs
// from one given with an empty text; the commands check for what they need.
struct EvmOptions
{
    // runEvmCommand() makes it absolute before a command sees it.
    QString dir;
    std::optional<QString> to;
    std::optional<QString> value;
    std::optional<QString> token;
    std::optional<QString> maxFee; // coin units
    bool yes = false;
    // history, network-add, node-set
    std::optional<QString> hash;
    // The chain id as typed; the commands parse it with parseEip155ChainId().
    std::optional<QString> chain;
    std::optional<QString> rpc;
    std::optional<QString> name;
    std::optional<QString> symbol;
    std::optional<QString> browser;
    bool switchTo = false;
};

// Describes one fee tier. Numbers are written as decimal text, because amounts in wei can be
// larger than many JSON readers hold exactly. The per-gas prices are in wei, while the two fee
// totals are in coin units: 273000000000000 wei is 0.000273.
Json gasJson(const NetworkFeeOption &option)
{
    const GasOption &g = option.gas;
    Json out = Json::object();
    out["mode"] = g.mode == FeeMode::eip1559 ? "eip1559" : "legacy";
    out["gasLimit"] = utf8(toDecimalText(g.gasLimit));
    out["maxGasLimit"] = utf8(toDecimalText(g.maxGasLimit()));
    // The two modes have different keys: a reader looks at `mode` first and then finds either the
    // three EIP-1559 prices or one gas price.
    if (g.mode == FeeMode::eip1559) {
        out["baseFeePerGas"] = utf8(toDecimalText(g.baseFeePerGas.value_or(0)));
        out["maxPriorityFeePerGas"] = utf8(toDecimalText(g.maxPriorityFeePerGas.value_or(0)));
        out["maxFeePerGas"] = utf8(toDecimalText(g.maxFeePerGas.value_or(0)));
    } else {
        out["gasPrice"] = utf8(toDecimalText(g.gasPrice.value_or(0)));
    }
    out["maxFee"] = utf8(bigIntToDecimal(g.maxFeeWei(), 18));
    out["estimatedFee"] = utf8(bigIntToDecimal(g.estimatedFeeWei(), 18));
    return out;
}

// The wallet folder opened as a window opens it: configuration service and
// data service (vault, database, current account and its network).
struct Session
{
    // The order of the members matters. They are destroyed from last to first, so `data` and
    // `config` go before the folders, kit, secrets, prompt and dialogs they were given pointers
    // to.
    WalletFolders folders;
    WalletKit kit;
    std::unique_ptr<Connectivity> connectivity = Connectivity::manual(QStringLiteral("ethernet"));
    SecureStorage storage;
    // Holds on to `storage`, which therefore has to be declared before it.
    SecureStorageSecrets secrets{storage};
    HalventoWalletAuth auth;
    StdinPasswordPrompt prompt;
    WalletDialogs dialogs;
    std::unique_ptr<ConfigService> config;
    std::unique_ptr<DataService> data;
    AccountAddressData account;
    NetworkData network;
};

// Fills `s` step by step; the caller has set s.folders already. The services keep pointers to
// members of `s`, so it must stay in place for as long as they are used. On failure `s` may be
// partly filled, and the commands then stop without using it.
QCoro::Task<Result<bool>> open(Session &s, QString folder)
{
    ConfigServiceDeps deps;
    deps.folders = &s.folders;
    deps.kit = &s.kit;
    deps.connectivity = s.connectivity.get();
    Result<std::unique_ptr<ConfigService>> config = ConfigService::init(false, deps);
    if (!config)
        co_return fail(config.error());
    s.config = std::move(config).value();
    // The database's file name depends on a uuid in the key-value store, so the configuration
    // service has to come first.
    const QString path = WalletDbOpener::databasePath(folder, s.config->storage().readDbUuid());
    // Checked before the data service starts, so a folder without a wallet gets a clear message.
    if (!QFile::exists(path))
        co_return fail(QStringLiteral("no wallet database in \"%1\" (create or import a wallet first)").arg(folder));
    s.dialogs.prompt = &s.prompt;
    DataServiceDeps dataDeps;
    dataDeps.folders = &s.folders;
    dataDeps.config = s.config.get();
    dataDeps.kit = &s.kit;
    dataDeps.secrets = &s.secrets;
    dataDeps.auth = &s.auth;
    dataDeps.dialogs = &s.dialogs;
    // These commands work on an existing wallet, so opening it may not fall back to recovery, as
    // db-init allows.
    const bool allowRecovery = false;
    const bool enableBoxes = false;
    WalletDbOpenNotes notes;
    dataDeps.openNotes = &notes;
    Result<std::unique_ptr<DataService>> data = co_await DataService::init(allowRecovery, enableBoxes, dataDeps);
    if (!data)
        co_return fail(data.error());
    s.data = std::move(data).value();
    // What the opening noted is reported before the account is looked at; if the report fails, so
    // does the command.
    if (Status recovered = reportRecovery(notes); !recovered)
        co_return fail(recovered.error());
    // The account is loaded asynchronously. Asking for it before this has finished could find none
    // in a wallet that has one.
    co_await s.data->accountReady();
    const std::optional<AccountAddressData> account = s.data->currentAccount();
    const std::optional<NetworkData> network = s.data->currentNetwork();
    if (!account)
        co_return fail(QStringLiteral("the wallet in \"%1\" has no account").arg(folder));
    if (account->chainType != u"evm")
        co_return fail(QStringLiteral("the current account is not an EVM account"));
    if (!network)
        co_return fail(QStringLiteral("no network for chain %1").arg(account->chainid));
    // Copies, taken once: a later change of the current account or network does not show here,
    // which is why networkAddCommand() asks the data service again.
    s.account = *account;
    s.network = *network;
    co_return true;
}

// Prints the three fee tiers for the current account without signing anything, so no password is
// asked for.
QCoro::Task<int> feeCommand(EvmOptions o)
{
    Session s;
    s.folders = WalletFolders(o.dir, o.dir);
    Result<bool> opened = co_await open(s, o.dir);
    if (!opened)
        co_return failWith(opened.error());
    EvmService service = EvmService::fromNetwork(s.network, &s.data->customRpcManager(), rpcUrlResolver(*s.config));
    // The estimate is made for an empty recipient and an amount of zero. A real transfer, above
    // all one to a contract, can need another gas limit; sendCommand() makes its own estimate.
    const QString to;
    const std::optional<QString> symbol = s.network.symbol;
    const std::optional<double> price = s.network.usdPrice;
    const BigInt zero = 0;
    Result<NetworkFee> fee = co_await service.getNetworkFeeOrError(s.account.address, to, symbol, price, std::nullopt,
                                                                   zero);
    if (!fee)
        co_return failWith(fee.error());
    Json out = Json::object();
    out["chainid"] = utf8(s.network.chainid);
    out["from"] = utf8(s.account.address);
    out["symbol"] = utf8(s.network.symbol);
    out["slow"] = gasJson(fee->slow);
    out["standard"] = gasJson(fee->standard);
    out["fast"] = gasJson(fee->fast);
    std::cout << qv::json::dump(out) << std::endl;
    co_return 0;
}

// Sends coin or a token in a fixed order: check the options, open the wallet, work out the amount,
// estimate the fee, get consent, check the balances, and only then sign. Each step before the
// submit can end the command with nothing signed. After a successful submit it returns 0 even if
// the history could not be written.
QCoro::Task<int> sendCommand(EvmOptions o)
{
    if (!o.to || !parseEthAddress(*o.to))
        co_return failWith(QStringLiteral("--to needs an EVM address (0x and 40 hex digits)"), 2);
    if (o.token && !parseEthAddress(*o.token))
        co_return failWith(QStringLiteral("--token needs a contract address (0x and 40 hex digits)"), 2);
    if (!o.value)
        co_return failWith(QStringLiteral("send needs --value"), 2);
    Session s;
    s.folders = WalletFolders(o.dir, o.dir);
    Result<bool> opened = co_await open(s, o.dir);
    if (!opened)
        co_return failWith(opened.error());
    EvmService service = EvmService::fromNetwork(s.network, &s.data->customRpcManager(), rpcUrlResolver(*s.config));
    const QString from = s.account.address;

    // The amount in the smallest unit.
    int decimals = int(s.network.decimals);
    // A token's own contract says how many decimals it has; the network's figure holds for the
    // coin only. ERC-20 decimals are an 8-bit number, so an answer above 255 cannot come from such
    // a token, and the limit keeps the conversion to int in range.
    if (o.token) {
        Erc20Provider erc20 = Erc20Provider::fromProvider(service.provider(), *o.token);
        const std::optional<BigInt> d = co_await erc20.decimals();
        if (!d || *d > 255)
            co_return failWith(QStringLiteral("%1 does not answer as an ERC-20 token").arg(*o.token));
        decimals = d->convert_to<int>();
    }
    // Turns the typed amount into whole units: "1.5" with 6 decimals becomes 1500000. Text that is
    // no decimal number is refused here; zero is allowed.
    const std::optional<BigInt> amount = decimalToBigInt(*o.value, decimals);
    if (!amount || *amount < 0)
        co_return failWith(QStringLiteral("--value must be a non-negative decimal amount"), 2);

    // The standard tier.
    std::optional<NetworkFee> fee;
    // Both branches leave `fee` empty on failure, so one check below serves both. The token
    // estimate gets no symbol and no price, as the figures printed here are in coin.
    if (o.token) {
        const std::optional<QString> recipient = o.to;
        const std::optional<QString> symbol;
        const std::optional<double> price;
        fee = co_await service.getErc20TransferNetworkFee(from, recipient, *o.token, symbol, price, amount);
    } else {
        const std::optional<QString> symbol = s.network.symbol;
        const std::optional<double> price = s.network.usdPrice;
        Result<NetworkFee> f = co_await service.getNetworkFeeOrError(from, *o.to, symbol, price, std::nullopt, *amount);
        if (f)
            fee = f.value();
    }
    if (!fee)
        co_return failWith(QStringLiteral("the fee could not be estimated (see the log; is the account funded?)"));

    // The fee it will pay, and the user's consent to it: --yes, or a
    // --max-fee that covers it (raises on "underpriced" stay within that).
    const GasOption &gas = fee->standard.gas;
    const QString symbol = s.network.symbol.isEmpty() ? QStringLiteral("coin") : s.network.symbol;
    // Two figures: the most the first submission can cost, and the most after the raises the
    // service may make when a node finds the price too low.
    const BigInt feeWei = gas.maxFeeWei();
    const BigInt raisedWei = EvmService::maxFeeAfterRaises(gas);
    std::fprintf(stderr, "walletcli: network fee up to %s %s (gas limit %s), up to %s %s if the node asks for more\n",
                 bigIntToDecimal(feeWei, 18).toUtf8().constData(), symbol.toUtf8().constData(),
                 toDecimalText(gas.maxGasLimit()).toUtf8().constData(),
                 bigIntToDecimal(raisedWei, 18).toUtf8().constData(), symbol.toUtf8().constData());
    // Set on each path that gets past this block, so the submit always has a limit and the report
    // below can read it.
    std::optional<BigInt> limitWei;
    if (o.maxFee) {
        limitWei = decimalToBigInt(*o.maxFee, 18);
        if (!limitWei || *limitWei < 0)
            co_return failWith(QStringLiteral("--max-fee must be a non-negative decimal amount of %1").arg(symbol), 2);
        // Compares the first figure, not the raised one. With a fee of 0.001, a raised fee of
        // 0.0015 and --max-fee 0.0012 the send goes ahead, and 0.0012 is the limit handed on for
        // raises.
        if (feeWei > *limitWei)
            co_return failWith(QStringLiteral("the network fee of up to %1 %2 is above --max-fee %3; nothing was signed")
                                   .arg(bigIntToDecimal(feeWei, 18), symbol, *o.maxFee),
                               3);
    } else if (o.yes) {
        // --yes agrees to the raised figure, which the line on standard error has just shown.
        limitWei = raisedWei;
    } else {
        co_return failWith(QStringLiteral("nothing was signed: pass --yes to pay this fee, or --max-fee to cap it"), 3);
    }

    // What the node would refuse anyway: a balance that does not cover the
    // amount and the fee limit (gas limit × fee per gas, as the node counts it).
    EthClient coinReader = EthClient::fromProvider(service.provider());
    const std::optional<BigInt> coins = co_await coinReader.balance(from);
    // An unknown coin balance ends the command, unlike an unknown token balance further down.
    if (!coins)
        co_return failWith(QStringLiteral("the node did not answer the balance of %1; nothing was signed").arg(from));
    // The coin pays the fee in both cases, but the amount only when coin is sent. Sending 0.5 with
    // a fee of up to 0.001 needs 0.501, so a balance of 0.5 is short by 0.001.
    const BigInt coinsNeeded = feeWei + (o.token ? BigInt(0) : *amount);
    if (*coins < coinsNeeded)
        co_return failWith(
            QStringLiteral("the balance of %1 is %2 %3: not enough for %4 (short by %5 %3); nothing was signed")
                .arg(from, bigIntToDecimal(*coins, 18), symbol,
                     o.token ? QStringLiteral("a network fee of up to %1 %2").arg(bigIntToDecimal(feeWei, 18), symbol)
                             : QStringLiteral("%1 %2 and a network fee of up to %3 %2")
                                   .arg(bigIntToDecimal(*amount, decimals), symbol, bigIntToDecimal(feeWei, 18)),
                     bigIntToDecimal(coinsNeeded - *coins, 18)));
    if (o.token) {
        Erc20Provider erc20 = Erc20Provider::fromProvider(service.provider(), *o.token);
        const std::optional<BigInt> tokens = co_await erc20.balanceOf(from);
        // Stops only on a known shortfall. If the contract did not answer, the send goes on and
        // the outcome is left to the submit.
        if (tokens && *tokens < *amount)
            co_return failWith(QStringLiteral("the token balance of %1 is %2: not enough for %3 (short by %4); "
                                              "nothing was signed")
                                   .arg(from, bigIntToDecimal(*tokens, decimals), bigIntToDecimal(*amount, decimals),
                                        bigIntToDecimal(*amount - *tokens, decimals)));
    }

    // May fail to load; the notice below is then worded without translations.
    auto l10n = AppLocalizations::load(QStringLiteral("en"));
    SubmitHooks hooks;
    DataService *data = s.data.get();
    WalletPasswordPrompt *prompt = &s.prompt;
    // The key is not fetched here but when the service calls the hook, and the password is asked
    // for through `prompt` at that point. The captured pointers lead into `s`, which lives until
    // this coroutine ends.
    hooks.privateKeyHex = [data, prompt](QString address, QString chainType, QString chainId) {
        return data->privateKeyHex(std::move(address), std::move(chainType), std::move(chainId), prompt);
    };
    hooks.trackEvent = [data](const QString &event, const Json &params) { data->trackEvent(event, params); };
    // Carries the user's consent into the submit, where raises are decided.
    hooks.maxFeeWei = limitWei;
    SubmitResult outcome;
    if (o.token) {
        outcome = co_await service.erc20Transfer(from, gas, *o.to, *o.token, *amount, hooks);
    } else {
        const bool wait = true;
        outcome = co_await service.submitAndWatchTransaction(from, gas, *o.to, std::nullopt, *amount, wait, hooks);
    }
    // A send the password prompt ended has been explained by it.
    if (s.prompt.said()) {
        std::fputs("walletcli: nothing was signed\n", stderr);
        co_return 1;
    }
    // Printed before the outcome is checked, because a notice is looked at for a failed submit and
    // a successful one alike.
    if (outcome.notice)
        std::fprintf(stderr, "walletcli: %s\n",
                     noticeText(outcome.notice, l10n ? l10n.value().get() : nullptr).toUtf8().constData());
    if (!outcome)
        co_return 1;

    // The history records it as pending at once; "history" settles it from
    // its receipt later (a confirmed one right away).
    const TransactionInfo record = pendingTransferRecord(outcome->hash, from, *o.to, *o.value, o.token.value_or(QString()),
                                                         QDateTime::currentMSecsSinceEpoch());
    // The record holds the amount as it was typed, not in the smallest unit, and an empty token
    // for a coin transfer. If saving fails, the command only warns: the transfer is already out,
    // and a failure status would tell a script to try again and make the guard restore the folder.
    const bool recorded = savePendingTransfer(s.data->database(), nullptr, s.account, record, outcome->nonce);
    if (!recorded)
        std::fputs("walletcli: the transfer was sent but could not be recorded in the history\n", stderr);
    else if (outcome->state == SubmitState::confirmed)
        co_await confirmPendingTransfers(s.data.get(), nullptr, s.account, s.network, rpcUrlResolver(*s.config));
    Json out = Json::object();
    out["hash"] = utf8(outcome->hash);
    // Whatever is not confirmed is reported as pending; the history command can settle it later.
    out["status"] = outcome->state == SubmitState::confirmed ? "confirmed" : "pending";
    out["chainid"] = utf8(s.network.chainid);
    out["from"] = utf8(from);
    out["to"] = utf8(*o.to);
    if (o.token)
        out["token"] = utf8(*o.token);
    // In the smallest unit, unlike fee_limit, which is in coin units: --value 1.5 of a token with
    // 6 decimals is reported as "1500000".
    out["value"] = utf8(toDecimalText(*amount));
    out["fee_limit"] = utf8(bigIntToDecimal(*limitWei, 18));
    std::cout << qv::json::dump(out) << std::endl;
    co_return 0;
}

// Puts a stored status into a word. The order of the tests matters, because a transfer that was
// never sent can also carry -2.
QString statusText(const Transaction &t)
{
    const OptInt &status = t.status;
    if (status == -1)
        return QStringLiteral("pending");
    // Has to come before the test for -2, or such a row would be called failed.
    if (isNotSent(t))
        return QStringLiteral("not sent");
    if (status == -2)
        return QStringLiteral("failed");
    // A value that none of the tests knows is reported as "settled" rather than as a success.
    return status == 0 ? QStringLiteral("succeeded") : QStringLiteral("settled");
}

// Each row has the same keys: a missing symbol or fee becomes an empty text, so a reader need not
// test for the key.
Json transactionJson(const Transaction &t)
{
    Json row = Json::object();
    row["hash"] = utf8(t.hash);
    row["from"] = utf8(t.fromAddress);
    row["to"] = utf8(t.toAddress);
    row["type"] = utf8(t.txType);
    row["amount"] = utf8(t.amount);
    row["symbol"] = utf8(t.symbol.value_or(QString()));
    row["status"] = utf8(statusText(t));
    row["block"] = utf8(t.blockNumber);
    row["fee"] = utf8(t.transactionFee.value_or(QString()));
    row["timestamp"] = t.timestamp;
    return row;
}

// The current account's transfers, newest first, after its pending ones were
// settled from their receipts; with --hash only that one.
QCoro::Task<int> historyCommand(EvmOptions o)
{
    Session s;
    s.folders = WalletFolders(o.dir, o.dir);
    Result<bool> opened = co_await open(s, o.dir);
    if (!opened)
        co_return failWith(opened.error());
    // Runs before the query, so that a transfer confirmed since the last run is listed with its
    // new status.
    co_await confirmPendingTransfers(s.data.get(), nullptr, s.account, s.network, rpcUrlResolver(*s.config));
    const Result<QList<Transaction>> rows = s.data->database().transactions().findTransactionByChainAddress(
        s.account.chainType, s.account.chainid, s.account.address, std::nullopt, true, 200, 0);
    if (!rows)
        co_return failWith(rows.error());
    Json list = Json::array();
    for (const Transaction &t : rows.value()) {
        // Hashes are hex, so the case of the letters does not count. The filter works on the rows
        // the query returned; it does not search any further.
        if (o.hash && t.hash.compare(*o.hash, Qt::CaseInsensitive) != 0)
            continue;
        list.push_back(transactionJson(t));
    }
    if (o.hash) {
        if (list.empty())
            co_return failWith(QStringLiteral("no transfer %1 in the history of %2").arg(*o.hash, s.account.address));
        // With --hash the output is the bare transfer object, not the list with address and chain
        // id around it.
        std::cout << qv::json::dump(list.at(0)) << std::endl;
        co_return 0;
    }
    std::cout << qv::json::dump(Json{{"address", utf8(s.account.address)}, {"chainid", utf8(s.network.chainid)},
                                     {"transactions", list}})
              << std::endl;
    co_return 0;
}

// A network of the user's own, stored once its node has answered the chain id.
QCoro::Task<int> networkAddCommand(EvmOptions o)
{
    // A missing --chain and one that cannot be parsed both end up empty and get the same usage
    // message, before the folder is opened.
    const std::optional<BigInt> chainId = o.chain ? parseEip155ChainId(*o.chain) : std::nullopt;
    if (!chainId || *chainId <= 0 || !o.rpc || o.rpc->isEmpty() || !o.name || !o.symbol)
        co_return failWith(QStringLiteral("network-add needs --chain ID --rpc URL --name NAME --symbol SYMBOL"), 2);
    // A separate check, so that a badly formed address gets its own message instead of the general
    // usage line.
    if (!isNodeAddress(*o.rpc))
        co_return failWith(notNodeAddress(*o.rpc), 2);
    Session s;
    s.folders = WalletFolders(o.dir, o.dir);
    Result<bool> opened = co_await open(s, o.dir);
    if (!opened)
        co_return failWith(opened.error());
    ChainDataService chains(*s.config, s.auth, s.data->database(), nullptr);
    chains.setAccountServices(s.data.get());
    RpcInfo rpc;
    rpc.uri = *o.rpc;
    rpc.name = *o.name;
    QList<RpcInfo> rpcs;
    rpcs.append(rpc);
    const QString browser = o.browser.value_or(QString());
    Result<NetworkChange> added =
        co_await chains.addEVMCustomNetwork(browser, *chainId, o.switchTo, *o.name, rpcs, *o.symbol);
    // Three answers are told apart: an error, a notice that is printed in either case, and `done`,
    // which alone says that the network was stored.
    if (!added)
        co_return failWith(added.error());
    if (added->notice)
        std::fprintf(stderr, "walletcli: %s\n", noticeText(added->notice, nullptr).toUtf8().constData());
    if (!added->done)
        co_return failWith(QStringLiteral("the network was not added: the node at %1 must answer the chain id %2 "
                                          "(within %3 ms), and a network the wallet got elsewhere is not replaced")
                               .arg(*o.rpc, toDecimalText(*chainId))
                               .arg(chains.chainIdTimeout.count()));
    // Asked for again, because --switch may have moved the account to the new network since open()
    // took its copy.
    const std::optional<AccountAddressData> current = s.data->currentAccount();
    std::cout << qv::json::dump(Json{{"chainid", utf8(toDecimalText(*chainId))}, {"rpc_url", utf8(*o.rpc)},
                                     {"name", utf8(*o.name)}, {"symbol", utf8(*o.symbol)},
                                     {"current_chainid", utf8(current ? current->chainid : QString())}})
              << std::endl;
    co_return 0;
}

// Points a network at another node, once that node has answered its chain id.
QCoro::Task<int> nodeSetCommand(EvmOptions o)
{
    const std::optional<BigInt> chainId = o.chain ? parseEip155ChainId(*o.chain) : std::nullopt;
    if (!chainId || !o.rpc || o.rpc->isEmpty())
        co_return failWith(QStringLiteral("node-set needs --chain ID --rpc URL"), 2);
    if (!isNodeAddress(*o.rpc))
        co_return failWith(notNodeAddress(*o.rpc), 2);
    Session s;
    s.folders = WalletFolders(o.dir, o.dir);
    Result<bool> opened = co_await open(s, o.dir);
    if (!opened)
        co_return failWith(opened.error());
    // The id in plain decimal form, whatever way it was typed; the lookup, the update and the
    // output all use this text.
    const QString id = toDecimalText(*chainId);
    const auto network = s.data->database().networks().oneNetWorkByChain(QStringLiteral("evm"), id);
    // A failed query and a network that is not there get the same message. This comes before the
    // new node is contacted.
    if (!network || !network.value())
        co_return failWith(QStringLiteral("no EVM network with chain id %1 in this wallet").arg(id));
    ChainDataService chains(*s.config, s.auth, s.data->database(), nullptr);
    // Talks to the new address directly, not through the stored network, which still points at the
    // old node.
    EthClient client = EthClient::fromUrl(*o.rpc, rpcUrlResolver(*s.config));
    const std::optional<BigInt> answered = co_await client.getChainid(chains.chainIdTimeout);
    if (!answered)
        co_return failWith(QStringLiteral("no node answered the chain id at %1 (within %2 ms); nothing was changed")
                               .arg(*o.rpc)
                               .arg(chains.chainIdTimeout.count()));
    // Both optionals are set by now, so this compares the ids. A node of another chain must not be
    // stored, since the wallet would then read balances and send transfers on the wrong chain.
    if (answered != chainId)
        co_return failWith(QStringLiteral("the node at %1 answered the chain id %2, not %3; nothing was changed")
                               .arg(*o.rpc, toDecimalText(*answered), id));
    if (!co_await chains.updateNetworkRPC(id, QStringLiteral("evm"), *o.rpc))
        co_return failWith(QStringLiteral("the node address could not be stored"));
    std::cout << qv::json::dump(Json{{"chainid", utf8(id)}, {"rpc_url", utf8(*o.rpc)}}) << std::endl;
    co_return 0;
}

} // namespace

// Expects the folder as the second argument after the program name and the options from the third
// on. Options are checked against the command's own list first, so a wrong command line ends with
// status 2 before the folder is touched.
int runEvmCommand(int argc, char **argv, const QString &command)
{
    if (argc < 3)
        return failWith(QStringLiteral("%1 needs a wallet folder").arg(command), 2);
    // The options each command takes; flags take no value.
    static const QHash<QString, QStringList> kOptions{
        {QStringLiteral("fee"), {}},
        {QStringLiteral("send"),
         {QStringLiteral("--to"), QStringLiteral("--value"), QStringLiteral("--token"), QStringLiteral("--max-fee"),
          QStringLiteral("--yes")}},
        {QStringLiteral("history"), {QStringLiteral("--hash")}},
        {QStringLiteral("network-add"),
         {QStringLiteral("--chain"), QStringLiteral("--rpc"), QStringLiteral("--name"), QStringLiteral("--symbol"),
          QStringLiteral("--browser"), QStringLiteral("--switch")}},
        {QStringLiteral("node-set"), {QStringLiteral("--chain"), QStringLiteral("--rpc")}},
    };
    const QStringList allowed = kOptions.value(command);
    EvmOptions o;
    o.dir = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // Also catches an option that belongs to another command, such as --to with history.
        if (!allowed.contains(arg))
            return failWith(QStringLiteral("unexpected argument \"%1\"").arg(arg), 2);
        if (arg == u"--yes" || arg == u"--switch") {
            (arg == u"--yes" ? o.yes : o.switchTo) = true;
            continue;
        }
        if (i + 1 >= argc)
            return failWith(QStringLiteral("%1 needs a value").arg(arg), 2);
        // Takes the next argument whatever it looks like, and steps over it: with --value at
        // position 3 the text comes from 4 and the loop goes on at 5. An option given twice keeps
        // its last value.
        const QString value = QString::fromLocal8Bit(argv[++i]);
        // Maps each option with a value to its field. A new one has to be added both here and to
        // the command's list above, since the lookup returns a null pointer for a name it does not
        // know.
        const QHash<QString, std::optional<QString> *> fields{
            {QStringLiteral("--to"), &o.to},         {QStringLiteral("--value"), &o.value},
            {QStringLiteral("--token"), &o.token},   {QStringLiteral("--max-fee"), &o.maxFee},
            {QStringLiteral("--hash"), &o.hash},     {QStringLiteral("--chain"), &o.chain},
            {QStringLiteral("--rpc"), &o.rpc},       {QStringLiteral("--name"), &o.name},
            {QStringLiteral("--symbol"), &o.symbol}, {QStringLiteral("--browser"), &o.browser}};
        *fields.value(arg) = value;
    }
    // Has to exist before the commands run, because waitFor() turns the event loop until the
    // coroutine is done.
    QCoreApplication app(argc, argv);
    if (o.dir.isEmpty() || !QDir(o.dir).exists())
        return failWith(QStringLiteral("no wallet folder \"%1\"").arg(o.dir));
    // From here on the guard, the services and the messages all use the same absolute path.
    o.dir = QDir(o.dir).absolutePath();
    // Opening a folder without a wallet writes its key-value store before it
    // finds no database: a failed run takes that back.
    const FolderGuard guard(o.dir);
    // Each command gets its own copy of the options, and waitFor() returns its exit status.
    int status = 1;
    if (command == u"fee")
        status = QCoro::waitFor(feeCommand(o));
    else if (command == u"send")
        status = QCoro::waitFor(sendCommand(o));
    else if (command == u"history")
        status = QCoro::waitFor(historyCommand(o));
    else if (command == u"network-add")
        status = QCoro::waitFor(networkAddCommand(o));
    else
        status = QCoro::waitFor(nodeSetCommand(o));
    if (status != 0)
        guard.restore();
    return status;
}
