#pragma once

// How wallet code opens pages, sheets and dialogs on the wallet navigator,
// and how a page, sheet or dialog closes itself with a result.
//
// `context` is any widget inside the wallet navigator (the page asking);
// when it is null or outside one, the window's wallet navigator is used
// (WalletHost::navigator()). With no navigator at all, nothing opens and the
// result is a null QVariant at once.

#include <QRgb>
#include <QVariant>
#include <QWidget>

#include <QCoroTask>

class AppNavigator;

namespace qv::wallet {

class WalletHost;

// The navigator for `context`, else the one of `host` (may be null).
AppNavigator *walletNavigatorFor(const QWidget *context, const WalletHost *host = nullptr);

// Pushes `page` as a page route; the result it was closed with.
QCoro::Task<QVariant> pushWalletPage(QWidget *context, QWidget *page, QString routeName = {});

struct WalletSheetOptions
{
    bool dismissible = true;       // a press on the barrier closes it without a result
    QRgb barrier = 0x8A000000;     // black at 54 %
    QRgb background = 0x00000000;  // behind the sheet's content
    int maxHeight = 0;             // 0: the content's size hint, at most 90 % of the area
};
// A modal sheet at the bottom of the navigator, full width.
QCoro::Task<QVariant> showWalletBottomSheet(QWidget *context, QWidget *sheet, WalletSheetOptions options = {});

// `child` in a white panel of (area height x heightFactor) at the bottom,
// top corners 20, over the blurred and grey-tinted (20 %) navigator; a press
// above the panel closes it without a result.
QCoro::Task<QVariant> showGlassBottomSheet(QWidget *context, QWidget *child, double heightFactor);

struct WalletDialogOptions
{
    bool dismissible = true;
    QRgb barrier = 0x8A000000;
    int sideMargin = 32;  // between the dialog and the navigator's sides
    bool fill = false;    // the dialog covers the whole navigator (a page-like dialog)
};
// A modal dialog centred in the navigator.
QCoro::Task<QVariant> showWalletDialog(QWidget *context, QWidget *dialog, WalletDialogOptions options = {});

// Closes the route (page, sheet or dialog) that holds `inside` with
// `result`; false when `inside` is in no route.
bool closeWalletRoute(QWidget *inside, const QVariant &result = {});

// Pops the navigator of `context` until the route named `name` ("/" is
// prefixed when missing) or the home; first returns the wallet home to its
// first tab (HomeController) when one runs.
void pageUntil(QWidget *context, QString name, WalletHost *host = nullptr);

} // namespace qv::wallet
