/*
 * Turns the JSON of a page's request into typed values, and some of them back into JSON.
 * JsCallbackModel::fromJson reads the outer envelope and carries `params` along unchecked; the
 * fromJson of the matching request type reads them later, once the name is known. The readers
 * share the small helpers at the top, which throw ProviderFailure on a wrong shape, so a caller
 * gets a complete value or an exception. The last two functions convert chain ids between text and
 * number and report bad text by an empty result instead.
 */
#include "app/web3/provider/provider_requests.h"

#include "app/web3/provider/provider_rpc_error.h"

namespace qv::web3 {

namespace {

// Names a JSON type for an error text. The parser stores integers as signed or unsigned; both read
// as "int" here.
QString typeName(const Json &v)
{
    switch (v.type()) {
    case Json::value_t::null: return QStringLiteral("Null");
    case Json::value_t::boolean: return QStringLiteral("bool");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return QStringLiteral("int");
    case Json::value_t::number_float: return QStringLiteral("double");
    case Json::value_t::string: return QStringLiteral("String");
    case Json::value_t::array: return QStringLiteral("List");
    case Json::value_t::object: return QStringLiteral("Map");
    default: return QStringLiteral("Object");
    }
}

// A missing key and an explicit null look the same to callers. The result refers into `object`,
// which must outlive it, or to the static null, which is why that one is not a local.
const Json &field(const Json &object, const char *key)
{
    static const Json null;
    // The text says "params" for nested values too, such as nativeCurrency or an entry of `raw`.
    if (!object.is_object())
        throw ProviderFailure(QStringLiteral("params is not an object"));
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

// Missing and null are refused like any other non-string, but an empty string passes.
QString providerRequestsRequiredText(const Json &object, const char *key)
{
    const Json &v = field(object, key);
    if (!v.is_string())
        throw ProviderFailure(QStringLiteral("%1 is not a String").arg(QLatin1String(key)));
    return json::qstr(v.get<std::string>());
}

// Only missing or null counts as absent; a number or a list still throws.
std::optional<QString> providerRequestsOptionalText(const Json &object, const char *key)
{
    const Json &v = field(object, key);
    if (v.is_null())
        return std::nullopt;
    if (!v.is_string())
        throw ProviderFailure(QStringLiteral("%1 is not a String").arg(QLatin1String(key)));
    return json::qstr(v.get<std::string>());
}

QStringList textList(const Json &v, const char *key)
{
    if (!v.is_array())
        throw ProviderFailure(QStringLiteral("%1 is not a List").arg(QLatin1String(key)));
    QStringList list;
    // One bad entry refuses the whole list, so no shortened list comes back. An empty array gives
    // an empty list.
    for (const Json &item : v) {
        if (!item.is_string())
            throw ProviderFailure(QStringLiteral("%1 holds a value that is not a String").arg(QLatin1String(key)));
        list << json::qstr(item.get<std::string>());
    }
    return list;
}

} // namespace

JsCallbackModel JsCallbackModel::fromJson(const Json &value)
{
    if (!value.is_object())
        throw ProviderFailure(QStringLiteral("request is not an object"));
    JsCallbackModel model;
    // An id of another type, such as "7" or 1.5, is left unset without an exception, unlike a
    // wrong name or network. handleInjectedCall then replies under id 0, and an unknown method is
    // reported as an invalid request.
    if (const auto it = value.find("id"); it != value.end() && it->is_number_integer())
        model.id = it->get<qint64>();
    model.name = providerRequestsOptionalText(value, "name");
    if (const auto it = value.find("params"); it != value.end())
        model.params = *it;
    model.network = providerRequestsOptionalText(value, "network");
    return model;
}

// All four keys are written, with null for what is unset; fromJson reads such a null back as
// unset.
Json JsCallbackModel::toJson() const
{
    Json j = Json::object();
    j["id"] = id ? Json(*id) : Json(nullptr);
    j["name"] = name ? Json(json::utf8(*name)) : Json(nullptr);
    j["params"] = params;
    j["network"] = network ? Json(json::utf8(*network)) : Json(nullptr);
    return j;
}

EthSignMessage EthSignMessage::fromJson(const Json &params)
{
    EthSignMessage m;
    m.data = providerRequestsRequiredText(params, "data");
    m.address = providerRequestsRequiredText(params, "address");
    // Three outcomes: true, false, or unset when missing or null. Text such as "true" is refused.
    const Json &isEthSign = field(params, "isEthSign");
    if (isEthSign.is_boolean())
        m.isEthSign = isEthSign.get<bool>();
    else if (!isEthSign.is_null())
        throw ProviderFailure(QStringLiteral("isEthSign is not a bool"));
    // `raw` comes as a text or as a list of typed fields, and the kind found picks what the
    // variant holds. Missing or null leaves it at its default.
    const Json &raw = field(params, "raw");
    if (raw.is_string()) {
        m.raw = json::qstr(raw.get<std::string>());
    } else if (raw.is_array()) {
        QList<EthTypedDataField> fields;
        // Each entry needs type, name and value, all strings: a numeric value such as 5 throws and
        // drops the whole message.
        for (const Json &item : raw)
            fields << EthTypedDataField{providerRequestsRequiredText(item, "type"), providerRequestsRequiredText(item, "name"), providerRequestsRequiredText(item, "value")};
        m.raw = fields;
    } else if (!raw.is_null()) {
        throw ProviderFailure(QStringLiteral("Unsupported raw type: ") + typeName(raw));
    }
    m.version = providerRequestsOptionalText(params, "version");
    m.originalMethod = providerRequestsRequiredText(params, "originalMethod");
    return m;
}

Json EthSignMessage::toJson() const
{
    Json j = Json::object();
    j["data"] = json::utf8(data);
    j["address"] = json::utf8(address);
    j["originalMethod"] = json::utf8(originalMethod);
    j["isEthSign"] = isEthSign ? Json(*isEthSign) : Json(nullptr);
    // get_if gives null unless the variant holds that type, so exactly one branch runs and the
    // form read by fromJson is kept.
    if (const auto *text = std::get_if<QString>(&raw)) {
        j["raw"] = json::utf8(*text);
    } else if (const auto *fields = std::get_if<QList<EthTypedDataField>>(&raw)) {
        Json list = Json::array();
        for (const auto &f : *fields)
            list.push_back(Json{{"type", json::utf8(f.type)}, {"name", json::utf8(f.name)}, {"value", json::utf8(f.value)}});
        j["raw"] = list;
    } else {
        j["raw"] = nullptr;
    }
    j["version"] = version ? Json(json::utf8(*version)) : Json(nullptr);
    return j;
}

// One line per field, for example {type: string, name: Message, value: Hi}. An empty field list
// gives an empty text, while none means there was neither text nor fields.
std::optional<QString> EthSignMessage::rawText() const
{
    if (const auto *text = std::get_if<QString>(&raw))
        return *text;
    if (const auto *fields = std::get_if<QList<EthTypedDataField>>(&raw)) {
        QStringList lines;
        for (const auto &f : *fields)
            lines << QStringLiteral("{type: %1, name: %2, value: %3}").arg(f.type, f.name, f.value);
        return lines.join(QLatin1Char('\n'));
    }
    return std::nullopt;
}

EthAddEthereumChain EthAddEthereumChain::fromJson(const Json &params)
{
    EthAddEthereumChain c;
    c.chainId = providerRequestsRequiredText(params, "chainId");
    // The list is required: a missing one arrives here as null and fails as "not a List". An empty
    // one passes.
    c.rpcUrls = textList(field(params, "rpcUrls"), "rpcUrls");
    c.chainName = providerRequestsRequiredText(params, "chainName");
    const Json &currency = field(params, "nativeCurrency");
    c.nativeCurrency.name = providerRequestsRequiredText(currency, "name");
    // Only a JSON integer will do: 18 is taken, while "18" and 18.0 are refused.
    const Json &decimals = field(currency, "decimals");
    if (!decimals.is_number_integer())
        throw ProviderFailure(QStringLiteral("decimals is not an int"));
    c.nativeCurrency.decimals = decimals.get<qint64>();
    c.nativeCurrency.symbol = providerRequestsRequiredText(currency, "symbol");
    // Optional, unlike rpcUrls: null skips the list check, but any other non-list still throws.
    const Json &explorers = field(params, "blockExplorerUrls");
    if (!explorers.is_null())
        c.blockExplorerUrls = textList(explorers, "blockExplorerUrls");
    return c;
}

EthEcRecover EthEcRecover::fromJson(const Json &params)
{
    // Braced initializers run left to right, so when both texts are missing the error names the
    // signature.
    return EthEcRecover{providerRequestsRequiredText(params, "signature"), providerRequestsRequiredText(params, "message")};
}

// Takes hex with a 0x or 0X prefix and decimal otherwise: "0x38" and " 56 " both give 56. Hex
// digits without the prefix, as in "3a", give none.
std::optional<quint64> parseEip155ChainId(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    quint64 value = 0;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        if (t.size() == 2)
            return std::nullopt;
        value = t.mid(2).toULongLong(&ok, 16);
    } else {
        if (t.isEmpty())
            return std::nullopt;
        value = t.toULongLong(&ok, 10);
    }
    // `ok` is false for stray characters and for a number beyond 64 bits, so an overflow gives
    // none and not a wrapped value.
    if (!ok)
        return std::nullopt;
    return value;
}

QString chainIdHex(quint64 chainId)
{
    // Lower case without leading zeros: 56 gives "0x38" and 0 gives "0x0". parseEip155ChainId
    // reads the result back to the same number.
    return QStringLiteral("0x") + QString::number(chainId, 16);
}

} // namespace qv::web3
