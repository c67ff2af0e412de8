// walletcli: derive, sign messages and sign transactions with the wallet's own code.
//
//   walletcli mnemonic                                   a new 12-word phrase
//   walletcli derive [--index N]                         address and public key of m/44'/60'/0'/0/N
//   walletcli sign-message [--index N] --text T          EIP-191 personal-message signature
//   walletcli sign-tx [--index N] --json J               legacy (gasPrice) or EIP-1559 transaction
//   walletcli db-init DIR                                create or open the wallet database and vault of DIR
//   walletcli db-dump DIR                                its tables and row counts
//
// The recovery phrase is read from standard input (one line), never from the
// command line, so it stays out of shell history and process lists. Output is
// one JSON object on standard output; errors go to standard error with a
// non-zero exit status. Nothing prints the phrase or a key, except the new
// phrase of "mnemonic".

#include "tools/walletcli/db_commands.h"

#include "app/core/json/json.h"
#include "app/wallet/services/chain/amount.h"
#include "app/wallet/services/chain/evm_signer.h"
#include "app/wallet/services/chain/evm_transaction.h"
#include "app/wallet/storage/keys/bip39.h"
#include "app/wallet/storage/keys/blockchain_type.h"
#include "app/wallet/storage/keys/core_mnemonic.h"
#include "app/wallet/storage/keys/eth_address.h"
#include "app/wallet/storage/keys/hex_codec.h"
#include "app/wallet/storage/keys/wallet_account.h"

#include <QString>

#include <cstdio>
#include <iostream>
#include <map>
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
    "The recovery phrase is read from standard input (one line).\n"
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

std::string utf8(const QString &text)
{
    return text.toStdString();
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

// An integer field: a JSON integer, or a decimal or "0x" text.
Result<std::optional<BigInt>> bigField(const Json &object, const char *name)
{
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return std::optional<BigInt>();
    std::optional<BigInt> value;
    if (it->is_number_unsigned())
        value = BigInt(it->get<std::uint64_t>());
    else if (it->is_number_integer())
        value = BigInt(it->get<std::int64_t>());
    else if (it->is_string())
        value = parseBigInt(QString::fromStdString(it->get<std::string>()).trimmed());
    if (!value || *value < 0)
        return fail(QStringLiteral("field \"%1\" must be a non-negative integer (number, decimal or 0x text)")
                        .arg(QLatin1String(name)));
    return value;
}

Result<EvmTransaction> parseTransaction(const QString &jsonText)
{
    const auto object = qv::json::parseObject(jsonText);
    if (!object)
        return fail(QStringLiteral("--json is not a JSON object"));
    static const char *const known[] = {"chainId", "nonce", "gasPrice", "maxFeePerGas", "maxPriorityFeePerGas",
                                        "gasLimit", "to", "value", "data"};
    for (const auto &item : object->items()) {
        if (std::none_of(std::begin(known), std::end(known), [&](const char *k) { return item.key() == k; }))
            return fail(QStringLiteral("unknown transaction field \"%1\"").arg(QString::fromStdString(item.key())));
    }

    std::map<std::string, std::optional<BigInt>> numbers;
    for (const char *name : {"chainId", "nonce", "gasPrice", "maxFeePerGas", "maxPriorityFeePerGas", "gasLimit", "value"}) {
        auto field = bigField(*object, name);
        if (!field)
            return fail(field.error());
        numbers[name] = field.value();
    }
    for (const char *name : {"chainId", "nonce", "gasLimit"}) {
        if (!numbers[name])
            return fail(QStringLiteral("field \"%1\" is required").arg(QLatin1String(name)));
    }

    EvmTransaction tx;
    tx.chainId = *numbers["chainId"];
    tx.nonce = *numbers["nonce"];
    tx.gasLimit = *numbers["gasLimit"];
    tx.value = numbers["value"].value_or(0);
    const bool legacy = numbers["gasPrice"].has_value();
    const bool eip1559 = numbers["maxFeePerGas"] || numbers["maxPriorityFeePerGas"];
    if (legacy == eip1559)
        return fail(QStringLiteral("give either gasPrice, or maxFeePerGas and maxPriorityFeePerGas"));
    if (legacy) {
        tx.mode = FeeMode::legacy;
        tx.gasPrice = numbers["gasPrice"];
    } else {
        if (!numbers["maxFeePerGas"] || !numbers["maxPriorityFeePerGas"])
            return fail(QStringLiteral("an EIP-1559 transaction needs both maxFeePerGas and maxPriorityFeePerGas"));
        tx.mode = FeeMode::eip1559;
        tx.maxFeePerGas = numbers["maxFeePerGas"];
        tx.maxPriorityFeePerGas = numbers["maxPriorityFeePerGas"];
    }

    const QString to = qv::json::text(*object, {"to"});
    if (!to.isEmpty()) {
        const auto address = parseEthAddress(to);
        if (!address)
            return fail(QStringLiteral("field \"to\" must be 0x and 40 hex digits"));
        if (!hasValidChecksum(to))
            return fail(QStringLiteral("field \"to\" has a wrong EIP-55 checksum"));
        tx.to = address;
    }
    const QString data = qv::json::text(*object, {"data"});
    if (!data.isEmpty() && data != QLatin1String("0x")) {
        const auto bytes = hex::decode(data);
        if (!bytes)
            return fail(QStringLiteral("field \"data\" must be hex"));
        tx.data = *bytes;
    }
    return tx;
}

int run(int argc, char **argv)
{
    if (argc < 2)
        return report({kUsageError, QStringLiteral("no command")});
    const std::string command = argv[1];
    if (command == "db-init" || command == "db-dump") {
        if (argc != 3)
            return report({kUsageError, QStringLiteral("%1 needs one folder").arg(QString::fromStdString(command))});
        return runDbCommand(argc, argv, QString::fromStdString(command), QString::fromLocal8Bit(argv[2]));
    }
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
        auto tx = parseTransaction(*json);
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
    return run(argc, argv);
}
