// One body as the wallet back end's configuration: the configuration reader
// with its check of the back-end address (as stored and as the back end
// answers it), the stored form read back, the Swap and Buy switches of the
// capabilities answer, and the address checks on any text.

#include "fuzz_app.h"
#include "fuzz_input.h"

#include "app/wallet/services/config/wallet_actions_config.h"
#include "app/wallet/services/network/config_service.h"

QV_FUZZ_TARGET(wallet_config)
{
    using namespace qv::wallet;
    qv::fuzz::ensureApp("fuzz_wallet_config");
    const QString text = qv::fuzz::text(data, size);
    if (const auto parsed = ConfigService::parseConfig(text)) {
        // What is stored reads back as the same configuration.
        const auto again = ConfigService::parseConfig(parsed->config.toJsonText());
        if (!again || !(again->config == parsed->config))
            __builtin_trap();
        if (parsed->config.apiBaseUrl && ConfigService::isRefusedApiBaseUrl(*parsed->config.apiBaseUrl))
            __builtin_trap();
    }
    (void)ConfigService::sanitizeApiBaseUrl(text);
    (void)ConfigService::isRefusedApiBaseUrl(text);
    (void)ConfigService::isRetiredWalletVendorHost(text);
    if (const std::optional<Json> json = qv::json::parse(qv::fuzz::bytes(data, size))) {
        WalletActionsConfig actions;
        const Json *inner = json->is_object() ? qv::json::find(*json, {"walletActions"}) : nullptr;
        actions.applyFromJson(inner ? *inner : *json);
        (void)actions.showSwap();
        (void)actions.showBuy();
        (void)WalletActionConfig::fromJson(*json, QStringLiteral("https://swap.example/"));
    }
    return 0;
}
