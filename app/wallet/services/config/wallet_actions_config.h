#pragma once

#include "app/core/json/json.h"

#include <QString>

namespace qv::wallet {

// One wallet action (Swap or Buy): whether the capabilities answer enables it,
// and the address it opens.
struct WalletActionConfig
{
    bool enabled = false;
    QString url;

    // A value that is not an object gives disabled with `defaultUrl`; otherwise
    // enabled only for the JSON value true, and the trimmed text of "url" (or
    // `defaultUrl` when it is missing or null).
    static WalletActionConfig fromJson(const Json &raw, const QString &defaultUrl);

    // Enabled, and the address is an http(s) address with a host and no user
    // information.
    bool isVisible() const;

    bool operator==(const WalletActionConfig &) const = default;
};

// The switches and addresses of the wallet's Swap and Buy actions. Process-wide
// (instance()); both actions start disabled, and each applyFromJson replaces
// what the previous one gave.
class WalletActionsConfig
{
public:
    // The setting naming the default Swap page (an outside cross-chain swap
    // service).
    static constexpr const char *kSwapUrlSetting = "wallet.swap_url";

    WalletActionsConfig();

    static WalletActionsConfig &instance();
    static QString defaultSwapUrl();

    const WalletActionConfig &swap() const { return m_swap; }
    const WalletActionConfig &buy() const { return m_buy; }

    // `raw` is the "walletActions" object {"swap": {...}, "buy": {...}}; a value
    // that is not an object counts as an empty object.
    void applyFromJson(const Json &raw);

    bool showSwap() const { return m_swap.isVisible(); }
    bool showBuy() const { return m_buy.isVisible(); }

private:
    WalletActionConfig m_swap;
    WalletActionConfig m_buy;
};

} // namespace qv::wallet
