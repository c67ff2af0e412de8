// One page call of the injected provider's handler (the JSON text of its
// argument list) through the request router to a wallet that answers at once,
// and the same bytes as each request's parameter object: the envelope and
// parameter readers, the reader of a page's transaction the wallet runs
// before its sheet, what a signature would sign, and the reply scripts.

#include "fuzz_app.h"
#include "fuzz_input.h"

#include "app/web3/provider/evm_address_wallet.h"
#include "app/web3/provider/injected_handle.h"
#include "app/web3/provider/provider_rpc_error.h"
#include "app/web3/provider/transaction_params.h"

#include <QCoreApplication>
#include <QCoroTask>

namespace fuzz_provider_requests {

using namespace qv::web3;

// What a refusal says, to the page and on screen.
void sayReason(const RefusalReason &reason)
{
    (void)reason.english();
    (void)reason.shown();
}

// Answers every request at once; a page origin decides connected or not.
class InstantWallet : public EvmWalletPort
{
public:
    QCoro::Task<QStringList> requestAccounts(std::optional<PageRequester>) override
    {
        co_return QStringList{QStringLiteral("0xabc")};
    }
    QCoro::Task<QString> signTransaction(Json params, PageRequester) override
    {
        // The wallet's own reader, as before its sheet opens.
        RefusalReason reason;
        if (!TransactionParams::read(params, &reason)) {
            sayReason(reason);
            throw ProviderRPCError::invalidParams();
        }
        co_return QStringLiteral("0xhash");
    }
    QCoro::Task<QString> signMessage(EthSignMessage request, PageRequester) override
    {
        RefusalReason error;
        if (!EvmAddressWallet::signInput(request, &error)) {
            sayReason(error);
            throw ProviderRPCError::userRejectedRequest();
        }
        co_return QStringLiteral("0xsig");
    }
    QCoro::Task<QString> signEthMessage(EthSignMessage request, PageRequester requester) override
    {
        co_return co_await signMessage(std::move(request), std::move(requester));
    }
    QCoro::Task<QString> ecRecover(EthEcRecover request) override
    {
        co_return EvmAddressWallet::recoverPersonalSigner(request);
    }
    QCoro::Task<bool> addEthereumChain(EthAddEthereumChain, PageRequester) override { co_return true; }
    QCoro::Task<bool> switchEthereumChain(QString chainId) override
    {
        if (!parseEip155ChainId(chainId))
            throw ProviderRPCError::invalidParams();
        co_return true;
    }
    QString chainId() const override { return QStringLiteral("0x1"); }
    std::optional<QString> address() const override { return QStringLiteral("0xAbC"); }
    QString rpcUrl() const override { return QStringLiteral("http://127.0.0.1:8545"); }
    QString connectedAddress(const PageRequester &requester) const override
    {
        return requester.origin == QLatin1String("https://dapp.example") ? QStringLiteral("0xabc") : QString();
    }
};

QV_FUZZ_TARGET(provider_requests)
{
    qv::fuzz::ensureApp("fuzz_provider_requests");
    const QString text = qv::fuzz::text(data, size);
    InstantWallet wallet;
    QStringList scripts;
    auto evaluate = [&scripts](const QString &script) { scripts << script; };
    QCoro::waitFor(handleInjectedCall(wallet, text, PageRequester{QStringLiteral("https://dapp.example"), {}}, evaluate));
    QCoro::waitFor(handleInjectedCall(wallet, QStringLiteral("[") + text + QStringLiteral("]"),
                                      PageRequester{QStringLiteral("https://other.example"), {}}, evaluate));

    const std::optional<Json> json = qv::json::parse(qv::fuzz::bytes(data, size));
    if (!json)
        return 0;
    // The bytes as a page's transaction object, and as the first of a list.
    for (const Json *params : {&*json, json->is_array() && !json->empty() ? &json->front() : nullptr}) {
        RefusalReason reason;
        if (params && !TransactionParams::read(*params, &reason))
            sayReason(reason);
    }
    try {
        (void)JsCallbackModel::fromJson(*json).toJson();
    } catch (const ProviderFailure &) {
    }
    try {
        const EthSignMessage message = EthSignMessage::fromJson(*json);
        (void)message.rawText();
        (void)message.toJson();
        for (const char *method : {"personal_sign", "eth_sign", "eth_signTypedData", "eth_signTypedData_v4"}) {
            EthSignMessage m = message;
            m.originalMethod = QString::fromLatin1(method);
            m.isEthSign = true;
            (void)EvmAddressWallet::signInput(m);
        }
    } catch (const ProviderFailure &) {
    }
    try {
        (void)EthAddEthereumChain::fromJson(*json);
    } catch (const ProviderFailure &) {
    }
    try {
        (void)EvmAddressWallet::recoverPersonalSigner(EthEcRecover::fromJson(*json));
    } catch (const ProviderFailure &) {
    }
    return 0;
}

} // namespace fuzz_provider_requests
