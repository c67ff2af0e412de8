// One input as what an approval's sheet reads: the page's call data (after
// each grant's selector, and as it stands), the contract's answers to the
// reads of its token facts (ERC-165, decimals, symbol) from an in-process
// node, and the rows built from them, directly and through the request
// sheet's logic.
//   byte 0:     the selector put before the rest of the call data (0: none)
//   bytes 1-3:  the lengths of the three answers, which follow in that order
//   the rest:   the call data's arguments

#include "fuzz_app.h"
#include "fuzz_http.h"
#include "fuzz_input.h"

#include "app/wallet/services/blockchain/evm_service.h"
#include "app/wallet/services/blockchain/rpc_service.h"
#include "app/wallet/storage/keys/hex_codec.h"
#include "app/web3/provider/grant_calls.h"
#include "app/web3/provider/web3_dialog_manager.h"

#include <QCoreApplication>

#include <array>
#include <memory>

namespace {

const char *const kContract = "0x5FbDB2315678afecb367f032d93F642f64180aa3";

// A node that answers eth_call by the called function's selector and says
// that a contract is at every address; everything else is an error.
class ScriptedNode : public qv::wallet::RpcService
{
public:
    QByteArray supportsInterface; // 01ffc9a7
    QByteArray decimals;          // 313ce567
    QByteArray symbol;            // 95d89b41

    QCoro::Task<qv::wallet::Result<qv::wallet::RpcReply>> doRequest(Json request, std::optional<qv::wallet::Millis>) override
    {
        Json body = Json{{"jsonrpc", "2.0"}, {"id", request.value("id", Json(0))}};
        const std::string method = request.value("method", std::string());
        if (method == "eth_getCode") {
            body["result"] = "0x6080";
        } else if (method == "eth_call") {
            const Json &params = request["params"];
            const std::string data = params.is_array() && !params.empty() && params[0].is_object()
                                         ? params[0].value("data", std::string())
                                         : std::string();
            const std::string selector = data.substr(0, 10);
            const QByteArray answer = selector == "0x01ffc9a7" ? supportsInterface
                                      : selector == "0x313ce567" ? decimals
                                                                 : symbol;
            body["result"] = "0x" + answer.toHex().toStdString();
        } else {
            body["error"] = Json{{"code", -32000}, {"message", "not answered here"}};
        }
        qv::wallet::RpcReply reply;
        reply.body = body;
        reply.raw = QByteArray::fromStdString(body.dump());
        co_return reply;
    }
};

QString tableText(const QString &key)
{
    if (key == QLatin1String("request_token_approve"))
        return QStringLiteral("Request {symbol} transfer approval");
    return key;
}

} // namespace

QV_FUZZ_TARGET(approval_calls)
{
    using namespace qv::web3;
    using namespace qv::wallet;
    qv::fuzz::ensureApp("fuzz_approval_calls");
    if (size < 4)
        return 0;
    static const std::array<QByteArray, 4> selectors = {QByteArray(), QByteArray::fromHex("095ea7b3"),
                                                         QByteArray::fromHex("39509351"),
                                                         QByteArray::fromHex("a22cb465")};
    const QByteArray input = qv::fuzz::bytes(data, size);
    auto node = std::make_shared<ScriptedNode>();
    qsizetype at = 4;
    for (auto [answer, length] : {std::pair{&node->supportsInterface, int(data[1])},
                                  std::pair{&node->decimals, int(data[2])}, std::pair{&node->symbol, int(data[3])}}) {
        *answer = input.mid(at, length);
        at += length;
    }
    const QByteArray callData = selectors[data[0] % selectors.size()] + input.mid(at);

    // The decoders and the rows themselves.
    for (const QByteArray &call : {callData, input}) {
        const std::optional<GrantCall> grant = readGrantCall(call);
        if (!grant)
            continue;
        (void)grantRowsLoading(*grant, tableText);
        TokenFacts facts;
        qv::fuzz::finish([](std::shared_ptr<ScriptedNode> n, TokenFacts *out) -> QCoro::Task<void> {
            *out = co_await readTokenFacts(n, QString::fromLatin1(kContract));
        }(node, &facts));
        (void)grantRows(*grant, facts, tableText);
        facts.decimals.reset();
        (void)grantRows(*grant, facts, tableText);
    }

    // The same call as the page's transaction in the request sheet's logic.
    NetworkData network;
    network.chainid = QStringLiteral("1");
    network.chainType = QStringLiteral("evm");
    network.symbol = QStringLiteral("ETH");
    network.decimals = 18;
    Web3DialogManager::Deps deps;
    deps.network = network;
    deps.makeService = [node](const NetworkData &n) { return std::make_unique<EvmService>(n.chainid, node); };
    Json params = Json::object();
    params["from"] = "0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266";
    params["to"] = kContract;
    params["data"] = "0x" + callData.toHex().toStdString();
    {
        Web3DialogManager manager(SignTransactionData::read(params), AccountAddressData{}, nullptr, deps);
        manager.loadData();
        for (int i = 0; i < 8; ++i)
            QCoreApplication::processEvents();
        (void)manager.detailData().items;
    }
    QCoreApplication::processEvents();
    return 0;
}
