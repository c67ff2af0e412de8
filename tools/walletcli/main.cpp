// walletcli: derive, sign messages and sign transactions with the wallet's own code.
//
//   walletcli mnemonic                                   a new 12-word phrase
//   walletcli derive [--index N]                         address and public key of m/44'/60'/0'/0/N
//   walletcli sign-message [--index N] --text T          EIP-191 personal-message signature
//   walletcli sign-tx [--index N] --json J               legacy (gasPrice) or EIP-1559 transaction
//   walletcli db-init DIR                                create or open the wallet database and vault of DIR
//   walletcli db-dump DIR                                its tables and row counts
//   walletcli create --chain ID [--password-stdin] DIR   a new mnemonic wallet on the EVM chain ID
//   walletcli import --chain ID [--password-stdin] DIR   a phrase or private key from standard input
//   walletcli list DIR                                   the accounts of the wallet in DIR
//   walletcli balance DIR                                their balances from the chain-data service
//   walletcli fee DIR                                    fee tiers of the current account's network
//   walletcli send DIR --to ADDR --value V [--token ADDR] [--yes | --max-fee F]
//                                                        send coins or tokens (password on standard input)
//   walletcli history DIR [--hash H]                     the transfers, pending ones settled from receipts
//   walletcli network-add DIR --chain ID --rpc URL --name N --symbol S [--browser URL] [--switch]
//   walletcli node-set DIR --chain ID --rpc URL          the node a network's requests go to first
//
// create and import ask for the wallet password on the terminal without echo,
// or read it from standard input with --password-stdin (for import after the
// phrase or key line). balance, create and import read the partner access
// token from the environment variable QV_PARTNER_ACCESS_TOKEN and the
// chain-data service's address from the configuration
// ("wallet.chain_data_base"): create and import take the networks that service
// lists when the chain is not one of the built-in ones. create prints the new
// phrase once, for the user to write down.
//
// The recovery phrase is read from standard input (one line), never from the
// command line, so it stays out of shell history and process lists. Output is
// one JSON object on standard output; errors go to standard error with a
// non-zero exit status. Nothing prints the phrase or a key, except the new
// phrase of "mnemonic".

#include "tools/walletcli/cli_output.h"
#include "tools/walletcli/db_commands.h"
#include "tools/walletcli/wallet_commands.h"
#include "tools/walletcli/evm_commands.h"

#include "app/core/json/json.h"
#include "app/core/l10n/app_strings.h"
#include "app/wallet/services/chain/amount.h"
#include "app/wallet/services/chain/evm_signer.h"
#include "app/wallet/services/chain/evm_transaction.h"
#include "app/wallet/services/chain/transaction_json.h"
#include "app/wallet/storage/keys/bip39.h"
#include "app/wallet/storage/keys/blockchain_type.h"
#include "app/wallet/storage/keys/core_mnemonic.h"
#include "app/wallet/storage/keys/eth_address.h"
#include "app/wallet/storage/keys/hex_codec.h"
#include "app/wallet/storage/keys/wallet_account.h"

#include <QString>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

using namespace qv::wallet;

namespace {

constexpr int kUsageError = 2;
constexpr int kInputError = 1;

const char *const kUsage =
    "usage: walletcli mnemonic\n"
    "       walletcli derive [--index N]\n"
    "       walletcli sign-message [--index N] --text T\n"
    "       walletcli sign-tx [--index N] --json J\n"
    "       walletcli db-init DIR\n"
    "       walletcli db-dump DIR\n"
    "       walletcli create --chain ID [--password-stdin] DIR\n"
    "       walletcli import --chain ID [--password-stdin] DIR\n"
    "       walletcli list DIR\n"
    "       walletcli balance DIR\n"
    "       walletcli fee DIR\n"
    "       walletcli send DIR --to ADDR --value V [--token ADDR] [--yes | --max-fee F]\n"
    "       walletcli history DIR [--hash H]\n"
    "       walletcli network-add DIR --chain ID --rpc URL --name NAME --symbol SYMBOL [--browser URL] [--switch]\n"
    "       walletcli node-set DIR --chain ID --rpc URL\n"
    "       walletcli --help\n"
    "The recovery phrase is read from standard input (one line); send reads the\n"
    "wallet password from there. send prints the network fee it will pay and\n"
    "signs only with --yes, or when the fee stays within --max-fee (coin units,\n"
    "fee raises on \"underpriced\" included). network-add and node-set check that\n"
    "the node answers the chain id first. list, balance, history and fee never\n"
    "change the database: without its key in the secret store they fail.\n"
    "The wallet's secrets go to the desktop's Secret Service (scripts/dev-keyring\n"
    "runs a command with a lasting one where there is none).\n"
    "QV_PARTNER_ACCESS_TOKEN: the chain-data service's token (any text for the\n"
    "development server); with it, create and import also know the networks that\n"
    "service lists (the development server's Local Anvil, chain 31337), and balance\n"
    "asks it for token balances. Its address and the node addresses come from the\n"
    "configuration (QV_CONFIG_FILE, e.g. the development server's client.json).\n"
    "balance marks a balance it could not refresh \"stale\" and fails only when it\n"
    "could refresh none. list shows an account taken onto another network\n"
    "(network-add --switch) as its wallet's account with \"synced\": true.\n"
    "sign-tx fields: chainId, nonce, gasLimit, to, value, data and either gasPrice\n"
    "or maxFeePerGas and maxPriorityFeePerGas (numbers, decimal or 0x texts).\n";

struct Failure
{
    int status;
    QString message;
};

int report(const Failure &failure)
{
    std::fprintf(stderr, "walletcli: %s\n", failure.message.toUtf8().constData());
    if (failure.status == kUsageError)
        std::fputs(kUsage, stderr);
    return failure.status;
}

void print(const Json &object)
{
    std::cout << qv::json::dump(object) << std::endl;
}

// One line of standard input, with runs of white space folded to single spaces.
Result<SecureBytes> readPhrase()
{
    std::string line;
    if (!std::getline(std::cin, line)) {
        return fail(QStringLiteral("no recovery phrase on standard input"));
    }
    SecureBytes phrase;
    phrase.reserve(line.size());
    bool space = false;
    for (char c : line) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            space = !phrase.empty();
            continue;
        }
        if (space)
            phrase.push_back(' ');
        space = false;
        phrase.push_back(static_cast<unsigned char>(c));
    }
    secureWipe(line.data(), line.size());
    if (phrase.empty())
        return fail(QStringLiteral("no recovery phrase on standard input"));
    if (!bip39::validateMnemonic(textOf(phrase)))
        return fail(QStringLiteral("the recovery phrase is not a valid BIP-39 English phrase (unknown word or bad checksum)"));
    return phrase;
}

Result<WalletAccount> accountAt(quint32 index)
{
    auto phrase = readPhrase();
    if (!phrase)
        return fail(phrase.error());
    auto mnemonic = CoreMnemonic::importWords(textOf(phrase.value()));
    if (!mnemonic)
        return fail(mnemonic.error());
    auto key = mnemonic->derivePrivateKey(getBip44Path(BlockchainType::evm, index));
    if (!key)
        return fail(key.error());
    return WalletAccount(QStringLiteral("evm"), index, std::move(key).value());
}

int run(int argc, char **argv)
{
    if (argc < 2)
        return report({kUsageError, QStringLiteral("no command")});
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "db-init" || command == "db-dump") {
        if (argc != 3)
            return report({kUsageError, QStringLiteral("%1 needs one folder").arg(QString::fromStdString(command))});
        return runDbCommand(argc, argv, QString::fromStdString(command), QString::fromLocal8Bit(argv[2]));
    }
    if (command == "create" || command == "import" || command == "list" || command == "balance")
        return runWalletCommand(argc, argv);
    if (command == "send" || command == "fee" || command == "history" || command == "network-add"
        || command == "node-set")
        return runEvmCommand(argc, argv, QString::fromStdString(command));
    std::optional<QString> text;
    std::optional<QString> json;
    quint32 index = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg != "--index" && arg != "--text" && arg != "--json")
            return report({kUsageError, QStringLiteral("unexpected argument (the phrase is read from standard input only)")});
        if (i + 1 >= argc)
            return report({kUsageError, QStringLiteral("%1 needs a value").arg(QString::fromStdString(arg))});
        const QString value = QString::fromLocal8Bit(argv[++i]);
        if (arg == "--index") {
            bool ok = false;
            const qulonglong n = value.toULongLong(&ok);
            if (!ok || n > 0x7fffffffULL || value.startsWith(QLatin1Char('+')))
                return report({kUsageError, QStringLiteral("--index must be an integer from 0 to 2147483647")});
            index = static_cast<quint32>(n);
        } else if (arg == "--text") {
            text = value;
        } else {
            json = value;
        }
    }

    if (command == "mnemonic") {
        if (text || json || argc > 2)
            return report({kUsageError, QStringLiteral("mnemonic takes no options")});
        auto phrase = bip39::generateMnemonic();
        if (!phrase)
            return report({kInputError, phrase.error()});
        const std::string_view words = textOf(phrase.value());
        print(Json{{"mnemonic", std::string(words)}});
        return 0;
    }
    if (command == "derive") {
        if (text || json)
            return report({kUsageError, QStringLiteral("derive takes only --index")});
        auto account = accountAt(index);
        if (!account)
            return report({kInputError, account.error()});
        const auto address = account->address();
        const auto pub = account->privateKey().publicKey();
        if (!address || !pub)
            return report({kInputError, QStringLiteral("key derivation failed")});
        print(Json{{"path", utf8(getBip44Path(BlockchainType::evm, index))},
                   {"index", index},
                   {"address", utf8(address.value())},
                   {"publicKey", utf8(hex::encode(pub.value(), true))}});
        return 0;
    }
    if (command == "sign-message") {
        if (!text || json)
            return report({kUsageError, QStringLiteral("sign-message needs --text and takes no --json")});
        auto account = accountAt(index);
        if (!account)
            return report({kInputError, account.error()});
        const QByteArray message = text->toUtf8();
        const auto signature = signPersonalMessage(account->privateKey(), bytesOf(message));
        if (!signature)
            return report({kInputError, signature.error()});
        print(Json{{"address", utf8(account->address().value())},
                   {"message", utf8(*text)},
                   {"digest", utf8(hex::encode(personalMessageHash(bytesOf(message)), true))},
                   {"signature", utf8(hex::encode(signature.value(), true))}});
        return 0;
    }
    if (command == "sign-tx") {
        if (!json || text)
            return report({kUsageError, QStringLiteral("sign-tx needs --json and takes no --text")});
        // Check the transaction before reading the phrase.
        auto tx = transactionFromJson(*json);
        if (!tx)
            return report({kInputError, tx.error()});
        auto account = accountAt(index);
        if (!account)
            return report({kInputError, account.error()});
        const auto signedTx = signTransaction(tx.value(), account->privateKey());
        if (!signedTx)
            return report({kInputError, signedTx.error()});
        print(Json{{"type", tx->mode == FeeMode::legacy ? 0 : 2},
                   {"from", utf8(account->address().value())},
                   {"raw", utf8(signedTx->rawHex())},
                   {"hash", utf8(signedTx->hashHex())}});
        return 0;
    }
    return report({kUsageError, QStringLiteral("unknown command \"%1\"").arg(QString::fromStdString(command))});
}

} // namespace

int main(int argc, char **argv)
{
    // The tool speaks English, the notices of the wallet's services too.
    AppStrings::setLanguage(QStringLiteral("en"));
    return run(argc, argv);
}
