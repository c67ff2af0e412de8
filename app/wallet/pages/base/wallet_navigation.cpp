/*
 * Opens pages, sheets and dialogs on a navigator and lets the caller co_await the value they are
 * closed with. The opening functions look up the navigator, wrap the content in an AppSheetLayer
 * unless it is a page, and go through pushRoute(), whose coroutine waits until the route's
 * callback opens a latch. They take over the widget they are given: without a navigator it is
 * deleted and the result is a null QVariant.
 */
#include "app/wallet/pages/base/wallet_navigation.h"

#include "app/ui/app_navigator.h"
#include "app/ui/app_sheet_layer.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/services/home/home_controller.h"
#include "app/wallet/services/network/await_latch.h"

#include <QPointer>

#include <memory>

namespace qv::wallet {

namespace {

// Pushes `widget` on `nav` and gives the result its route is finished with.
QCoro::Task<QVariant> pushRoute(AppNavigator *nav, QWidget *widget, AppNavigator::RouteKind kind,
                                QString name = {})
{
    struct Slot
    {
        QVariant value;
        AwaitLatch latch;
    };
    // Shared by this coroutine and the route's callback, so the slot lives until both have let go
    // of it.
    auto slot = std::make_shared<Slot>();
    nav->pushRoute(widget, kind, name, [slot](const QVariant &v) {
        // The value goes in before the latch opens, since opening may resume the waiter at once.
        slot->value = v;
        slot->latch.open();
    });
    AwaitLatch latch = slot->latch;
    co_await latch;
    co_return slot->value;
}

} // namespace

AppNavigator *walletNavigatorFor(const QWidget *context, const WalletHost *host)
{
    // A navigator around the context comes first; the host's is the fallback, and a host passed in
    // is not replaced by the context's.
    if (AppNavigator *nav = AppNavigator::of(context))
        return nav;
    if (!host && context)
        host = WalletHost::of(context);
    return host ? host->navigator() : nullptr;
}

QCoro::Task<QVariant> pushWalletPage(QWidget *context, QWidget *page, QString routeName)
{
    QPointer<AppNavigator> nav = walletNavigatorFor(context);
    if (!nav) {
        delete page;
        co_return QVariant();
    }
    co_return co_await pushRoute(nav, page, AppNavigator::RouteKind::Page, routeName);
}

QCoro::Task<QVariant> showWalletBottomSheet(QWidget *context, QWidget *sheet, WalletSheetOptions options)
{
    QPointer<AppNavigator> nav = walletNavigatorFor(context);
    if (!nav) {
        delete sheet;
        co_return QVariant();
    }
    auto *layer = new AppSheetLayer(AppSheetLayer::Mode::Sheet, sheet);
    layer->dismissible = options.dismissible;
    layer->barrier = options.barrier;
    layer->panelColor = options.background;
    layer->maxHeight = options.maxHeight;
    co_return co_await pushRoute(nav, layer, AppNavigator::RouteKind::Popup);
}

QCoro::Task<QVariant> showGlassBottomSheet(QWidget *context, QWidget *child, double heightFactor)
{
    QPointer<AppNavigator> nav = walletNavigatorFor(context);
    if (!nav) {
        delete child;
        co_return QVariant();
    }
    auto *layer = new AppSheetLayer(AppSheetLayer::Mode::Glass, child);
    layer->heightFactor = heightFactor;
    // Grabbed before the push, so the picture shows the navigator without this sheet.
    layer->setBackdrop(blurredBackdrop(nav->grab()));
    co_return co_await pushRoute(nav, layer, AppNavigator::RouteKind::Popup);
}

QCoro::Task<QVariant> showWalletDialog(QWidget *context, QWidget *dialog, WalletDialogOptions options)
{
    QPointer<AppNavigator> nav = walletNavigatorFor(context);
    if (!nav) {
        delete dialog;
        co_return QVariant();
    }
    auto *layer = new AppSheetLayer(options.fill ? AppSheetLayer::Mode::Fill : AppSheetLayer::Mode::Dialog,
                                       dialog);
    layer->dismissible = options.dismissible;
    // A filling dialog covers the whole navigator, so its barrier is fully transparent.
    layer->barrier = options.fill ? 0 : options.barrier;
    layer->sideMargin = options.sideMargin;
    co_return co_await pushRoute(nav, layer, AppNavigator::RouteKind::Popup);
}

bool closeWalletRoute(QWidget *inside, const QVariant &result)
{
    return AppNavigator::closeRouteOf(inside, result);
}

void pageUntil(QWidget *context, QString name, WalletHost *host)
{
    // home_main becomes /home_main, the form of WalletRoutes::kHomeMain; a name that has the slash
    // stays as it is.
    if (!name.startsWith(u'/'))
        name.prepend(u'/');
    if (!host && context)
        host = WalletHost::of(context);
    if (host && host->homeController() && host->homeController()->currentIndex() != 0)
        host->homeController()->onBottomNavigationBarChange(0);
    // The resolved host goes along, so a null context still reaches the host's navigator.
    if (AppNavigator *nav = walletNavigatorFor(context, host))
        nav->popUntil(name);
}

} // namespace qv::wallet
