/*
 * Runs one wallet command (create, import, list or balance) against a folder given on the command
 * line and prints its result as JSON on standard output, with messages on standard error.
 * runWalletCommand checks the arguments and takes any import secret from standard input before the
 * folder is touched. It then builds a Core, and runIn starts that core and hands control to the
 * command. The wallet password is asked for through the prompt that Core plugs into the wallet's
 * dialogs. A failed run is undone in a fixed order: secret-store entries first, then Core itself,
 * then the folder.
 */
#include "tools/walletcli/wallet_commands.h"

#include "tools/walletcli/cli_output.h"
#include "tools/walletcli/folder_guard.h"
#include "tools/walletcli/open_report.h"

#include "app/core/json/json.h"
#include "app/wallet/services/blockchain/eth_client.h"
#include "app/wallet/services/config/connectivity.h"
#include "app/wallet/services/data/chain_data_service.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/data/server_data_manager.h"
#include "app/wallet/services/data/wallet_db_open.h"
#include "app/wallet/services/data/wallet_manager.h"
#include "app/wallet/services/dialogs/wallet_dialogs.h"
#include "app/wallet/services/network/config_service.h"
#include "app/wallet/services/network/halvento_strandnet_request.h"
#include "app/wallet/services/network/halvento_wallet_auth.h"
#include "app/wallet/services/utils/wallet_kit.h"
#include "app/wallet/storage/db/app_database.h"
#include "app/wallet/storage/keys/bip39.h"
#include "app/wallet/storage/keys/core_mnemonic.h"
#include "app/wallet/storage/keys/core_private_key.h"
#include "app/wallet/storage/kv/kv_secret_store.h"
#include "app/wallet/storage/kv/storage_impl.h"
#include "app/wallet/storage/kv/wallet_folders.h"
#include "app/wallet/storage/vault/vault_secret_store.h"
#include "platform/secure_storage.h"

#include <QCoreApplication>
#include <QFile>
#include <QCoroTask>
#include <QDir>
#include <QHash>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace qv::wallet;

namespace {

// Needed for the chain-data service's network list and token balances. The coin balance comes from
// the network's nodes and is asked for without it.
constexpr const char *kPartnerTokenEnv = "QV_PARTNER_ACCESS_TOKEN";

// One line of standard input, without its line end; the copy is wiped.
std::optional<SecureBytes> readStdinLine()
{
    // An empty line gives empty bytes, while nullopt means the input ended before any character
    // came. A last line without a line end still counts.
    std::string line;
    if (!std::getline(std::cin, line))
        return std::nullopt;
    // getline has already taken the '\n', so this mostly removes the '\r' of a CRLF line:
    // "abc\r\n" arrives as "abc\r" and becomes "abc".
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    SecureBytes out = secureCopy(std::string_view(line));
    secureWipe(line.data(), line.size());
    return out;
}

// One line typed on the terminal with echo off.
std::optional<SecureBytes> readHidden(const char *label)
{
    // /dev/tty is the controlling terminal, so the password can be typed even when standard input
    // or output is redirected.
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    (void)!::write(fd, label, std::strlen(label));
    // The settings are kept so that they can be put back after the read; without that the user's
    // shell would be left with echo off.
    termios saved{};
    const bool isTty = ::tcgetattr(fd, &saved) == 0;
    if (isTty) {
        // Just the echo flag changes, so the terminal still edits by line: backspace works and the
        // bytes arrive after Enter. TCSAFLUSH also drops anything typed before the switch.
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    SecureBytes line;
    char c = 0;
    // Tells an empty answer from no answer: Enter alone sets it and returns empty bytes, while end
    // of file or a failed read at the start leaves it false and returns nullopt.
    bool got = false;
    // Reads byte by byte up to the line end, which is not stored. If the input ends after some
    // bytes, those bytes are the answer.
    while (::read(fd, &c, 1) == 1) {
        got = true;
        if (c == '\n' || c == '\r')
            break;
        line.push_back(static_cast<unsigned char>(c));
    }
    c = 0;
    if (isTty)
        ::tcsetattr(fd, TCSAFLUSH, &saved);
    (void)!::write(fd, "\n", 1);
    ::close(fd);
    if (!got)
        return std::nullopt;
    return line;
}

// The result is an ordinary QString outside SecureBytes, so wiping it is up to the caller, as
// askExisting does once verify has run. Invalid UTF-8 is turned into replacement characters.
QString textOfSecret(const SecureBytes &bytes)
{
    const std::string_view t = textOf(bytes);
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

// The wallet password from the terminal (no echo) or from standard input.
class CliPasswordPrompt : public WalletPasswordPrompt
{
public:
    // fromStdin fixes the source for the whole run: it picks between readStdinLine and readHidden,
    // and turns off both the retries and the repeat question.
    explicit CliPasswordPrompt(bool fromStdin) : m_fromStdin(fromStdin) {}

    QCoro::Task<std::optional<QString>>
    askExisting(std::function<QCoro::Task<std::optional<QString>>(QString)> verify) override
    {
        // A piped password gets one try, since another read would take the next input line as a
        // password. On the terminal the user has three.
        const int attempts = m_fromStdin ? 1 : 3;
        for (int i = 0; i < attempts; ++i) {
            const std::optional<SecureBytes> typed = read("Wallet password: ");
            if (!typed) {
                saySilence();
                co_return std::nullopt;
            }
            QString password = textOfSecret(*typed).trimmed();
            // verify decides whether the password fits, and its return value, not the typed text,
            // is what goes back to the wallet code. An empty optional means a wrong password and
            // leads to the next try.
            std::optional<QString> accepted = co_await verify(password);
            wipe(password);
            if (accepted)
                co_return accepted;
            std::fprintf(stderr, "walletcli: wrong wallet password\n");
        }
        co_return std::nullopt;
    }

    QCoro::Task<std::optional<QString>> askNew() override
    {
        const std::optional<SecureBytes> first = read("New wallet password (at least 6 characters): ");
        if (!first) {
            saySilence();
            co_return std::nullopt;
        }
        // Typing without echo hides slips, so the terminal asks twice. A piped line is taken as it
        // is, and no second line is expected.
        if (!m_fromStdin) {
            const std::optional<SecureBytes> again = read("Repeat the wallet password: ");
            if (!again) {
                saySilence();
                co_return std::nullopt;
            }
            if (*again != *first) {
                std::fprintf(stderr, "walletcli: the two passwords differ\n");
                co_return std::nullopt;
            }
        }
        QString password = textOfSecret(*first);
        // size() counts UTF-16 units, so "abcde" (5) is refused and "abcdef" (6) passes, while a
        // character outside the basic plane counts as two.
        if (password.size() < 6) {
            std::fprintf(stderr, "walletcli: the wallet password needs at least 6 characters\n");
            wipe(password);
            co_return std::nullopt;
        }
        co_return password;
    }

private:
    std::optional<SecureBytes> read(const char *label) const
    {
        return m_fromStdin ? readStdinLine() : readHidden(label);
    }
    // Said when no password line came.
    void saySilence() const
    {
        std::fputs(m_fromStdin ? "walletcli: no wallet password on standard input (--password-stdin reads it from "
                                 "the line after the phrase or key for import, the first line for create)\n"
                               : "walletcli: no wallet password was typed on the terminal\n",
                   stderr);
    }
    bool m_fromStdin;
};

// True when the process has a terminal to ask the password on.
bool haveTerminal()
{
    // Makes the same open call as readHidden, so that a run without a terminal is refused up front
    // instead of failing at the password question.
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// The tool never talks to the wallet backend: its token is kept in memory only.
class MemoryKvSecrets : public KvSecretStore
{
public:
    std::optional<QString> read(const QString &key) override
    {
        // The contains test keeps a stored empty string apart from a missing key; value() alone
        // would give an empty string for both.
        return m_values.contains(key) ? std::optional<QString>(m_values.value(key)) : std::nullopt;
    }
    bool write(const QString &key, const QString &value) override
    {
        m_values.insert(key, value);
        return true;
    }

private:
    QHash<QString, QString> m_values;
};

// The parsed command line. An empty chainId means that --chain was not given, and runWalletCommand
// lets it be empty just for the commands that take no chain.
struct Options
{
    QString command;
    QString dir;
    QString chainId;
    bool passwordStdin = false;
};

// Describes one account row as stored. Type 1 is a private key, and every other type is shown as a
// mnemonic.
Json accountJson(const AccountAddressData &a, bool current)
{
    return Json{{"name", utf8(a.name)},       {"address", utf8(a.address)},   {"chainType", utf8(a.chainType)},
                {"chainId", utf8(a.chainid)}, {"walletId", utf8(a.walletId)}, {"index", a.accountIndex},
                {"type", a.type == 1 ? "privateKey" : "mnemonic"},            {"isBackup", a.isBackup},
                {"current", current}};
}

// An account taken onto another network (network-add --switch, the wallet's
// "sync to networks") is stored as a row without a wallet id; it is the same
// key as the row of its account id that has one, so it is shown as that
// account: its wallet id and kind, and "synced": true.
Json accountJson(const AccountAddressData &a, bool current, const QList<AccountAddressData> &all)
{
    Json out = accountJson(a, current);
    if (!a.walletId.isEmpty())
        return out;
    for (const AccountAddressData &origin : all) {
        // The origin must have a wallet id, the same account id and the same address. Addresses
        // compare without case because hex addresses may differ in checksum capitals. If no row
        // fits, the entry keeps its empty wallet id and gets no "synced" mark.
        if (origin.walletId.isEmpty() || origin.accountId != a.accountId
            || origin.address.compare(a.address, Qt::CaseInsensitive) != 0)
            continue;
        out["walletId"] = utf8(origin.walletId);
        out["type"] = origin.type == 1 ? "privateKey" : "mnemonic";
        out["synced"] = true;
        break;
    }
    return out;
}

// The partner access token the environment gives; none when unset or empty.
std::optional<QString> environmentToken()
{
    const QString token = qEnvironmentVariable(kPartnerTokenEnv);
    return token.isEmpty() ? std::nullopt : std::optional<QString>(token);
}

// One window's wallet core, the way the wallet host starts it.
struct Core
{
    // Member order matters: members are destroyed in reverse, so chainData, data and config go
    // before the folders, kit, secrets, auth and dialogs whose addresses or references they were
    // given. Keep a new member after whatever it refers to.
    WalletFolders folders;
    WalletKit kit;
    std::unique_ptr<Connectivity> connectivity = Connectivity::manual(QStringLiteral("ethernet"));
    MemoryKvSecrets kvSecrets;
    SecureStorage secureStorage;
    SecureStorageSecrets vaultSecrets{secureStorage};
    HalventoWalletAuth auth;
    std::unique_ptr<CliPasswordPrompt> prompt;
    WalletDialogs dialogs;
    std::unique_ptr<ConfigService> config;
    std::unique_ptr<DataService> data;
    std::unique_ptr<ChainDataService> chainData;

    Core(const QString &dir, bool passwordStdin)
        : folders(dir, dir), prompt(std::make_unique<CliPasswordPrompt>(passwordStdin))
    {
        // dialogs gets a plain pointer while Core owns the prompt, so the prompt must stay in
        // place as long as dialogs can be used.
        dialogs.prompt = prompt.get();
        auth.bind(&environmentToken, []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        // The tool cannot renew the token it is given: it goes as it is (the
        // development server's is plain text without an expiry to read).
        auth.accessTokenLoader = []() -> QCoro::Task<std::optional<QString>> { co_return environmentToken(); };
    }

    // `allowRecovery`: create and import may start a new database; the
    // read-only commands only open the one that is there.
    Status start(bool allowRecovery)
    {
        // The config service comes first, because the database path and the data service both
        // depend on it.
        ConfigServiceDeps deps;
        deps.folders = &folders;
        deps.secrets = &kvSecrets;
        deps.kit = &kit;
        deps.connectivity = connectivity.get();
        auto started = ConfigService::init(false, deps);
        if (!started)
            return fail(started.error());
        config = std::move(started).value();
        // Checked before DataService::init so that list and balance stop with a clear message when
        // the folder has no database file. The file's path depends on the id kept in the config
        // storage.
        if (!allowRecovery) {
            const QString path = WalletDbOpener::databasePath(folders.appSupportDir(), config->storage().readDbUuid());
            if (!QFile::exists(path))
                return fail(QStringLiteral("no wallet database in \"%1\" (create or import a wallet first)")
                                .arg(folders.appSupportDir()));
        }
        DataServiceDeps dataDeps;
        dataDeps.folders = &folders;
        dataDeps.config = config.get();
        dataDeps.kit = &kit;
        dataDeps.secrets = &vaultSecrets;
        dataDeps.auth = &auth;
        dataDeps.dialogs = &dialogs;
        // Filled in while the database is opened, and read by reportRecovery to turn a replaced
        // key or a database moved aside into a failure.
        WalletDbOpenNotes notes;
        dataDeps.openNotes = &notes;
        auto opened = QCoro::waitFor(DataService::init(allowRecovery, false, dataDeps));
        if (!opened)
            return fail(opened.error());
        // data is stored before the recovery check, so start can fail with core.data already set.
        // runWalletCommand relies on this to clear the secret-store entries of a failed first run.
        data = std::move(opened).value();
        if (Status recovered = reportRecovery(notes); !recovered)
            return recovered;
        chainData = std::make_unique<ChainDataService>(*config, auth, data->database(), &kit.eventBus());
        return {};
    }
};

int create(Core &core, const Options &o)
{
    // The phrase is kept until the end of the function, since it is needed both to make the wallet
    // and to print it.
    auto phrase = bip39::generateMnemonic();
    if (!phrase)
        return failWith(phrase.error());
    auto mnemonic = CoreMnemonic::importWords(textOf(phrase.value()));
    if (!mnemonic)
        return failWith(mnemonic.error());
    WalletManager manager(*core.data);
    const bool created = QCoro::waitFor(manager.createFirstWalletFromMnemonicForChain(
        QStringLiteral("evm"), o.chainId, false, mnemonic.value(), WalletType::appCreateMnemonic)).done;
    if (!created)
        return failWith(QStringLiteral("the wallet was not created (see the messages above)"));
    // The new wallet's account is expected to be the current one by now, so value() is reached
    // only after creation has reported success.
    const AccountAddressData account = core.data->currentAccount().value();
    Json out = accountJson(account, true);
    // The new recovery phrase is shown once, for the user to write down.
    out["mnemonic"] = std::string(textOf(phrase.value()));
    std::cout << qv::json::dump(out) << std::endl;
    return 0;
}

// What import takes: a recovery phrase or a private key.
struct ImportSecret
{
    std::optional<CoreMnemonic> mnemonic;
    std::optional<CorePrivateKey> key;
};

// The phrase or key line of standard input, checked before the folder is
// touched.
Result<ImportSecret> readImportSecret()
{
    // A missing line and an empty line are refused alike.
    std::optional<SecureBytes> secret = readStdinLine();
    if (!secret || secret->empty())
        return fail(QStringLiteral("no recovery phrase or private key on standard input"));
    // Runs of white space fold to single spaces.
    const QString text = textOfSecret(*secret).simplified();
    const SecureBytes folded = secureUtf8(text);
    ImportSecret out;
    // After simplified() a space can stand only between words, so one space is enough to tell a
    // phrase from a key: "  one   two " becomes "one two" and is read as a phrase. A single word
    // goes the key way and is refused there.
    if (text.contains(u' ')) {
        if (!bip39::validateMnemonic(textOf(folded)))
            return fail(QStringLiteral("the recovery phrase is not a valid BIP-39 English phrase"));
        auto mnemonic = CoreMnemonic::importWords(textOf(folded));
        if (!mnemonic)
            return fail(mnemonic.error());
        out.mnemonic = std::move(mnemonic).value();
    } else {
        auto key = CorePrivateKey::fromHex(textOf(folded));
        if (!key)
            return fail(QStringLiteral("the private key is not 64 hexadecimal digits of a valid key"));
        out.key = std::move(key).value();
    }
    return out;
}

// secret holds either a phrase or a key, as readImportSecret left it; without a phrase the key is
// dereferenced unchecked.
int import(Core &core, const Options &o, const ImportSecret &secret)
{
    WalletManager manager(*core.data);
    bool done = false;
    if (secret.mnemonic) {
        done = QCoro::waitFor(manager.createFirstWalletFromMnemonicForChain(
            QStringLiteral("evm"), o.chainId, true, *secret.mnemonic, WalletType::importMnemonic)).done;
    } else {
        // The wallet's name is built from the network's row. runIn has already found that row, so
        // "ETH-0" is used only if this second lookup gives nothing.
        const auto net = core.data->database().networks().oneNetWorkByChain(QStringLiteral("evm"), o.chainId);
        const QString name = net && net.value() ? manager.walletName(*net.value()) : QStringLiteral("ETH-0");
        done = QCoro::waitFor(manager.importPrivateKeyCreateWallet(name, QStringLiteral("evm"), o.chainId, *secret.key))
                   .done;
    }
    if (!done)
        return failWith(QStringLiteral("nothing was imported (see the messages above)"));
    std::cout << qv::json::dump(accountJson(core.data->currentAccount().value(), true)) << std::endl;
    return 0;
}

bool knowsChain(Core &core, const QString &chainId)
{
    // Two things are tested: that the query worked, and that it found a row.
    const auto net = core.data->database().networks().oneNetWorkByChain(QStringLiteral("evm"), chainId);
    return net && net.value();
}

// Goes network by network, so an account used on three networks gives three rows. A network whose
// rows cannot be read is left out, and if the networks cannot be read the list is empty.
QList<AccountAddressData> allAccounts(Core &core)
{
    QList<AccountAddressData> out;
    const auto networks = core.data->database().networks().allNetWork();
    if (!networks)
        return out;
    for (const NetworkData &n : networks.value()) {
        const auto rows = core.data->database().accounts().findAccountByChain(n.chainType, n.chainid);
        if (rows)
            out += rows.value();
    }
    return out;
}

// Said when a folder has no account to list or to ask balances for.
int noAccount(Core &core)
{
    return failWith(QStringLiteral("no account in the wallet folder %1 (create or import one first)")
                        .arg(core.folders.appSupportDir()));
}

// The full list goes into each accountJson call, because a synced row needs it to find the row it
// came from.
int list(Core &core)
{
    Json accounts = Json::array();
    const QList<AccountAddressData> all = allAccounts(core);
    if (all.isEmpty())
        return noAccount(core);
    for (const AccountAddressData &a : all)
        accounts.push_back(accountJson(a, core.data->isCurrentAccount(a), all));
    std::cout << qv::json::dump(Json{{"accounts", accounts}}) << std::endl;
    return 0;
}

// The chain-data service's answer for the account's main tokens: token
// address (lower case) -> balance; none when the service could not be asked or
// did not answer.
QCoro::Task<std::optional<QHash<QString, BalanceInfo>>> serviceBalances(Core &core, AccountAddressData a)
{
    // The account is passed by value so that the coroutine keeps its own copy across each
    // co_await; core is a reference and must outlive the task.
    if (!core.auth.hasAccessToken())
        co_return std::nullopt;
    // The chain's token list first, so that every listed main token has a
    // balance row for the answer to fill.
    const std::optional<QList<ChainTokenData>> tokens = co_await core.chainData->getChainTokenList(a.chainid, a.chainType);
    if (!tokens)
        co_return std::nullopt;
    WalletManager manager(*core.data);
    const auto mainTokens = core.data->database().tokens().findTokenByisMain(a.chainType, a.chainid);
    QStringList addresses;
    for (const TokenData &t : mainTokens ? mainTokens.value() : QList<TokenData>()) {
        addresses.append(t.address);
        const auto have = core.data->database().balances().findBalanceByChainAddress(a.chainType, a.chainid, a.address);
        bool present = false;
        // Looks for an existing row, ignoring case, so that a new balance row is made only for a
        // token that has none.
        for (const AddressBalanceData &b : have ? have.value() : QList<AddressBalanceData>())
            present = present || b.tokenAddress.compare(t.address, Qt::CaseInsensitive) == 0;
        if (!present)
            manager.newTokenAccountBalance(a, t);
    }
    if (addresses.isEmpty())
        co_return std::nullopt;
    WalletAccountService client(*core.config, core.auth);
    const std::optional<BalanceResponse> answer = co_await client.getBalance(a.address, a.chainid, a.chainType, addresses);
    if (!answer)
        co_return std::nullopt;
    QHash<QString, BalanceInfo> out;
    QList<BalanceInfo> values;
    for (const auto &entry : answer->entries) {
        // Lower-case keys let balance() look tokens up whatever the capitals in the stored
        // address.
        out.insert(entry.second.tokenAddress.toLower(), entry.second);
        values.append(entry.second);
    }
    // The answer is also written to the database, because balance() prints token amounts from the
    // stored rows and uses the returned map only to tell which are fresh.
    ServerDataManager(core.data->database(), nullptr).updateBalanceDatas(a.address, values, a.chainType, a.chainid);
    co_return out;
}

// The coin balance (wei) from the network's nodes; none when no node answered.
QCoro::Task<std::optional<BigInt>> nodeBalance(Core &core, AccountAddressData a)
{
    const auto network = core.data->database().networks().oneNetWorkByChain(a.chainType, a.chainid);
    // Only "evm" networks are asked, as the client speaks the Ethereum protocol. For other chain
    // types the coin row ends up marked stale.
    if (!network || !network.value() || a.chainType != u"evm")
        co_return std::nullopt;
    EthClient client = EthClient::fromProvider(MultiRPCProvider::fromNetwork(
        *network.value(), &core.data->customRpcManager(), rpcUrlResolver(*core.config)));
    co_return co_await client.balance(a.address);
}

// Balances as fresh as they can be had: the coin from the nodes, the tokens
// from the chain-data service. A row that could not be refreshed keeps its
// stored value and is marked "stale" (and said on standard error); the status
// is 1 only when not one row could be refreshed.
int balance(Core &core)
{
    // Each account is refreshed first, then its rows are read back from the database and labelled,
    // so the update calls must stay ahead of the second findBalanceByChainAddress.
    Json out = Json::array();
    int stale = 0;
    int fresh = 0;
    const QList<AccountAddressData> all = allAccounts(core);
    if (all.isEmpty())
        return noAccount(core);
    for (const AccountAddressData &a : all) {
        const std::optional<QHash<QString, BalanceInfo>> fromService = QCoro::waitFor(serviceBalances(core, a));
        const std::optional<BigInt> coin = QCoro::waitFor(nodeBalance(core, a));
        if (coin) {
            BalanceInfo native;
            native.tokenAddress = QStringLiteral("native");
            native.balance = toDecimalText(*coin);
            const auto have = core.data->database().balances().findBalanceByChainAddress(a.chainType, a.chainid, a.address);
            // Takes the symbol from the stored coin row, since the node gives only an amount and
            // the update would otherwise carry an empty symbol.
            for (const AddressBalanceData &b : have ? have.value() : QList<AddressBalanceData>()) {
                if (b.tokenAddress.compare(native.tokenAddress, Qt::CaseInsensitive) == 0)
                    native.symbol = b.symbol;
            }
            ServerDataManager(core.data->database(), nullptr).updateBalanceDatas(a.address, {native}, a.chainType,
                                                                                a.chainid);
        }
        Json balances = Json::array();
        const auto rows = core.data->database().balances().findBalanceByChainAddress(a.chainType, a.chainid, a.address);
        for (const AddressBalanceData &b : rows ? rows.value() : QList<AddressBalanceData>()) {
            const bool isCoin = b.tokenAddress.compare(QLatin1String("native"), Qt::CaseInsensitive) == 0;
            Json row{{"token", utf8(b.tokenAddress)}, {"symbol", utf8(b.symbol)}, {"balance", utf8(b.balance)},
                     {"decimals", b.decimals}};
            // The printed amount is taken straight from the node's answer, not from the row just
            // written.
            if (isCoin && coin) {
                row["balance"] = utf8(toDecimalText(*coin));
                row["source"] = "node";
                ++fresh;
            } else if (!isCoin && fromService && fromService->contains(b.tokenAddress.toLower())) {
                row["source"] = "chain-data";
                ++fresh;
            } else {
                row["stale"] = true;
                ++stale;
                std::fprintf(stderr, "walletcli: the %s balance of %s could not be refreshed; the stored value is shown\n",
                             b.symbol.toUtf8().constData(), a.address.toUtf8().constData());
            }
            balances.push_back(row);
        }
        Json entry = accountJson(a, core.data->isCurrentAccount(a), all);
        entry["balances"] = balances;
        out.push_back(entry);
    }
    if (!core.auth.hasAccessToken())
        std::fprintf(stderr, "walletcli: %s is not set: token balances are not asked of the chain-data service\n",
                     kPartnerTokenEnv);
    std::cout << qv::json::dump(Json{{"accounts", out}}) << std::endl;
    // With 1 fresh and 2 stale rows the status is 0, with 0 fresh and 2 stale it is 1. Accounts
    // without any balance rows give 0.
    if (stale > 0 && fresh == 0) {
        std::fprintf(stderr, "walletcli: no balance could be refreshed\n");
        return 1;
    }
    return 0;
}

// Opens the wallet core and runs the command in it.
int runIn(Core &core, const Options &o, const std::optional<ImportSecret> &secret)
{
    // Passed to start() as allowRecovery, so only create and import may make a database.
    const bool writes = o.command == u"create" || o.command == u"import";
    const bool needsChain = writes;
    if (Status started = core.start(writes); !started)
        return failWith(started.error());
    if (needsChain && !knowsChain(core, o.chainId)) {
        // The built-in networks are all a new folder knows; the others (the
        // development server's "Local Anvil" among them) come from the
        // chain-data service's list, as in the client after a partner sign-in.
        if (core.auth.hasAccessToken())
            QCoro::waitFor(core.chainData->fetchChainList());
        // The lookup is repeated instead of relying on the fetch's outcome: what counts is whether
        // the network is in the database now.
        if (!knowsChain(core, o.chainId))
            return failWith(QStringLiteral("no network with chain id %1 in this wallet%2")
                                .arg(o.chainId,
                                     core.auth.hasAccessToken()
                                         ? QStringLiteral(", nor in the chain-data service's list")
                                         : QStringLiteral(" (with %1 set, the chain-data service's networks are "
                                                          "listed too; any text serves the development server)")
                                               .arg(QString::fromLatin1(kPartnerTokenEnv))));
    }
    if (o.command == u"create")
        return create(core, o);
    // secret is set whenever the command is import, because runWalletCommand returns early if
    // reading it fails.
    if (o.command == u"import")
        return import(core, o, *secret);
    if (o.command == u"list")
        return list(core);
    // Any command name not matched above ends here, so the caller must let only known names
    // through.
    return balance(core);
}

} // namespace

// Expects the command name in argv[1], so argc must be at least 2. Usage errors return 2, and they
// are all found before input is read or the folder changed.
int runWalletCommand(int argc, char **argv)
{
    Options o;
    o.command = QString::fromLocal8Bit(argv[1]);
    QStringList rest;
    for (int i = 2; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // Takes the next argument whatever it looks like, and moves i past it so that it is not
        // counted as the folder. Options and folder may come in any order.
        if (arg == u"--chain") {
            if (i + 1 >= argc)
                return failWith(QStringLiteral("--chain needs a chain id"), 2);
            o.chainId = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == u"--password-stdin") {
            // Other arguments that begin with '-' are refused below, so a folder named "-w" has to
            // be given as "./-w".
            o.passwordStdin = true;
        } else if (arg.startsWith(u'-')) {
            return failWith(QStringLiteral("unknown option %1").arg(arg), 2);
        } else {
            rest.append(arg);
        }
    }
    const bool needsChain = o.command == u"create" || o.command == u"import";
    if (rest.size() != 1)
        return failWith(QStringLiteral("%1 needs one folder").arg(o.command), 2);
    // Fails when the need for a chain and its presence differ: create without --chain is true !=
    // false, list with --chain is false != true. An empty --chain value counts as not given.
    if (needsChain != !o.chainId.isEmpty())
        return failWith(needsChain ? QStringLiteral("%1 needs --chain ID").arg(o.command)
                                   : QStringLiteral("%1 takes no --chain").arg(o.command),
                        2);
    bool numeric = false;
    // The comma runs the conversion first, to set numeric, and then tests it, so "12a" is refused.
    // The number itself is dropped; later lookups use the text.
    if (needsChain && (o.chainId.toULongLong(&numeric), !numeric))
        return failWith(QStringLiteral("--chain takes a decimal chain id"), 2);
    o.dir = rest.constFirst();
    const bool writes = o.command == u"create" || o.command == u"import";
    if (writes && !o.passwordStdin && !haveTerminal())
        return failWith(QStringLiteral("%1 asks for the wallet password on a terminal, and there is none: run it in "
                                       "one, or give --password-stdin and the password on standard input (%2)")
                            .arg(o.command,
                                 o.command == u"import" ? QStringLiteral("the line after the phrase or key")
                                                        : QStringLiteral("its first line")),
                        2);
    // An empty argument still counts as one folder above, and QDir would take the empty path as
    // the current directory.
    if (o.dir.isEmpty())
        return failWith(QStringLiteral("%1 needs one folder").arg(o.command), 2);
    // The read commands create nothing: not the folder, nor its files.
    if (!writes && !QFileInfo(o.dir).isDir())
        return failWith(QStringLiteral("no wallet folder \"%1\" (create or import a wallet first)").arg(o.dir));
    std::optional<ImportSecret> secret;
    if (o.command == u"import") {
        // Must run before the core starts: with --password-stdin the password is the next line of
        // the same input, and reading in the other order would swap the two.
        Result<ImportSecret> read = readImportSecret();
        if (!read)
            return failWith(read.error());
        secret = std::move(read).value();
    }

    // QCoro::waitFor runs a Qt event loop, which needs the application object. It is declared
    // before Core so that it also outlives it.
    QCoreApplication app(argc, argv);
    // Made before mkpath, so that it sees the folder as it was before this run.
    const FolderGuard guard(o.dir);
    if (!QDir().mkpath(o.dir))
        return failWith(QStringLiteral("cannot use folder \"%1\"").arg(o.dir));
    // The inner block ends Core's life before restore() runs, so the services working on the
    // folder's files are gone by then. The secret-store entries are deleted inside it, while
    // core.data still exists; data is null if start failed early.
    int status = 1;
    {
        Core core(QDir(o.dir).absolutePath(), o.passwordStdin);
        status = runIn(core, o, secret);
        // A run that leaves no wallet in a folder that had none keeps nothing:
        // not the secret-store entries of the database it opened, nor its files.
        if (status != 0 && !guard.hadWallet() && core.data)
            QCoro::waitFor(core.data->secureStorage().deleteAll());
    }
    if (status != 0)
        guard.restore();
    return status;
}
