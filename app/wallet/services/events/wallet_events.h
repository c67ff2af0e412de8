#pragma once

#include <QString>

namespace qv::wallet {

// The wallet's events: plain values delivered by type on the window's event bus.
// None carries more than its fields below.

// The data service restored, changed or re-picked the current account.
struct CurrentAccountChangeEvent
{
};

// A balance of one account on one chain changed (isFetch: the listener should
// also fetch fresh balances from the network).
struct AccountBalanceChangeEvent
{
    QString chainType;
    QString chainid;
    QString address;
    bool isFetch = false;
};

// A fetched chain list or a chain's fetched token list was saved.
struct ChainListChangeEvent
{
};

// A newly loaded remote configuration differs from the stored one.
struct AppConfigChangedEvent
{
};

// The tabs of the wallet home.
enum class HomeTab {
    myAssets,
    dappDiscovery,
    activity,
    option,
    profile,
};

struct HomeTabChangeEvent
{
    HomeTab tab = HomeTab::myAssets;
};

// The browser opened a URL or created a tab.
struct DappSearchEvent
{
    QString url;
    QString title; // may be empty
};

struct OptionEvent
{
};

struct ActivityEvent
{
};

} // namespace qv::wallet
