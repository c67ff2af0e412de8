#include "app/web3/provider/injected_handle.h"

#include "app/web3/provider/provider_rpc_error.h"
#include "platform/log.h"

#include <QDebug>
#include <QRegularExpression>

namespace qv::web3 {

namespace {

const QString kHandlerName = QStringLiteral("_qvlifewallethandle_");
// What a debug line shows of a request: its beginning.
constexpr qsizetype kLoggedRequestBytes = 2048;

QString jsonString(const QString &text)
{
    return json::dumpText(Json(json::utf8(text)));
}

// window.ethereum.setConfig, then the success reply. The address goes only to
// a page connected to it; any other page gets the empty text.
void setChain(EvmWalletPort &wallet, const PageRequester &requester, const InjectedReplies &replies)
{
    replies.sendCustomResponse(setConfigScript(wallet.chainId(), wallet.rpcUrl(), wallet.connectedAddress(requester)));
}

QCoro::Task<void> dispatchEthereum(EvmWalletPort &wallet, JsCallbackModel request, PageRequester requester,
                                   InjectedReplies replies)
{
    const qint64 id = request.id.value_or(0);
    const QString name = request.name.value_or(QString());
    static const QStringList known = {QStringLiteral("requestAccounts"),     QStringLiteral("signTransaction"),
                                      QStringLiteral("signMessage"),         QStringLiteral("signPersonalMessage"),
                                      QStringLiteral("signTypedMessage"),    QStringLiteral("ecRecover"),
                                      QStringLiteral("addEthereumChain"),    QStringLiteral("switchEthereumChain"),
                                      QStringLiteral("walletState")};
    if (!known.contains(name))
        throw request.id ? ProviderRPCError::methodNotFound() : ProviderRPCError::invalidRequest();
    if (request.params.is_null())
        throw ProviderRPCError::invalidParams();

    if (name == QLatin1String("walletState")) {
        // What the page's eth_accounts and eth_chainId answer: the wallet's
        // chain now and the account this origin is connected to (none when
        // it is not), so that a reloaded or reopened page never tells a
        // state of its own.
        Json accounts = Json::array();
        if (const QString connected = wallet.connectedAddress(requester); !connected.isEmpty())
            accounts.push_back(json::utf8(connected));
        Json state = Json::object();
        state["chainId"] = json::utf8(wallet.chainId());
        // The node of that chain: the page's reads go where its transactions
        // are signed for.
        state["rpcUrl"] = json::utf8(wallet.rpcUrl());
        state["accounts"] = accounts;
        replies.sendResponse(state, id);
    } else if (name == QLatin1String("requestAccounts")) {
        const QStringList accounts = co_await wallet.requestAccounts(requester);
        Json list = Json::array();
        for (const QString &a : accounts)
            list.push_back(json::utf8(a));
        replies.sendResponse(list, id);
    } else if (name == QLatin1String("signTransaction")) {
        const QString hash = co_await wallet.signTransaction(request.params, requester);
        replies.sendResponse(json::utf8(hash), id);
    } else if (name == QLatin1String("signPersonalMessage")) {
        const QString signature = co_await wallet.signEthMessage(EthSignMessage::fromJson(request.params), requester);
        replies.sendResponse(json::utf8(signature), id);
    } else if (name == QLatin1String("signMessage") || name == QLatin1String("signTypedMessage")) {
        const QString signature = co_await wallet.signMessage(EthSignMessage::fromJson(request.params), requester);
        replies.sendResponse(json::utf8(signature), id);
    } else if (name == QLatin1String("ecRecover")) {
        const QString address = co_await wallet.ecRecover(EthEcRecover::fromJson(request.params));
        replies.sendResponse(json::utf8(address), id);
    } else if (name == QLatin1String("addEthereumChain")) {
        const bool added = co_await wallet.addEthereumChain(EthAddEthereumChain::fromJson(request.params), requester);
        if (!added)
            throw ProviderRPCError::unrecognizedChainId();
        setChain(wallet, requester, replies);
        replies.sendResponse(nullptr, id);
    } else {
        const Json &chainId = request.params.is_object() && request.params.contains("chainId")
                                  ? request.params["chainId"]
                                  : Json(nullptr);
        if (!chainId.is_string())
            throw ProviderFailure(QStringLiteral("chainId is not a String"));
        const bool switched = co_await wallet.switchEthereumChain(json::qstr(chainId.get<std::string>()));
        if (!switched)
            throw ProviderRPCError::unrecognizedChainId();
        setChain(wallet, requester, replies);
        replies.sendResponse(nullptr, id);
    }
}

} // namespace

void InjectedReplies::sendResponse(const Json &result, qint64 id) const
{
    const QString script =
        QStringLiteral("window.%1.sendResponse(%2, %3)").arg(m_network).arg(id).arg(json::dumpText(result));
    // Results carry signatures and addresses: their text in debug builds only.
    qv::log::line(qv::log::web3(), u"", kHandlerName + QStringLiteral(" sendResponse: %1 %2").arg(m_network).arg(id));
    qv::log::debugLine(qv::log::web3(), u"", kHandlerName + QStringLiteral(" sendResponse:") + script);
    sendCustomResponse(script);
}

void InjectedReplies::sendError(const QString &text, qint64 id) const
{
    // The text is written as a JSON string literal, so quotes and line breaks
    // in it cannot break out of the reply script.
    const QString script = QStringLiteral("window.%1.sendError(%2, %3)").arg(m_network).arg(id).arg(jsonString(text));
    qv::log::line(qv::log::web3(), u"", kHandlerName + QStringLiteral(" sendError: %1 %2").arg(m_network).arg(id));
    qv::log::debugLine(qv::log::web3(), u"", kHandlerName + QStringLiteral(" sendError:") + script);
    if (m_evaluate)
        m_evaluate(script);
}

void InjectedReplies::sendException(const ProviderRPCError &error, qint64 id) const
{
    const QString script = QStringLiteral("window.%1.sendError(%2, %3)").arg(m_network).arg(id).arg(error.toJson());
    qv::log::line(qv::log::web3(), u"", kHandlerName + QStringLiteral(" sendException: %1 %2 %3")
                                             .arg(m_network).arg(id).arg(error.code()));
    qv::log::debugLine(qv::log::web3(), u"", kHandlerName + QStringLiteral(" sendException:") + script);
    if (m_evaluate)
        m_evaluate(script);
}

void InjectedReplies::sendCustomResponse(const QString &script) const
{
    if (m_evaluate)
        m_evaluate(script);
}

QString setConfigScript(const QString &chainId, const QString &rpcUrl, const QString &address)
{
    return QStringLiteral("window.ethereum.setConfig({ethereum: {chainId: %1, rpcUrl: %2, address: %3}})")
        .arg(jsonString(chainId), jsonString(rpcUrl), jsonString(address));
}

QCoro::Task<void> handleInjectedCall(EvmWalletPort &wallet, QString argsJson, PageRequester requester,
                                     InjectedReplies::Evaluate evaluate)
{
    auto args = json::parse(argsJson);
    if (!args || !args->is_array() || args->empty())
        co_return;
    const Json first = std::move((*args)[0]);
    // The request's name and the page's origin; its content (texts to sign,
    // typed data, transactions) in debug builds only, and only its beginning:
    // a request may be megabytes, which are not written out for a line that
    // is not kept.
    const QString loggedName = first.is_object() && first.contains("name") && first["name"].is_string()
                                   ? json::qstr(first["name"].get<std::string>())
                                   : QStringLiteral("?");
    qv::log::line(qv::log::web3(), u"", kHandlerName + QStringLiteral(": ") + loggedName + u' ' + requester.origin);
    if (qv::log::debugLineOn(qv::log::web3()))
        qv::log::debugLine(qv::log::web3(), u"", kHandlerName + QStringLiteral(": ") + json::dumpHead(first, kLoggedRequestBytes));
    qint64 id = 0;
    QString network = QStringLiteral("unknown");
    // The network name goes into the reply script: only a plain identifier is used.
    auto safeNetwork = [](const QString &n) {
        static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        return ident.match(n).hasMatch() ? n : QStringLiteral("unknown");
    };
    std::optional<ProviderRPCError> rpcError;
    std::optional<QString> failure;
    try {
        const JsCallbackModel request = JsCallbackModel::fromJson(first);
        id = request.id.value_or(0);
        network = safeNetwork(request.network.value_or(QStringLiteral("unknown")));
        if (request.network && *request.network == QLatin1String("ethereum")) {
            co_await dispatchEthereum(wallet, request, requester, InjectedReplies(network, evaluate));
        } else {
            throw request.id ? ProviderRPCError::methodNotFound() : ProviderRPCError::invalidRequest();
        }
    } catch (const ProviderRPCError &error) {
        rpcError = error;
    } catch (const ProviderFailure &error) {
        failure = QStringLiteral("Exception: ") + error.text();
    } catch (const std::exception &error) {
        // A library's own words (the JSON reader's, the standard library's)
        // name its internals: the page gets a plain reason, the log the words.
        qv::log::debugLine(qv::log::web3(), u"", QStringLiteral("javaScriptHandler: ") + QString::fromUtf8(error.what()));
        failure = QStringLiteral("Exception: the request could not be read");
    }
    const InjectedReplies replies(network, evaluate);
    if (rpcError) {
        qv::log::line(qv::log::web3(), u"", QStringLiteral("javaScriptHandler:") + rpcError->text());
        replies.sendException(*rpcError, id);
    } else if (failure) {
        qv::log::debugLine(qv::log::web3(), u"", QStringLiteral("javaScriptHandler:") + *failure);
        replies.sendError(*failure, id);
    }
}

} // namespace qv::web3
