// One HTTP body as a node's JSON-RPC reply and as the wallet back end's and
// chain-data service's replies: the reply reader and its typed results, the
// chain, token, balance and history records, the remote configuration and the
// expiry of a back-end token.

#include "fuzz_input.h"

#include "app/wallet/services/blockchain/json_rpc.h"
#include "app/wallet/services/config/app_config_info.h"
#include "app/wallet/services/network/chain_data_records.h"
#include "app/wallet/services/network/halvento_wallet_auth.h"

QV_FUZZ_TARGET(wallet_replies)
{
    using namespace qv::wallet;
    const QByteArray body = qv::fuzz::bytes(data, size);
    (void)HalventoWalletAuth::expiryOf(qv::fuzz::text(data, size));
    const std::optional<Json> json = qv::json::parse(body);
    for (const int status : {200, 500}) {
        RpcReply reply;
        reply.status = status;
        reply.raw = body;
        reply.body = json;
        const auto result = JsonRpc::readReply(reply);
        if (result)
            (void)JsonRpc::quantity(result.value());
    }
    if (!json)
        return 0;
    if (const Json *error = qv::json::find(*json, {"error"}))
        (void)JsonRpc::errorText(*error);
    (void)JsonRpc::quantity(*json);
    const Json *payload = qv::json::find(*json, {"data"});
    const Json &d = payload ? *payload : *json;
    (void)ChainResponse::fromData(d);
    (void)TokenResponse::fromData(d);
    (void)BalanceResponse::fromData(d);
    (void)TransactionListResponse::fromData(d);
    (void)AppConfigInfo::fromJson(d);
    (void)priceText(d);
    (void)balancePrice(d);
    return 0;
}
