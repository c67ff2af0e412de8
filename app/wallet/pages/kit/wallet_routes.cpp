/*
 * Opens and closes wallet routes from any widget inside the wallet. The show functions find the
 * navigator for the context, wrap popup content in a layer, push it and wait for its result. They
 * own the widget they are given from the start: without a navigator they delete it and return a
 * null QVariant, the same value as for a route closed without a result.
 */
#include "app/wallet/pages/kit/wallet_routes.h"

#include "app/wallet/pages/home/home_controller.h"
#include "app/wallet/pages/host/wallet_host.h"
#include "app/wallet/pages/kit/wallet_navigator.h"
#include "app/wallet/pages/kit/wallet_popup_layer.h"

#include <QPointer>

namespace qv::wallet {

WalletNavigator *walletNavigatorFor(const QWidget *context, const WalletHost *host)
{
    // The nearest navigator above the context wins, even over a host passed in; the host's own is
    // the fallback.
    if (WalletNavigator *nav = WalletNavigator::of(context))
        return nav;
    if (!host && context)
        host = WalletHost::of(context);
    return host ? host->navigator() : nullptr;
}

QCoro::Task<QVariant> pushWalletPage(QWidget *context, QWidget *page, QString routeName)
{
    QPointer<WalletNavigator> nav = walletNavigatorFor(context);
    if (!nav) {
        delete page;
        co_return QVariant();
    }
    co_return co_await nav->push(page, WalletNavigator::RouteKind::Page, routeName);
}

QCoro::Task<QVariant> showWalletBottomSheet(QWidget *context, QWidget *sheet, WalletSheetOptions options)
{
    QPointer<WalletNavigator> nav = walletNavigatorFor(context);
    if (!nav) {
        delete sheet;
        co_return QVariant();
    }
    auto *layer = new WalletPopupLayer(WalletPopupLayer::Mode::Sheet, sheet);
    // The options must be set before push(), which shows the layer at once.
    layer->dismissible = options.dismissible;
    layer->barrier = options.barrier;
    layer->panelColor = options.background;
    layer->maxHeight = options.maxHeight;
    // Popups are pushed without a name, so pageUntil() pops those on top and never stops at one.
    co_return co_await nav->push(layer, WalletNavigator::RouteKind::Popup);
}

QCoro::Task<QVariant> showGlassBottomSheet(QWidget *context, QWidget *child, double heightFactor)
{
    QPointer<WalletNavigator> nav = walletNavigatorFor(context);
    if (!nav) {
        delete child;
        co_return QVariant();
    }
    auto *layer = new WalletPopupLayer(WalletPopupLayer::Mode::Glass, child);
    layer->heightFactor = heightFactor;
    // The navigator is grabbed before the layer is pushed, so the blurred picture shows what lies
    // beneath and not the layer itself.
    layer->setBackdrop(blurredBackdrop(nav->grab()));
    co_return co_await nav->push(layer, WalletNavigator::RouteKind::Popup);
}

QCoro::Task<QVariant> showWalletDialog(QWidget *context, QWidget *dialog, WalletDialogOptions options)
{
    QPointer<WalletNavigator> nav = walletNavigatorFor(context);
    if (!nav) {
        delete dialog;
        co_return QVariant();
    }
    auto *layer = new WalletPopupLayer(options.fill ? WalletPopupLayer::Mode::Fill : WalletPopupLayer::Mode::Dialog,
                                       dialog);
    layer->dismissible = options.dismissible;
    layer->barrier = options.fill ? 0 : options.barrier;
    layer->sideMargin = options.sideMargin;
    co_return co_await nav->push(layer, WalletNavigator::RouteKind::Popup);
}

bool closeWalletRoute(QWidget *inside, const QVariant &result)
{
    WalletNavigator *nav = WalletNavigator::of(inside);
    if (!nav)
        return false;
    // Climbs from the inner widget to the first one that is a route, which for a popup is its
    // layer and not the content. From within the home it reaches the home, and finish() returns
    // false.
    for (QWidget *w = inside; w && w != nav; w = w->parentWidget()) {
        if (nav->contains(w))
            return nav->finish(w, result);
    }
    return false;
}

void pageUntil(QWidget *context, QString name, WalletHost *host)
{
    // Route names begin with a slash: "assets" becomes "/assets", and an empty name becomes "/",
    // the home's default name.
    if (!name.startsWith(u'/'))
        name.prepend(u'/');
    if (!host && context)
        host = WalletHost::of(context);
    // The first tab is selected before the routes above the home are popped.
    if (host && host->homeController() && host->homeController()->currentIndex() != 0)
        host->homeController()->onBottomNavigationBarChange(0);
    if (WalletNavigator *nav = walletNavigatorFor(context, host))
        nav->popUntil(name);
}

} // namespace qv::wallet
