/*
 * Keeps a running page depth from the navigator's push and pop signals and reports when going back
 * becomes possible or stops being so.
 */
#include "app/wallet/pages/host/wallet_nav_pop_observer.h"

#include "app/ui/app_navigator.h"

namespace qv::wallet {

WalletNavPopObserver::WalletNavPopObserver(AppNavigator *navigator, QObject *parent) : QObject(parent)
{
    if (!navigator)
        return;
    connect(navigator, &AppNavigator::routePushed, this, [this](QWidget *, bool isPage) { didPush(isPage); });
    connect(navigator, &AppNavigator::routePopped, this, [this](QWidget *, bool isPage) { didPop(isPage); });
    // Takes in pages pushed before the observer existed.
    m_depth = navigator->pageDepth();
    sync();
}

void WalletNavPopObserver::didPush(bool isPage)
{
    if (isPage)
        ++m_depth;
    sync();
}

void WalletNavPopObserver::didPop(bool isPage)
{
    if (isPage && m_depth > 0)
        --m_depth;
    sync();
}

// Adjusts both sides before one sync(), so swapping a page at depth 2 sends no signal.
void WalletNavPopObserver::didReplace(bool oldIsPage, bool newIsPage)
{
    if (oldIsPage && m_depth > 0)
        --m_depth;
    if (newIsPage)
        ++m_depth;
    sync();
}

void WalletNavPopObserver::sync()
{
    // The home counts as one page: depth 1 gives false, a page above it makes 2 and true, and a
    // dialog changes nothing.
    const bool canPop = m_depth > 1;
    if (canPop == m_canPop)
        return;
    m_canPop = canPop;
    emit canPopChanged(canPop);
}

} // namespace qv::wallet
