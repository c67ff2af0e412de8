// Shots of a DApp window's web page: the page with its title bar over a local
// page, the page of a DApp without a home URL, its menu and its details, and
// the page with the sheets its bridge opens on top (authorization, payment).
#include "tools/uishots/uishot.h"

#include "app/web3/center/dapp_auth_sheet.h"
#include "app/web3/center/dapp_payment_sheet.h"
#include "app/web3/window/dapp_js_bridge.h"
#include "app/web3/window/dapp_web_view_page.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

namespace {

const QString kPage = QStringLiteral(
    "data:text/html;charset=utf-8,<html><head><title>Home</title></head><body style='margin:0;background:%230a0a0f;"
    "color:%23f5f5fa;font-family:sans-serif;padding:28px'><h2>Pay Demo</h2><p style='color:%239c9cad'>Pays an order "
    "with the payment PIN</p><div style='background:%23FE2C55;border-radius:10px;padding:12px;text-align:center'>"
    "Pay 9.90 USDT</div></body></html>");

DappInfo shotsDappWindowFixture(bool withHome)
{
    DappInfo d;
    d.id = QStringLiteral("pay");
    d.clientId = QStringLiteral("cli_pay");
    d.name = QStringLiteral("Pay Demo");
    d.description = QStringLiteral("Pays an order with the payment PIN");
    d.scopes = {QStringLiteral("profile"), QStringLiteral("payment.create")};
    if (withHome)
        d.homeUrl = kPage;
    return d;
}

// The page over a loaded local page (loading ends within the time limit).
DappWebViewPage *loadedPage(QSize size, bool withHome = true)
{
    DappWebViewPage::Hooks hooks;
    hooks.closeWindow = [] {};
    auto *page = new DappWebViewPage(shotsDappWindowFixture(withHome), true, hooks);
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->resize(size);
    page->show();
    QElapsedTimer clock;
    clock.start();
    while (withHome && page->progress() < 1 && clock.elapsed() < 15000)
        pumpShotEvents(50);
    return page;
}

} // namespace

QV_UISHOT(dapp_window_page, 390, 700)
{
    return loadedPage({390, 700});
}

QV_UISHOT(dapp_window_no_home, 390, 500)
{
    return loadedPage({390, 500}, false);
}

QV_UISHOT(dapp_window_menu, 390, 500)
{
    DappWebViewPage *page = loadedPage({390, 500}, false);
    page->showMenu();
    return page;
}

QV_UISHOT(dapp_window_details, 520, 600)
{
    DappWebViewPage *page = loadedPage({520, 600}, false);
    DappInfo d = shotsDappWindowFixture(true);
    d.homeUrl = QStringLiteral("http://127.0.0.1:41234/");
    d.renderType = QStringLiteral("FLUTTER_WEB");
    DappWebViewPage::openDetailDialog(page, d);
    return page;
}

// The bridge asks for the DApp's scopes over its loaded page.
QV_UISHOT(dapp_window_auth_sheet, 520, 760)
{
    DappWebViewPage *page = loadedPage({520, 760});
    DappAuthSheet::open(page, shotsDappWindowFixture(true), {QStringLiteral("profile"), QStringLiteral("payment.create")});
    ctx.mustShow << QStringLiteral("dappAuthSheet");
    return page;
}

// The bridge asks for the payment PIN over the loaded page, two digits typed.
QV_UISHOT(dapp_window_payment_sheet, 520, 820)
{
    DappWebViewPage *page = loadedPage({520, 820});
    DappPaymentSheet *sheet = DappPaymentSheet::open(page, QStringLiteral("9.90"), QStringLiteral("USDT"),
                                                     QStringLiteral("Pay Demo"), QStringLiteral("Order 1024"));
    sheet->appendDigit(1);
    sheet->appendDigit(2);
    ctx.mustShow << QStringLiteral("dappPaymentSheet");
    return page;
}

// A payment went out without a known result: the window says so until it is closed.
QV_UISHOT(dapp_window_payment_unknown, 520, 820)
{
    DappWebViewPage *page = loadedPage({520, 820});
    WindowDappBridgeHost host(page, nullptr, [] { return true; });
    host.paymentOutcomeUnknown(QStringLiteral("Pay Demo"), QStringLiteral("1024"));
    ctx.mustShow << QStringLiteral("dappPaymentUnknown");
    return page;
}
