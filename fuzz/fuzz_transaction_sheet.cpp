// One body as what a page asks the transaction and signing sheets to show:
// the transaction sheet's reader of eth_sendTransaction's parameters, the
// rows of both sheets (no node: no fee estimate), and the ERC-20 call its
// data may hold (the approval the sheet recognises).

#include "fuzz_app.h"
#include "fuzz_input.h"

#include "app/wallet/services/chain/erc20_abi.h"
#include "app/web3/provider/web3_dialog_manager.h"

QV_FUZZ_TARGET(transaction_sheet)
{
    using namespace qv::web3;
    qv::fuzz::ensureApp("fuzz_transaction_sheet");
    static const qv::wallet::Erc20Abi abi = qv::wallet::Erc20Abi::create();
    qv::wallet::NetworkData network;
    network.chainid = QStringLiteral("1");
    network.chainType = QStringLiteral("evm");
    network.symbol = QStringLiteral("ETH");
    network.decimals = 18;
    Web3DialogManager::Deps deps;
    deps.network = network;

    const QString text = qv::fuzz::text(data, size);
    const std::optional<Json> json = qv::json::parse(qv::fuzz::bytes(data, size));
    if (json) {
        // The page's parameters as sent, and the first of a list.
        for (const Json *params : {&*json, json->is_array() && !json->empty() ? &json->front() : nullptr}) {
            if (!params)
                continue;
            const SignTransactionData tx = SignTransactionData::read(*params);
            if (tx.data)
                (void)abi.functionFromSelectorHex(QString::fromLatin1(tx.data->toHex()));
            Web3DialogManager manager(tx, qv::wallet::AccountAddressData{}, nullptr, deps);
            manager.loadData();
            (void)manager.detailData().selectedOption();
        }
    }
    (void)abi.functionFromSelectorHex(text);
    // A message to sign as each method shows it.
    for (const char *method : {"personal_sign", "eth_sign", "eth_signTypedData", "eth_signTypedData_v4"}) {
        EthSignMessage message;
        message.data = text;
        message.raw = text;
        message.originalMethod = QString::fromLatin1(method);
        Web3DialogManager manager(message, qv::wallet::AccountAddressData{}, nullptr, deps);
        manager.loadData();
    }
    return 0;
}
