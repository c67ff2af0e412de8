// Shots of the wallet browser (a tab with a local page, the tab grid, the
// error page of a tab) and the web3 request sheets.
#include "tools/uishots/uishot.h"

#include "app/web3/browser/browser_controller.h"
#include "app/web3/browser/browser_page.h"
#include "app/web3/browser/provider_set.h"
#include "app/web3/browser/web_view_tab.h"
#include "app/wallet/services/blockchain/evm_service.h"
#include "app/wallet/services/blockchain/rpc_service.h"
#include "app/web3/provider/web3_dialog_manager.h"
#include "app/web3/provider/typed_data.h"
#include "app/web3/provider/web3_sheets_view.h"
#include "app/webview/custom_in_app_web_view.h"
#include "app/wallet/services/l10n/app_localizations.h"
#include "platform/window_context.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

using namespace qv::web3;

namespace {

// The wallet's strings in the shot's language.
std::function<QString(const QString &, const QString &)> walletTexts(ShotContext &ctx)
{
    auto table = qv::wallet::AppLocalizations::load(ctx.language);
    std::shared_ptr<const qv::wallet::AppLocalizations> l10n = table.ok() ? table.value() : nullptr;
    return [l10n](const QString &key, const QString &fallback) {
        return l10n && l10n->contains(key) ? l10n->text(key) : fallback;
    };
}

const QString kDappPage = QStringLiteral(
    "data:text/html;charset=utf-8,<html><head><title>Swap</title></head><body style='margin:0;background:%23101426;"
    "color:white;font-family:sans-serif'><div style='padding:24px'><h2>Swap</h2><p>Pay</p><div style='background:%23222a44;"
    "border-radius:12px;padding:16px'>1.0 ETH</div><p>Receive</p><div style='background:%23222a44;border-radius:12px;"
    "padding:16px'>3120.55 USDC</div></div></body></html>");

// Shows `widget` offscreen and runs the event loop until `done` or the time is up.
void showUntil(QWidget *widget, QSize size, const std::function<bool()> &done, int timeoutMs = 15000)
{
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->resize(size);
    widget->show();
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        pumpShotEvents(50);
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 400)
        pumpShotEvents(50);
}

struct BrowserFixture
{
    PlainProviderSet provider;
    BrowserController *controller = nullptr;
};

BrowserController *browserFixture(ShotContext &ctx, QObject *owner)
{
    auto *fixture = new BrowserFixture;
    BrowserCallbacks callbacks;
    callbacks.onCheckUrl = [](QUrl) -> QCoro::Task<bool> { co_return true; };
    auto texts = walletTexts(ctx);
    callbacks.text = [texts](const QString &key) {
        const QString t = texts(key, QString());
        return t.isEmpty() ? QString() : t;
    };
    fixture->controller = new BrowserController(&fixture->provider, ctx.window().preferences(), callbacks, owner);
    QObject::connect(fixture->controller, &QObject::destroyed, [fixture] { delete fixture; });
    return fixture->controller;
}

// An address on a loopback port that nothing listens on while uishots runs:
// a socket bound to it that never listens (left open until the program ends)
// keeps every other program from listening there, so the page never loads.
QString closedPortUrl()
{
    static const quint16 port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd < 0)
            return quint16(1); // nothing listens on port 1 either
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), size) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
            ::close(fd);
            return quint16(1);
        }
        return quint16(ntohs(address.sin_port));
    }();
    return QStringLiteral("http://127.0.0.1:%1/app").arg(port);
}

// Opens `url` in a new tab of the fixture's browser; false (with the reason
// on stderr) when the browser refused it, so the shot builds nothing.
bool openShotUrl(BrowserController *controller, const QString &url, const QString &title)
{
    const qv::wallet::Status opened = QCoro::waitFor(controller->openUrl(url, title, true));
    if (!opened.ok())
        std::fprintf(stderr, "uishots: cannot open %s: %s\n", qPrintable(url), qPrintable(opened.error()));
    return opened.ok();
}

// The browser with a loaded local page, as the wallet's window shows it.
QWidget *loadedBrowser(ShotContext &ctx, QSize size)
{
    auto *holder = new QWidget;
    BrowserController *controller = browserFixture(ctx, holder);
    controller->cache().clearAll();
    const QString pageUrl = QStringLiteral("data:text/html;charset=utf-8,")
                         + QString::fromLatin1(QUrl::toPercentEncoding(QUrl::fromPercentEncoding(kDappPage.mid(29).toUtf8())));
    if (!openShotUrl(controller, pageUrl, QStringLiteral("Swap"))) {
        delete holder;
        return nullptr;
    }
    auto *page = new BrowserPage(controller, holder);
    holder->setLayout(new QVBoxLayout);
    holder->layout()->setContentsMargins(0, 0, 0, 0);
    holder->layout()->addWidget(page);
    showUntil(holder, size, [controller] {
        WebViewTab *tab = controller->currentTab();
        return tab && tab->loadState() == WebViewTab::LoadState::loaded && tab->data().bodyColor;
    });
    return holder;
}

// The request sheets of the window over `window`, with the shot's texts.
Web3SheetsView *sheetsOver(ShotContext &ctx, QWidget *window)
{
    auto *sheets = new Web3SheetsView([window] { return window; }, nullptr);
    sheets->text = walletTexts(ctx);
    qv::wallet::NetworkData network;
    network.chainid = QStringLiteral("1");
    network.name = QStringLiteral("Ethereum");
    network.symbol = QStringLiteral("ETH");
    sheets->network = network;
    QObject::connect(window, &QObject::destroyed, [sheets] { delete sheets; });
    return sheets;
}

qv::wallet::AccountAddressData shotAccount()
{
    qv::wallet::AccountAddressData account;
    account.address = QStringLiteral("0x8D3f6A2bC91E4d7F0a5B6c3D2e1F0A9b8C7d6E5f");
    account.chainid = QStringLiteral("1");
    account.chainType = QStringLiteral("evm");
    return account;
}

// A node with a legacy fee market: 12 gwei, 21 000 gas for a plain transfer.
// A token contract of 4 decimals, "TK4".
const char *const kShotToken = "0x5fbdb2315678afecb367f032d93f642f64180aa3";

bool isShotToken(std::string address)
{
    std::transform(address.begin(), address.end(), address.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return address == kShotToken;
}

std::string tokenAnswer(const std::string &selector)
{
    const std::string zero(64, '0');
    if (selector == "0x313ce567") // decimals()
        return "0x" + zero.substr(1) + "4";
    if (selector == "0x95d89b41") // symbol()
        return "0x" + zero.substr(2) + "20" + zero.substr(1) + "3" + "544b34" + zero.substr(6);
    return "0x" + zero; // supportsInterface: no
}

qv::wallet::RpcReply rpcReply(const Json &reply)
{
    qv::wallet::RpcReply answer;
    answer.body = reply;
    answer.raw = QByteArray::fromStdString(reply.dump());
    return answer;
}

class ShotFeeNode : public qv::wallet::RpcService
{
public:
    QCoro::Task<qv::wallet::Result<qv::wallet::RpcReply>> doRequest(Json request, std::optional<qv::wallet::Millis>) override
    {
        const std::string method = request.value("method", "");
        Json reply = {{"jsonrpc", "2.0"}, {"id", request.value("id", Json(1))}};
        if (method == "eth_feeHistory")
            reply["result"] = Json::object();
        else if (method == "eth_gasPrice")
            reply["result"] = "0x2cb417800";
        else if (method == "eth_estimateGas")
            reply["result"] = "0x5208";
        else if (method == "eth_getCode")
            reply["result"] = isShotToken(request["params"][0].get<std::string>()) ? "0x6080604052" : "0x";
        else if (method == "eth_call" && isShotToken(request["params"][0].value("to", "")))
            reply["result"] = tokenAnswer(request["params"][0].value("data", "").substr(0, 10));
        else
            reply["error"] = {{"code", -32601}, {"message", "method not found"}};
        co_return rpcReply(reply);
    }
};

// A node on which the call reverts with a reason.
class ShotRevertNode : public qv::wallet::RpcService
{
public:
    QCoro::Task<qv::wallet::Result<qv::wallet::RpcReply>> doRequest(Json request, std::optional<qv::wallet::Millis>) override
    {
        const std::string method = request.value("method", "");
        Json reply = {{"jsonrpc", "2.0"}, {"id", request.value("id", Json(1))}};
        if (method == "eth_getCode")
            reply["result"] = "0x6080604052";
        else if (method == "eth_gasPrice")
            reply["result"] = "0x2cb417800";
        else if (method == "eth_feeHistory")
            reply["result"] = Json::object();
        else
            reply["error"] = {{"code", 3}, {"message", "execution reverted: Ownable: caller is not the owner"}};
        co_return rpcReply(reply);
    }
};

const PageRequester kShotRequester{QStringLiteral("https://app.uniswap.example:8443"), {}};

// A browser with the transaction sheet of `params` over it, its fees asked of
// `node`; the event loop runs until `settled` holds (at most 5 s).
QWidget *transactionSheetShot(ShotContext &ctx, std::shared_ptr<qv::wallet::RpcService> node, const Json &params,
                              const std::function<bool(QWidget *)> &settled)
{
    QWidget *window = loadedBrowser(ctx, QSize(420, 760));
    if (!window)
        return nullptr; // the page could not open: the shot fails, the others go on
    Web3SheetsView *sheets = sheetsOver(ctx, window);
    sheets->network->decimals = 18;
    sheets->network->chainType = QStringLiteral("evm");
    sheets->makeService = [node](const qv::wallet::NetworkData &network) {
        return std::make_unique<qv::wallet::EvmService>(network.chainid, node);
    };
    QCoro::connect(sheets->transaction(shotAccount(), params, kShotRequester, nullptr), window,
                   [](std::optional<QString>) {});
    QElapsedTimer clock;
    clock.start();
    while (!settled(window) && clock.elapsed() < 5000)
        pumpShotEvents(50);
    return window;
}

} // namespace

QV_UISHOT(browser_tab, 420, 760)
{
    return loadedBrowser(ctx, QSize(420, 760));
}

QV_UISHOT(browser_error_page, 420, 760)
{
    auto *holder = new QWidget;
    BrowserController *controller = browserFixture(ctx, holder);
    controller->cache().clearAll();
    if (!openShotUrl(controller, closedPortUrl(), QString())) {
        delete holder;
        return nullptr;
    }
    auto *page = new BrowserPage(controller, holder);
    holder->setLayout(new QVBoxLayout);
    holder->layout()->setContentsMargins(0, 0, 0, 0);
    holder->layout()->addWidget(page);
    showUntil(holder, QSize(420, 760), [controller] {
        WebViewTab *tab = controller->currentTab();
        return tab && tab->data().isLoadError && tab->loadState() == WebViewTab::LoadState::loaded;
    });
    return holder;
}

QV_UISHOT(browser_tab_grid, 420, 760)
{
    auto *holder = new QWidget;
    BrowserController *controller = browserFixture(ctx, holder);
    controller->cache().clearAll();
    // Restored tabs: not loaded, titles from their records.
    const QStringList titles = {QStringLiteral("Uniswap"), QStringLiteral("Aave"), QStringLiteral("OpenSea")};
    for (int i = 0; i < titles.size(); ++i) {
        WebViewTabData record;
        record.url = QStringLiteral("https://%1.example/").arg(titles[i].toLower());
        record.title = titles[i];
        record.order = i;
        controller->cache().saveTab(record);
    }
    QCoro::waitFor(controller->loadTabsFromCache());
    controller->showTabsView();
    auto *page = new BrowserPage(controller, holder);
    page->switchPage();
    holder->setLayout(new QVBoxLayout);
    holder->layout()->setContentsMargins(0, 0, 0, 0);
    holder->layout()->addWidget(page);
    return holder;
}

// The request sheets as the window shows them: over the loaded page, in the
// window's theme.
QV_UISHOT(web3_sign_sheet, 420, 760)
{
    QWidget *window = loadedBrowser(ctx, QSize(420, 760));
    if (!window)
        return nullptr; // the page could not open: the shot fails, the others go on
    ctx.mustShow << QStringLiteral("web3SheetOverlay") << QStringLiteral("web3SheetConfirm");
    EthSignMessage request{QStringLiteral("0x48656c6c6f2c20517620566975727521"), QStringLiteral("0xabc"), {}, {}, {},
                           QStringLiteral("personal_sign")};
    QCoro::connect(sheetsOver(ctx, window)->sign(shotAccount(), request, kShotRequester, {}), window,
                   [](std::optional<QString>) {});
    return window;
}

// An eth_signTypedData_v4 Permit as a DApp sends it (no EIP712Domain type, a
// note its types leave out), shown as the wallet signs it: the domain's and
// the message's declared fields as rows.
QV_UISHOT(web3_typed_data_sheet, 420, 760)
{
    QWidget *window = loadedBrowser(ctx, QSize(420, 760));
    if (!window)
        return nullptr; // the page could not open: the shot fails, the others go on
    ctx.mustShow << QStringLiteral("web3SheetOverlay") << QStringLiteral("web3SheetConfirm");
    const QString permit = QStringLiteral(
        R"({"types":{"Permit":[{"name":"owner","type":"address"},{"name":"spender","type":"address"},)"
        R"({"name":"value","type":"uint256"},{"name":"nonce","type":"uint256"},{"name":"deadline","type":"uint256"},)"
        R"({"name":"details","type":"Details"}],"Details":[{"name":"token","type":"string"},{"name":"expiry","type":"string"}]},)"
        R"("primaryType":"Permit","domain":{"name":"USD Coin","version":"2",)"
        R"("chainId":31337,"verifyingContract":"0x5FbDB2315678afecb367f032d93F642f64180aa3"},"message":{"owner":)"
        R"("0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266","spender":"0x9fe46736679d2d9a65f0992f2272de9f3c7fa6e0",)"
        R"("value":"1000000","nonce":0,"deadline":1767225600,"note":"not signed","details":{"token":"USDC","expiry":"2026-01-01"}}})");
    Json signedForm;
    if (const auto parsed = qv::json::parse(permit); !parsed || !eip712Digest(*parsed, true, nullptr, {}, &signedForm))
        return nullptr;
    const QString shown = qv::json::dumpText(signedForm);
    EthSignMessage request{shown, QStringLiteral("0xabc"), {}, shown, QStringLiteral("V4"),
                           QStringLiteral("eth_signTypedData_v4")};
    QCoro::connect(sheetsOver(ctx, window)->sign(shotAccount(), request, kShotRequester, {}), window,
                   [](std::optional<QString>) {});
    return window;
}

// A large typed-data request being made ready before its sheet: the pill at
// the bottom of the page with the part done and a Cancel.
QV_UISHOT(web3_sign_preparing, 420, 760)
{
    QWidget *window = loadedBrowser(ctx, QSize(420, 760));
    if (!window)
        return nullptr; // the page could not open: the shot fails, the others go on
    ctx.mustShow << QStringLiteral("web3SignPreparing") << QStringLiteral("web3SignPreparingCancel");
    std::shared_ptr<SignPreparing> notice = sheetsOver(ctx, window)->preparing(kShotRequester, [] {});
    if (!notice)
        return nullptr;
    notice->setProgress(42);
    QObject::connect(window, &QObject::destroyed, [notice] {});
    return window;
}

// An eth_sendTransaction of 0.25 ETH: the amount, the fee with its tiers.
QV_UISHOT(web3_transaction_sheet, 420, 760)
{
    ctx.mustShow << QStringLiteral("web3SheetOverlay") << QStringLiteral("web3SheetConfirm");
    Json params = Json::object();
    params["from"] = shotAccount().address.toStdString();
    params["to"] = "0x70997970C51812dc3A010C7d01b50e0d17dc79C8";
    params["value"] = "0x3782dace9d90000";
    return transactionSheetShot(ctx, std::make_shared<ShotFeeNode>(), params, [](QWidget *window) {
        return window->findChild<QWidget *>(QStringLiteral("web3FeeTier_standard")) != nullptr;
    });
}

// A page asks to approve 7 of a 4-decimal token: the amount in the token's own decimals.
QV_UISHOT(web3_approve_sheet, 420, 760)
{
    ctx.mustShow << QStringLiteral("web3SheetOverlay") << QStringLiteral("web3SheetConfirm");
    Json params = Json::object();
    params["from"] = shotAccount().address.toStdString();
    params["to"] = kShotToken;
    params["data"] = "0x095ea7b3" + std::string(24, '0') + "9fe46736679d2d9a65f0992f2272de9f3c7fa6e0"
                     + std::string(59, '0') + "11170";
    return transactionSheetShot(ctx, std::make_shared<ShotFeeNode>(), params, [](QWidget *window) {
        for (const QLabel *label : window->findChildren<QLabel *>())
            if (label->isVisible() && label->text() == QStringLiteral("7"))
                return true;
        return false;
    });
}

// A contract call the node says will revert, with 0.05 ETH and long call
// data shown under "More details": the reason in words, only Cancel to press,
// the data wrapped inside the sheet.
QV_UISHOT(web3_failing_call_sheet, 420, 760)
{
    ctx.mustShow << QStringLiteral("web3SheetOverlay") << QStringLiteral("web3SheetCancel")
                 << QStringLiteral("web3HexDisplay") << QStringLiteral("web3NetworkRow");
    Json params = Json::object();
    params["from"] = shotAccount().address.toStdString();
    params["to"] = "0x5FbDB2315678afecb367f032d93F642f64180aa3";
    params["value"] = "0xb1a2bc2ec50000";
    QString data = QStringLiteral("0xa9059cbb");
    for (int i = 0; i < 6; ++i)
        data += QStringLiteral("000000000000000000000000f39fd6e51aad88f6f4ce6ab8827279cfffb92266");
    params["data"] = data.toStdString();
    QWidget *window = transactionSheetShot(ctx, std::make_shared<ShotRevertNode>(), params, [](QWidget *window) {
        auto *fee = window->findChild<QWidget *>(QStringLiteral("web3FeeRow"));
        return fee && !window->findChild<QAbstractButton *>(QStringLiteral("web3SheetConfirm"))->isEnabled();
    });
    if (!window)
        return nullptr;
    if (auto *more = window->findChild<QAbstractButton *>(QStringLiteral("web3MoreDetails")))
        more->click();
    pumpShotEvents(50);
    return window;
}

QV_UISHOT(web3_connect_sheet, 420, 760)
{
    QWidget *window = loadedBrowser(ctx, QSize(420, 760));
    if (!window)
        return nullptr; // the page could not open: the shot fails, the others go on
    ctx.mustShow << QStringLiteral("web3SheetOverlay") << QStringLiteral("web3SheetConfirm");
    QCoro::connect(sheetsOver(ctx, window)->connect(shotAccount(), kShotRequester), window, [](bool) {});
    return window;
}

// The titled in-app page of a document (the terms of service), here a local page.
QV_UISHOT(in_app_web_page, 430, 760)
{
    const QString doc = QStringLiteral(
        "data:text/html;charset=utf-8,<html><body style='font-family:sans-serif;padding:16px'><h3>Terms of Service</h3>"
        "<p>1. These terms apply to the wallet.</p><p>2. Keep your recovery phrase safe.</p></body></html>");
    auto texts = walletTexts(ctx);
    auto *page = new qv::webview::CustomInAppWebView(texts(QStringLiteral("terms_of_service"), QStringLiteral("服务条款")),
                                                     QUrl(doc), {}, [] {});
    showUntil(page, {430, 760}, [page] { return page->progress() >= 1.0; });
    return page;
}
