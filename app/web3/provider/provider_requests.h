#pragma once

// The records of the injected provider's page requests: the envelope
// {id, name, params, network} and the parameter objects of the requests the
// wallet reads. Readers throw ProviderFailure with the text of what is wrong.

#include "app/core/json/json.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace qv::web3 {

struct JsCallbackModel
{
    std::optional<qint64> id;
    std::optional<QString> name;
    Json params; // null when absent
    std::optional<QString> network;

    static JsCallbackModel fromJson(const Json &value);
    Json toJson() const;
};

struct EthTypedDataField
{
    QString type;
    QString name;
    QString value;
};

struct EthSignMessage
{
    QString data;
    QString address;
    std::optional<bool> isEthSign;
    // Absent, a text, or a legacy typed-data list.
    std::variant<std::monostate, QString, QList<EthTypedDataField>> raw;
    std::optional<QString> version;
    QString originalMethod;

    static EthSignMessage fromJson(const Json &params);
    Json toJson() const;
    // The raw value as the sheet's Data row shows it.
    std::optional<QString> rawText() const;
};

struct EthAddEthereumChain
{
    QString chainId;
    QStringList rpcUrls;
    QString chainName;
    struct NativeCurrency
    {
        QString name;
        qint64 decimals = 18;
        QString symbol;
    } nativeCurrency;
    std::optional<QStringList> blockExplorerUrls;

    static EthAddEthereumChain fromJson(const Json &params);
};

struct EthEcRecover
{
    QString signature;
    QString message;

    static EthEcRecover fromJson(const Json &params);
};

// The chain number of an EIP-155 id text: trimmed; "0x" prefix hexadecimal,
// otherwise decimal; none when it does not parse.
std::optional<quint64> parseEip155ChainId(const QString &text);
// "0x" + lower-case hexadecimal of the chain number (56 -> "0x38", 43114 ->
// "0xa86a"): the one form pages are given, as they compare it as text.
QString chainIdHex(quint64 chainId);

} // namespace qv::web3
