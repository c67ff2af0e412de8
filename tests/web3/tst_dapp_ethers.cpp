// The injected provider end to end on the real web engine: a DApp page served
// from 127.0.0.1 that uses ethers.js v6 through window.ethereum connects,
// signs a personal message and EIP-712 typed data and sends a transaction on
// a local anvil node, behind request sheets that approve everything. A page
// that was never connected is refused, and a connection belongs to one origin
// (two ports of 127.0.0.1 are two origins). Requests the wallet cannot carry
// out as asked are refused before any sheet, with EIP-1193's codes; a legacy
// request is sent as one; after the wallet changes network, the page reads,
// signs and finds its receipts on the new chain (a second anvil node). The
// development server's web3 DApp page is driven the same way. Skipped without
// ethers.js (scripts/setup fetches it); the transaction steps are skipped
// without anvil.

#include "app/core/l10n/app_strings.h"
#include "app/wallet/services/blockchain/eth_client.h"
#include "app/wallet/services/blockchain/evm_service.h"
#include "app/wallet/services/l10n/app_localizations.h"
#include "app/wallet/services/chain/amount.h"
#include "app/wallet/storage/keys/core_private_key.h"
#include "app/web3/browser/provider_set.h"
#include "app/web3/browser/web3_web_view.h"
#include "app/web3/browser/web_view_tab_data.h"
#include "app/web3/provider/dapp_tx_result.h"
#include "app/web3/provider/evm_address_wallet.h"
#include "app/web3/provider/web3_dialog_manager.h"
#include "app/web3/provider/web3_provider.h"
#include "app/web3/provider/sign_preparing_pill.h"
#include "app/web3/provider/web3_sheets.h"
#include "app/web3/provider/web3_sheets_view.h"
#include "app/webview/web_engine_loader.h"
#include "app/webview/web_view.h"
#include "app/core/async/signal_wait.h"
#include "fakes/fake_web_pages.h"
#include "tools/devserver/dev_dapp_pages.h"
#include "wallet/anvil_node.h"
#include "wallet/local_chain.h"
#include "wallet/wallet_core_fixture.h"

#include "web3/typed_data_requests.h"
#include "testutil/port_block.h"
#include "testutil/program_usage.h"
#include "testutil/waited_for.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoroSignal>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <tuple>

using namespace qv::wallet;
using namespace qv::web3;
using qv::test::await;

namespace {

const QString kChain = QStringLiteral("31337");
// anvil's development accounts 0 (funded by anvil) and 1.
const char *const kKey = "ac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80";
const QString kFrom = QStringLiteral("0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266");
const QString kTo = QStringLiteral("0x70997970C51812dc3A010C7d01b50e0d17dc79C8");
// An address no test sends to but the one that changes chains.
const QString kFresh = QStringLiteral("0x00000000000000000000000000000000000fee01");
// Generous: Chromium, ethers' polling and the node share a loaded machine.
constexpr int kPageWaitMs = 60000;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString fromEnv(const char *name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

QString quoted(const QString &text)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// Request sheets that say yes: the connect sheet answers `approveConnect`,
// the signing sheet confirms at once, and the transaction sheet waits for the
// fee estimate and confirms through the real sheet logic (validation,
// submission with the account's key, the pending record).
// While held, every sheet stays open until the test lets it go.
class SheetGate : public QObject
{
    Q_OBJECT
public:
    bool hold = false;
    int open = 0;
    int mostOpen = 0;

    // Counts the sheet as open and waits while the gate holds.
    QCoro::Task<void> enter()
    {
        mostOpen = std::max(mostOpen, ++open);
        if (hold) {
            auto let = qv::signalOrGone(this, &SheetGate::letOne);
            co_await let;
        }
    }
    void leave() { --open; }

signals:
    void letOne();
};

class ApprovingSheets : public Web3Sheets
{
public:
    QStringList asked; // "<kind> <origin>"
    bool approveConnect = true;
    Web3DialogManager::Deps managerDeps;
    QStringList toasts;
    QStringList refusals; // what was told on screen without a sheet
    SheetGate gate;

    QStringList reasons; // the reasons given with refusals ("|" between two)
    // The tier the transaction sheet picks before Confirm (none: its default),
    // and what the last one showed: the fee row's failure, the tier sent.
    std::optional<FeeTier> tier;
    std::optional<QString> lastFeeError;
    std::optional<GasOption> lastSentGas;
    std::optional<EthSignMessage> lastSigned; // as the signing sheet got it

    // The window that shows a request being made ready (none: nothing is
    // shown), and every part done the wallet told it.
    Web3Sheets *preparingView = nullptr;
    QList<int> preparedParts;

    std::unique_ptr<SignPreparing> preparing(const PageRequester &requester, std::function<void()> cancel) override
    {
        struct Told : SignPreparing
        {
            std::unique_ptr<SignPreparing> shown;
            QList<int> *parts = nullptr;
            void setProgress(int percent) override
            {
                *parts << percent;
                if (shown)
                    shown->setProgress(percent);
            }
        };
        if (!preparingView)
            return nullptr;
        auto told = std::make_unique<Told>();
        told->shown = preparingView->preparing(requester, std::move(cancel));
        told->parts = &preparedParts;
        return told;
    }

    void refused(const QString &textKey) override { refusals << textKey; }
    void refusedBecause(const QString &textKey, const QStringList &named) override
    {
        refusals << textKey;
        reasons << named.join(u'|');
    }

    QCoro::Task<bool> connect(AccountAddressData, PageRequester requester) override
    {
        asked << QStringLiteral("connect ") + requester.origin;
        co_await gate.enter();
        gate.leave();
        co_return approveConnect;
    }

    QCoro::Task<std::optional<QString>> sign(AccountAddressData, EthSignMessage request, PageRequester requester,
                                             std::function<QCoro::Task<std::optional<QString>>(ConfirmProgress)> onConfirm) override
    {
        asked << request.originalMethod + u' ' + requester.origin;
        lastSigned = request;
        co_await gate.enter();
        const ConfirmProgress progress = [](int) { return true; };
        const std::optional<QString> signature = co_await onConfirm(progress);
        gate.leave();
        co_return signature;
    }

    QCoro::Task<std::optional<QString>> transaction(AccountAddressData account, Json params, PageRequester requester,
                                                    DappTxResult *result) override
    {
        asked << QStringLiteral("transaction ") + requester.origin;
        co_await gate.enter();
        const std::optional<QString> hash = co_await confirmTransaction(account, std::move(params), result);
        gate.leave();
        co_return hash;
    }

    QCoro::Task<std::optional<QString>> confirmTransaction(AccountAddressData account, Json params, DappTxResult *result)
    {
        Web3DialogManager::Deps deps = managerDeps;
        deps.toast = [this](const QString &text) { toasts << text; };
        Web3DialogManager manager(SignTransactionData::read(params), account, result, deps);
        manager.loadData();
        // As a person would: once the fee and what the call is are shown.
        while (manager.detailData().isLoadingFee || manager.detailData().isReadingCall)
            co_await qCoro(&manager, &Web3DialogManager::changed);
        lastFeeError = manager.detailData().feeError;
        lastSentGas.reset();
        if (!manager.detailData().networkFee)
            co_return std::nullopt;
        if (tier)
            manager.chooseFee(*tier);
        lastSentGas = manager.detailData().selectedOption()->gas;
        const qsizetype toastsBefore = toasts.size();
        manager.submitTransaction([](const QString &) {});
        if (toasts.size() != toastsBefore)
            co_return std::nullopt; // the sheet refused to submit
        if (!result->isCompleted())
            co_await qCoro(result, &DappTxResult::completed);
        co_return result->result();
    }

    bool approveAddChain = false;
    QCoro::Task<bool> addChain(EthAddEthereumChain, PageRequester) override { co_return approveAddChain; }
};

// One wallet-browser view of a page: the provider installed as in a tab, and
// the page's reports ("dappResult" calls) collected by step.
class DappView
{
public:
    DappView(ProviderSet *provider, const QUrl &url)
    {
        Web3WebView::Setup setup;
        setup.provider = provider;
        setup.tabData = [url] {
            WebViewTabData data;
            data.url = url.toString();
            return data;
        };
        setup.initialUrl = url;
        setup.onCreated = [this](qv::webview::WebView *view) {
            view->handlers().add(QStringLiteral("dappResult"),
                             [this](const qv::webview::WebHandlerCall &call, const qv::webview::WebHandlerReply &reply) {
                                 const QJsonObject report =
                                     QJsonDocument::fromJson(call.argsJson.toUtf8()).array().at(0).toObject();
                                 m_reports.insert(report.value(QLatin1String("step")).toString(), report);
                                 reply(QStringLiteral("null"));
                             });
            QObject::connect(view, &qv::webview::WebView::consoleMessage, view, [](int level, const QString &message) {
                if (level >= 2)
                    qWarning().noquote() << "page:" << message;
            });
        };
        m_view = std::make_unique<Web3WebView>(setup);
        m_view->resize(420, 560);
        m_view->show();
    }

    qv::webview::WebView *webView() const { return m_view->webView(); }

    // The page's report of `step` (waited for); an empty object when none
    // came (the test failed there).
    QJsonObject waitFor(const QString &step)
    {
        const bool came = QTest::qWaitFor([&] { return m_reports.contains(step); }, kPageWaitMs);
        if (!qv::test::waitedFor(came, QStringLiteral("the page's report of \"%1\"").arg(step)))
            return {};
        return m_reports.take(step);
    }

    // Runs a step of the page and waits for its report.
    QJsonObject run(const QString &step, const QString &argJson = QStringLiteral("null"))
    {
        m_reports.remove(step);
        webView()->runScript(QStringLiteral("window.dappRun(%1, %2)").arg(quoted(step), argJson));
        return waitFor(step);
    }

    // Evaluates `script` and waits for its value (invalid when none came: the
    // test failed there).
    QVariant evaluate(const QString &script)
    {
        std::optional<QVariant> value;
        webView()->runScript(script, [&value](const QVariant &v) { value = v; });
        if (!qv::test::waitedFor(QTest::qWaitFor([&] { return value.has_value(); }, kPageWaitMs),
                                 QStringLiteral("the value of a script in the page")))
            return {};
        return *value;
    }

private:
    std::unique_ptr<Web3WebView> m_view;
    QHash<QString, QJsonObject> m_reports;
};

QString errorText(const QJsonObject &report)
{
    return QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Compact));
}

} // namespace

class TstDappEthers : public QObject
{
    Q_OBJECT

private:
    QProcess m_anvil;
    QProcess m_anvil2; // a second chain (31338) the wallet can change to
    bool m_hasAnvil = false;
    QString m_rpc;
    QString m_rpc2;
    std::unique_ptr<qv::test::WalletCoreFixture> m_core;
    QString m_languageBefore;
    ApprovingSheets m_sheets;
    std::unique_ptr<EvmAddressWallet> m_wallet;
    std::unique_ptr<Web3Provider> m_provider;
    FakeWebPages m_pages; // origin A
    FakeWebPages m_other; // origin B: another port of 127.0.0.1

    QJsonObject m_lastReady;

    // A page of origin A or B, loaded, with ethers and the provider in it.
    std::unique_ptr<DappView> openDapp(FakeWebPages &server, const QString &path = QStringLiteral("/dapp"))
    {
        auto view = std::make_unique<DappView>(m_provider.get(), QUrl(server.url(path)));
        const QJsonObject ready = view->waitFor(QStringLiteral("ready"));
        m_lastReady = ready.value(QLatin1String("value")).toObject();
        const QJsonObject value = ready.value(QLatin1String("value")).toObject();
        if (value.value(QLatin1String("ethers")).toString().isEmpty() || !value.value(QLatin1String("provider")).toBool()) {
            qWarning().noquote() << "page not ready:" << errorText(ready);
            return nullptr;
        }
        return view;
    }

    QString walletAddressLower() const { return kFrom.toLower(); }

    // A page's request to send from the wallet's account to kTo; `fields` are
    // the transaction object's other members, as script text.
    QString sendToKTo(const QString &fields) const
    {
        return QStringLiteral("{method: 'eth_sendTransaction', params: [{from: %1, to: %2, %3}]}")
            .arg(quoted(walletAddressLower()), quoted(kTo), fields);
    }

    BigInt balanceOf(const QString &address, const QString &rpc = {})
    {
        EthClient client = EthClient::fromUrl(rpc.isEmpty() ? m_rpc : rpc);
        return await(client.balance(address)).value_or(BigInt(-1));
    }

    // The page's request `args` (a script object); its error code, 0 when it succeeded.
    static int errorCode(DappView &page, const QString &args, QJsonObject *report = nullptr)
    {
        const QJsonObject r = page.run(QStringLiteral("request"), args);
        if (report)
            *report = r;
        return r.value(QLatin1String("error")).isObject()
                   ? r.value(QLatin1String("error")).toObject().value(QLatin1String("code")).toInt()
                   : 0;
    }

    // The transaction `hash` as the page's node reports it once it knows it
    // (empty if it never did within the page wait: the test failed there).
    static QJsonObject minedTransaction(DappView &page, const QString &hash)
    {
        const QString lookup = QStringLiteral("{method: 'eth_getTransactionByHash', params: [%1]}").arg(quoted(hash));
        QJsonObject tx;
        const bool known = QTest::qWaitFor(
            [&] { return !(tx = page.run(QStringLiteral("request"), lookup).value(QLatin1String("value")).toObject()).isEmpty(); },
            kPageWaitMs);
        if (!qv::test::waitedFor(known, QStringLiteral("the node to know transaction %1").arg(hash)))
            return {};
        return tx;
    }

private slots:
    void initTestCase()
    {
        const QByteArray ethers = readFile(fromEnv("QV_ETHERS_JS"));
        if (ethers.isEmpty())
            QSKIP(qPrintable(QStringLiteral("ethers.js is not installed at '%1' (scripts/setup fetches it from the npm "
                                            "package ethers)")
                                 .arg(fromEnv("QV_ETHERS_JS"))));
        const QByteArray page = readFile(fromEnv("QV_DAPP_PAGE"));
        QVERIFY(!page.isEmpty());
        // The reasons of refusals are compared in English, as pages get them.
        m_languageBefore = AppStrings::language();
        AppStrings::setLanguage(QStringLiteral("en"));
        for (FakeWebPages *server : {&m_pages, &m_other}) {
            QVERIFY(server->listen());
            server->setPage(QStringLiteral("/dapp"), page);
            server->setPage(QStringLiteral("/ethers.umd.min.js"), ethers, "text/javascript; charset=utf-8");
        }
        m_pages.setPage(QStringLiteral("/swap"),
                        DevDappPages::web3Page(QStringLiteral("Token Swap"), QStringLiteral("Swap tokens on the local chain")));

        // The node: anvil when installed, else a closed port (signing needs none).
        const quint16 port = qv::test::ownFreePort();
        m_rpc = QStringLiteral("http://127.0.0.1:%1").arg(port);
        const QString anvil = fromEnv("QV_ANVIL");
        if (!anvil.isEmpty() && QFile::exists(anvil)) {
            QVERIFY(qv::test::startAnvil(m_anvil, anvil, port));
            const quint16 port2 = qv::test::ownFreePort();
            m_rpc2 = QStringLiteral("http://127.0.0.1:%1").arg(port2);
            QVERIFY(qv::test::startAnvil(m_anvil2, anvil, port2, 31338));
            m_hasAnvil = true;
        }

        // The wallet: anvil's first development key, current on the local chain.
        m_core = std::make_unique<qv::test::WalletCoreFixture>();
        QVERIFY(m_core->startCore());
        m_core->kit.setL10n(AppLocalizations::load(QStringLiteral("en")).value());
        QVERIFY(m_core->addLocalChainWallet(m_rpc, kKey));
        QVERIFY(m_core->data->currentAccount());
        QCOMPARE(m_core->data->currentAccount()->address, kFrom);

        qv::test::WalletCoreFixture *core = m_core.get();
        m_sheets.managerDeps.data = core->data.get();
        m_sheets.managerDeps.config = core->config.get();
        m_sheets.managerDeps.hooks = [core] {
            SubmitHooks hooks;
            hooks.privateKeyHex = [core](QString address, QString chainType, QString chainId) {
                return core->data->privateKeyHex(std::move(address), std::move(chainType), std::move(chainId),
                                                 &core->prompt);
            };
            return hooks;
        };
        m_wallet = std::make_unique<EvmAddressWallet>(
            EvmAddressWallet::Deps{core->data.get(), core->chainData.get(), core->config.get(), &m_sheets});
        m_provider = std::make_unique<Web3Provider>(*m_wallet);
    }

    void cleanupTestCase()
    {
        AppStrings::setLanguage(m_languageBefore);
        m_provider.reset();
        m_wallet.reset();
        m_core.reset();
        for (QProcess *node : {&m_anvil, &m_anvil2}) {
            if (node->state() != QProcess::NotRunning) {
                node->terminate();
                if (!node->waitForFinished(5000))
                    node->kill();
            }
        }
    }

    // Before any connection: the page sees no account, and every request
    // that needs one is refused with 4100 (unauthorized) before a sheet opens.
    void neverConnectedPageIsRefused()
    {
        const auto page = openDapp(m_pages);
        QVERIFY(page);
        const QString address = quoted(walletAddressLower());
        const QList<QPair<QString, QString>> requests = {
            {QStringLiteral("personal_sign"), QStringLiteral("['0x68656c6c6f', %1]").arg(address)},
            {QStringLiteral("eth_sign"), QStringLiteral("[%1, '0x68656c6c6f']").arg(address)},
            {QStringLiteral("eth_signTypedData_v4"),
             QStringLiteral("[%1, JSON.stringify({types: {EIP712Domain: []}, domain: {}, primaryType: 'EIP712Domain', "
                            "message: {}})]")
                 .arg(address)},
            {QStringLiteral("eth_sendTransaction"),
             QStringLiteral("[{from: %1, to: %2, value: '0x1'}]").arg(address, quoted(kTo))},
        };
        for (const auto &[method, params] : requests) {
            const QJsonObject report =
                page->run(QStringLiteral("request"), QStringLiteral("{method: %1, params: %2}").arg(quoted(method), params));
            QVERIFY2(report.value(QLatin1String("error")).isObject(), qPrintable(method + u' ' + errorText(report)));
            QCOMPARE(report.value(QLatin1String("error")).toObject().value(QLatin1String("code")).toInt(), 4100);
        }
        const QJsonObject accounts = page->run(QStringLiteral("request"), QStringLiteral("{method: 'eth_accounts'}"));
        QCOMPARE(accounts.value(QLatin1String("value")).toArray(), QJsonArray());
        QVERIFY(m_sheets.asked.isEmpty());
        QVERIFY(m_wallet->approvals().isEmpty());
    }

    // A page that never connected cannot get at the address by re-running
    // the provider's init script against objects of its own (as a page that
    // cleared the listener flag has it re-run when its load ends), nor by a
    // chain request whose success pushes the page's configuration.
    void neverConnectedPageLearnsNoAddress()
    {
        const auto page = openDapp(m_pages);
        QVERIFY(page);
        page->evaluate(QStringLiteral("window.__seen = []; window.ethereum.setConfig = function (c) { "
                                      "window.__seen.push(JSON.stringify(c)); }; true"));
        m_sheets.approveAddChain = true;
        const QJsonObject added = page->run(
            QStringLiteral("request"),
            QStringLiteral("{method: 'wallet_addEthereumChain', params: [{chainId: '0x7a69', rpcUrls: [%1], chainName: 'L', "
                           "nativeCurrency: {name: 'E', decimals: 18, symbol: 'ETH'}}]}")
                .arg(quoted(m_rpc)));
        m_sheets.approveAddChain = false;
        QVERIFY2(added.value(QLatin1String("error")).isNull(), qPrintable(errorText(added)));
        page->evaluate(QStringLiteral(
            "window.__walletProviderListenerAdded = false; window.quorOneWallet = { core: function () { return "
            "{ sendResponse: function () {}, sendError: function () {}, registerProviders: function () {} }; }, "
            "ethereum: function (c) { window.__seen.push(JSON.stringify(c)); return {}; } }; true"));
        page->evaluate(m_provider->initScript() + QStringLiteral("; true"));
        const QString seen = page->evaluate(QStringLiteral("JSON.stringify(window.__seen)")).toString();
        QVERIFY2(seen.contains(QLatin1String("0x7A69"), Qt::CaseInsensitive) && seen.contains(QLatin1String("rpcUrl")),
                 qPrintable(seen));
        QVERIFY2(!seen.contains(kFrom.mid(2, 8), Qt::CaseInsensitive), qPrintable(seen));
    }

    // ethers connects once (one question for the origin), then signs
    // "hello" and the EIP-712 Mail example; ethers recovers the wallet's
    // address from both signatures.
    void ethersConnectsAndSigns()
    {
        const auto page = openDapp(m_pages);
        QVERIFY(page);
        const QJsonObject connected = page->run(QStringLiteral("connect"));
        QVERIFY2(connected.value(QLatin1String("error")).isNull(), qPrintable(errorText(connected)));
        const QJsonObject account = connected.value(QLatin1String("value")).toObject();
        QCOMPARE(account.value(QLatin1String("address")).toString(), kFrom);
        QCOMPARE(account.value(QLatin1String("network")).toString(), kChain);
        QCOMPARE(m_sheets.asked, QStringList{QStringLiteral("connect ") + m_pages.origin()});

        const QJsonObject message = page->run(QStringLiteral("signMessage"));
        QVERIFY2(message.value(QLatin1String("error")).isNull(), qPrintable(errorText(message)));
        const QJsonObject signedMessage = message.value(QLatin1String("value")).toObject();
        QCOMPARE(signedMessage.value(QLatin1String("signature")).toString().size(), 132);
        QCOMPARE(signedMessage.value(QLatin1String("recovered")).toString(), kFrom);

        const QJsonObject typed = page->run(QStringLiteral("signTypedData"));
        QVERIFY2(typed.value(QLatin1String("error")).isNull(), qPrintable(errorText(typed)));
        const QJsonObject signedTyped = typed.value(QLatin1String("value")).toObject();
        QCOMPARE(signedTyped.value(QLatin1String("digest")).toString(),
                 QStringLiteral("0xb7807e6f62a0ec8af97a4474540ca57f477ce5ac29c351ffbd37ee7600c1cb79"));
        QCOMPARE(signedTyped.value(QLatin1String("recovered")).toString(), kFrom);

        const QString origin = m_pages.origin();
        QCOMPARE(m_sheets.asked, (QStringList{QStringLiteral("connect ") + origin, QStringLiteral("personal_sign ") + origin,
                                              QStringLiteral("eth_signTypedData_v4 ") + origin}));

        // A transaction names only the connected account as its sender: any
        // other "from" (whose key the wallet may hold too) is refused before a sheet.
        const QJsonObject other = page->run(
            QStringLiteral("request"),
            QStringLiteral("{method: 'eth_sendTransaction', params: [{from: %1, to: %2, value: '0x1'}]}").arg(quoted(kTo), quoted(kFrom)));
        QCOMPARE(other.value(QLatin1String("error")).toObject().value(QLatin1String("code")).toInt(), 4100);
        QCOMPARE(m_sheets.asked.size(), 3);
    }

    // Typed data as DApps send it, through the page's provider: the textbook
    // Mail with an unused Group type and requests without an EIP712Domain type
    // (an order, an NFT permit) are signed, and ethers recovers the account
    // from the digest it computes itself; what ethers refuses is refused
    // before any sheet with -32602 and its reason, and said on screen. (They
    // were refused after Confirm, told to the page as the user's rejection.)
    // A request whose domain names another chain than the wallet's (the
    // textbook Mail is for chain 1) is refused before any sheet, naming both
    // chains on screen: it was offered under the wallet's network and its
    // signature was good on chain 1. On the wallet's chain it is signed.
    // A request without primaryType is refused in plain words, never in the
    // JSON reader's.
    void typedDataOfRealDApps_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("digest"); // empty: refused; "*": ethers' own, recovered
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("reason");
        auto row = [](const char *name, const QString &request, const char *digest, const char *refusal = "",
                      const QString &reason = {}) {
            QTest::newRow(name) << request << QString::fromLatin1(digest) << QString::fromLatin1(refusal) << reason;
        };
        for (const DAppTypedRequest &r : kDAppTypedRequests) {
            const QString request = QString::fromUtf8(r.request);
            const Json parsed = *qv::json::parse(request);
            const Json chain = parsed["domain"].is_object() ? parsed["domain"].value("chainId", Json()) : Json();
            if (*r.digest && chain == Json(1)) {
                row(r.name, request, "", "web3.signOtherChain", QStringLiteral("Ethereum (1)|Local Anvil (31337)"));
                Json here = parsed;
                here["domain"]["chainId"] = 31337;
                QTest::newRow(qPrintable(QStringLiteral("%1 on the wallet's chain").arg(QLatin1String(r.name))))
                    << qv::json::dumpText(here) << QStringLiteral("*") << QString() << QString();
                continue;
            }
            row(r.name, request, r.digest, *r.digest ? "" : "web3.signRefused");
        }
        row("domain chain as hex text", QStringLiteral(R"({"types":{"T":[{"name":"v","type":"uint8"}]},"primaryType":"T",)"
                                                       R"("domain":{"chainId":"0x89"},"message":{"v":1}})"),
            "", "web3.signOtherChain", QStringLiteral("137|Local Anvil (31337)"));
        row("no primaryType", QStringLiteral(R"({"types":{"T":[{"name":"v","type":"uint8"}]},"domain":{"chainId":31337},"message":{"v":1}})"),
            "", "web3.signRefused", QStringLiteral("typed data has no primaryType"));
        // A domain naming another chain is refused though its type leaves chainId out.
        row("domain chain its type leaves out",
            QStringLiteral(R"({"types":{"EIP712Domain":[{"name":"name","type":"string"}],"T":[{"name":"v","type":"uint8"}]},)"
                           R"("primaryType":"T","domain":{"name":"N","chainId":1},"message":{"v":1}})"),
            "", "web3.signOtherChain", QStringLiteral("Ethereum (1)|Local Anvil (31337)"));
    }
    void typedDataOfRealDApps()
    {
        QFETCH(QString, request);
        QFETCH(QString, digest);
        QFETCH(QString, refusal);
        QFETCH(QString, reason);
        const auto page = openDapp(m_pages);
        QVERIFY(page);
        QVERIFY(m_wallet->approvals().contains(m_pages.origin()));
        m_sheets.asked.clear();
        m_sheets.refusals.clear();
        m_sheets.reasons.clear();
        QJsonObject report;
        if (request.contains(QLatin1String("primaryType"))) {
            report = page->run(QStringLiteral("signTypedRequest"), request);
        } else {
            // ethers needs a primary type: the page's own request.
            report = page->run(QStringLiteral("request"), QStringLiteral("{method: 'eth_signTypedData_v4', params: [%1, %2]}")
                                                                .arg(quoted(walletAddressLower()), quoted(request)));
        }
        if (digest.isEmpty()) {
            const QJsonObject error = report.value(QLatin1String("error")).toObject();
            const int code = error.value(QLatin1String("code")).toInt();
            QVERIFY2(code == -32602 || error.value(QLatin1String("innerCode")).toInt() == -32602, qPrintable(errorText(report)));
            QCOMPARE(m_sheets.refusals, QStringList{refusal});
            QCOMPARE(m_sheets.reasons.size(), 1);
            if (!reason.isEmpty())
                QCOMPARE(m_sheets.reasons.first(), reason);
            const QString message = error.value(QLatin1String("message")).toString();
            if (refusal == QLatin1String("web3.signRefused"))
                QVERIFY2(message.contains(m_sheets.reasons.first()), qPrintable(errorText(report)));
            QVERIFY2(!message.contains(QLatin1String("json.exception")), qPrintable(errorText(report)));
            QVERIFY(m_sheets.asked.isEmpty());
            return;
        }
        QVERIFY2(report.value(QLatin1String("error")).isNull(), qPrintable(errorText(report)));
        const QJsonObject value = report.value(QLatin1String("value")).toObject();
        if (digest != QLatin1String("*"))
            QCOMPARE(value.value(QLatin1String("digest")).toString(), digest);
        QCOMPARE(value.value(QLatin1String("recovered")).toString(), kFrom);
        QCOMPARE(m_sheets.asked, QStringList{QStringLiteral("eth_signTypedData_v4 ") + m_pages.origin()});
        QVERIFY(m_sheets.refusals.isEmpty());
    }

    // The sheet gets the request as it is signed: a field that the types
    // leave out is not shown as if it were signed; types the primary type
    // does not reach are not listed.
    void sheetShowsWhatIsSigned()
    {
        const auto page = openDapp(m_pages);
        QVERIFY(page);
        m_sheets.lastSigned.reset();
        const QJsonObject report = page->run(
            QStringLiteral("signTypedRequest"),
            QStringLiteral("{types: {EIP712Domain: [{name: 'chainId', type: 'uint256'}], T: [{name: 'v', type: 'uint8'}], "
                           "U: [{name: 'x', type: 'uint8'}]}, primaryType: 'T', domain: {chainId: 31337, name: 'Not signed'}, "
                           "message: {v: 1, note: 'Not signed either'}}"));
        QVERIFY2(report.value(QLatin1String("error")).isNull(), qPrintable(errorText(report)));
        QCOMPARE(report.value(QLatin1String("value")).toObject().value(QLatin1String("recovered")).toString(), kFrom);
        QVERIFY(m_sheets.lastSigned);
        const auto *shown = std::get_if<QString>(&m_sheets.lastSigned->raw);
        QVERIFY(shown);
        QCOMPARE(*shown, QStringLiteral(R"({"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"}],"T":[{"name":"v","type":"uint8"}]},)"
                                        R"("primaryType":"T","domain":{"chainId":31337},"message":{"v":1}})"));
    }

    // Types too costly to encode (a long chain, each type holding the next)
    // are refused before any sheet, and the screen says it is for their size.
    void tooLargeTypesAreRefusedOnScreen()
    {
        const auto page = openDapp(m_pages);
        QVERIFY(page);
        m_sheets.asked.clear();
        m_sheets.refusals.clear();
        const QString chain = QStringLiteral(
            "(function () { var n = 4000, types = {}; for (var i = 0; i < n; i++) types['T' + i] = [{name: 'next', type: 'T' + (i + 1) + '[]'}];"
            " types['T' + n] = [{name: 'v', type: 'uint8'}]; return {types: types, primaryType: 'T0', domain: {chainId: 1}, message: {next: []}}; })()");
        const QJsonObject report = page->run(QStringLiteral("signTypedRequest"), chain);
        QCOMPARE(report.value(QLatin1String("error")).toObject().value(QLatin1String("code")).toInt(), -32602);
        QCOMPARE(m_sheets.refusals, QStringList{QStringLiteral("web3.signTooLarge")});
        QVERIFY(m_sheets.asked.isEmpty());
    }

    // A request that takes a while to make ready (a long chain of types) is
    // shown on the window with how far it got, which never goes back; it goes
    // when the sheet opens. Its Cancel stops the work and the page gets 4001
    // without a sheet.
    void preparationShowsOnTheWindow_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("made ready, then the sheet") << false;
        QTest::newRow("cancelled") << true;
    }
    void preparationShowsOnTheWindow()
    {
        QFETCH(bool, cancel);
        const auto page = openDapp(m_pages);
        QVERIFY(page);
        QWidget window;
        window.resize(390, 700);
        window.show();
        Web3SheetsView view([&window]() -> QWidget * { return &window; }, nullptr);
        m_sheets.preparingView = &view;
        m_sheets.preparedParts.clear();
        m_sheets.asked.clear();
        // Every thread of the pool held: the request waits to be made ready
        // however fast the machine, until the test lets the pool go.
        QThreadPool *pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        auto held = std::make_shared<QSemaphore>();
        for (int i = 0; i < threads; ++i)
            pool->start([held] { held->acquire(); });
        bool released = false;
        const auto letGo = [&] {
            if (!std::exchange(released, true))
                held->release(threads);
        };
        const auto restore = qScopeGuard([&] {
            letGo();
            m_sheets.preparingView = nullptr;
        });
        const QString chain = QStringLiteral(
            "(function () { var n = 1200, types = {}; for (var i = 0; i < n; i++) types['T' + i] = [{name: 'next', type: 'T' + (i + 1) + '[]'}];"
            " types['T' + n] = [{name: 'v', type: 'uint8'}]; return {types: types, primaryType: 'T0', domain: {chainId: 31337}, message: {next: []}}; })()");
        page->webView()->runScript(QStringLiteral("window.dappRun('signTypedRequest', %1)").arg(chain));
        const auto pill = [&window] {
            auto *p = window.findChild<SignPreparingPill *>(QStringLiteral("web3SignPreparing"));
            return p && p->isVisible() ? p : nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(pill(), kPageWaitMs);
        auto *text = pill()->findChild<QLabel *>(QStringLiteral("web3SignPreparingText"));
        QVERIFY(text);
        QCOMPARE(text->text(), AppStrings::s(QStringLiteral("web3.signPreparing")).arg(0));
        if (cancel)
            QTest::mouseClick(pill()->findChild<QAbstractButton *>(QStringLiteral("web3SignPreparingCancel")), Qt::LeftButton);
        letGo();
        const QJsonObject report = page->waitFor(QStringLiteral("signTypedRequest"));
        QVERIFY(!pill());
        if (cancel) {
            QCOMPARE(report.value(QLatin1String("error")).toObject().value(QLatin1String("code")).toInt(), 4001);
            QVERIFY(m_sheets.asked.isEmpty());
        } else {
            QVERIFY2(report.value(QLatin1String("error")).isNull(), qPrintable(errorText(report)));
            QCOMPARE(report.value(QLatin1String("value")).toObject().value(QLatin1String("recovered")).toString(), kFrom);
            QCOMPARE(m_sheets.asked, QStringList{QStringLiteral("eth_signTypedData_v4 ") + m_pages.origin()});
        }
        const QList<int> &parts = m_sheets.preparedParts;
        QVERIFY2(std::is_sorted(parts.begin(), parts.end()) && (parts.isEmpty() || (parts.first() >= 0 && parts.last() < 100)),
                 qPrintable(QString::number(parts.size())));
        QTRY_VERIFY(!window.findChild<SignPreparingPill *>());
    }

    // The connection of origin A is not one of origin B (same host, another
    // port): B is refused, asked anew, and a declined question answers 4001;
    // a new page of A connects without a question.
    void connectionBelongsToOneOrigin()
    {
        QVERIFY(m_wallet->approvals().contains(m_pages.origin()));
        m_sheets.asked.clear();
        {
            const auto other = openDapp(m_other);
            QVERIFY(other);
            const QJsonObject sign = other->run(
                QStringLiteral("request"),
                QStringLiteral("{method: 'personal_sign', params: ['0x68656c6c6f', %1]}").arg(quoted(walletAddressLower())));
            QCOMPARE(sign.value(QLatin1String("error")).toObject().value(QLatin1String("code")).toInt(), 4100);
            m_sheets.approveConnect = false;
            const QJsonObject declined =
                other->run(QStringLiteral("request"), QStringLiteral("{method: 'eth_requestAccounts'}"));
            m_sheets.approveConnect = true;
            QCOMPARE(declined.value(QLatin1String("error")).toObject().value(QLatin1String("code")).toInt(), 4001);
            QCOMPARE(m_sheets.asked, QStringList{QStringLiteral("connect ") + m_other.origin()});
            QVERIFY(!m_wallet->approvals().contains(m_other.origin()));
        }
        m_sheets.asked.clear();
        const auto again = openDapp(m_pages);
        QVERIFY(again);
        const QJsonObject connected = again->run(QStringLiteral("connect"));
        QVERIFY2(connected.value(QLatin1String("error")).isNull(), qPrintable(errorText(connected)));
        QVERIFY(m_sheets.asked.isEmpty());
    }

    // What the wallet cannot carry out as asked is refused before any sheet
    // opens: a value, data or chain id it cannot read, another chain with
    // -32602 (never a sheet that sends something else),
    // methods the wallet does not offer with 4200; a network the person
    // declines to add is the person's 4001, a proposal no sheet could add -32602.
    void refusedBeforeASheet()
    {
        const auto page = openDapp(m_pages);
        QVERIFY(page);
        const QJsonObject connected = page->run(QStringLiteral("connect"));
        QVERIFY2(connected.value(QLatin1String("error")).isNull(), qPrintable(errorText(connected)));
        m_sheets.asked.clear();
        const QString from = quoted(walletAddressLower());
        const QString to = quoted(kTo);
        auto send = [&](const char *fields) { return sendToKTo(QLatin1String(fields)); };
        // The screen says each refusal of a transaction, naming its reason.
        const QString txRefused = QStringLiteral("web3.txRefused");
        const QList<std::tuple<QString, int, QString, QString>> cases = {
            {send("value: '0.0123'"), -32602, txRefused, QStringLiteral("value is not a whole amount in wei")},
            {send("value: 12.5"), -32602, txRefused, {}},
            {send("value: 'ten'"), -32602, txRefused, {}},
            {send("data: '0xzz'"), -32602, txRefused, QStringLiteral("data is not hexadecimal bytes")},
            {send("chainId: 'x'"), -32602, txRefused, QStringLiteral("chainId is not a hexadecimal quantity")},
            {send("chainId: '0x1'"), -32602, QStringLiteral("web3.txOtherChain"), QStringLiteral("Ethereum (1)|Local Anvil (31337)")},
            {QStringLiteral("{method: 'eth_signTransaction', params: [{from: %1, to: %2}]}").arg(from, to), 4200, {}, {}},
            {QStringLiteral("{method: 'wallet_watchAsset', params: {type: 'ERC20'}}"), 4200, {}, {}},
            {QStringLiteral("{method: 'wallet_requestPermissions', params: [{eth_accounts: {}}]}"), 4200, {}, {}},
            {QStringLiteral("{method: 'wallet_addEthereumChain', params: [{chainId: 'x', rpcUrls: ['http://127.0.0.1:9'], "
                            "chainName: 'L', nativeCurrency: {name: 'E', decimals: 18, symbol: 'ETH'}}]}"),
             -32602, {}, {}},
        };
        for (const auto &[args, code, refusal, reason] : cases) {
            m_sheets.refusals.clear();
            m_sheets.reasons.clear();
            QJsonObject report;
            QVERIFY2(errorCode(*page, args, &report) == code, qPrintable(args + u' ' + errorText(report)));
            QCOMPARE(m_sheets.refusals, refusal.isEmpty() ? QStringList() : QStringList{refusal});
            if (!reason.isEmpty())
                QCOMPARE(m_sheets.reasons, QStringList{reason});
        }
        QVERIFY2(m_sheets.asked.isEmpty(), qPrintable(m_sheets.asked.join(u'\n')));
        m_sheets.approveAddChain = false;
        QCOMPARE(errorCode(*page, QStringLiteral("{method: 'wallet_addEthereumChain', params: [{chainId: '0x7a6b', "
                                                 "rpcUrls: ['http://127.0.0.1:9'], chainName: 'L', nativeCurrency: "
                                                 "{name: 'E', decimals: 18, symbol: 'ETH'}}]}")),
                 4001);
    }

    // The provider is there before the page's first script runs, and an
    // EIP-6963 request is answered at once, then and at any later time.
    void providerIsThereWhenThePageStarts()
    {
        const auto page = openDapp(m_pages);
        QVERIFY(page);
        const QJsonObject early = m_lastReady.value(QLatin1String("early")).toObject();
        QVERIFY2(early.value(QLatin1String("ethereum")).toBool(), qPrintable(errorText(m_lastReady)));
        QVERIFY2(early.value(QLatin1String("answered")).toInt() >= 1, qPrintable(errorText(m_lastReady)));
        QCOMPARE(early.value(QLatin1String("announced")).toArray().first().toString(), QStringLiteral("org.qvlife.wallet"));
        const QVariant later = page->evaluate(QStringLiteral(
            "(function () { var n = 0; var f = function () { n++; }; window.addEventListener('eip6963:announceProvider', f);"
            " window.dispatchEvent(new Event('eip6963:requestProvider'));"
            " window.removeEventListener('eip6963:announceProvider', f); return n; })()"));
        QCOMPARE(later.toInt(), 1);
    }

    // One connection state per origin: a reloaded page and a page opened
    // again in a new view find the connection (eth_accounts gives the
    // account, lower case), ask no question and do not double it; the chain
    // is the wallet's (lower-case hex), even when the page's copy was stale;
    // personal_ecRecover answers in eth_accounts' form.
    void connectionSurvivesReloadAndReopen()
    {
        const QString origin = m_pages.origin();
        QVERIFY(m_wallet->approvals().contains(origin));
        m_sheets.asked.clear();
        const QJsonArray account{walletAddressLower()};
        {
            const auto page = openDapp(m_pages);
            QVERIFY(page);
            QCOMPARE(page->run(QStringLiteral("request"), QStringLiteral("{method: 'eth_accounts'}")).value(QLatin1String("value")).toArray(),
                     account);
            page->webView()->reload();
            QVERIFY(!page->waitFor(QStringLiteral("ready")).isEmpty());
            QCOMPARE(page->run(QStringLiteral("request"), QStringLiteral("{method: 'eth_accounts'}")).value(QLatin1String("value")).toArray(),
                     account);
            // A stale chain in the page is corrected by the wallet's, once.
            page->evaluate(QStringLiteral("window.__chainEvents = []; window.ethereum.setChainId('0x1'); true"));
            QCOMPARE(page->run(QStringLiteral("request"), QStringLiteral("{method: 'eth_chainId'}")).value(QLatin1String("value")).toString(),
                     QStringLiteral("0x7a69"));
            QCOMPARE(page->evaluate(QStringLiteral("JSON.stringify(window.__chainEvents)")).toString(), QStringLiteral("[\"0x7a69\"]"));
            const QJsonObject signature = page->run(
                QStringLiteral("request"),
                QStringLiteral("{method: 'personal_sign', params: ['0x68656c6c6f', %1]}").arg(quoted(walletAddressLower())));
            const QJsonObject recovered = page->run(
                QStringLiteral("request"), QStringLiteral("{method: 'personal_ecRecover', params: ['0x68656c6c6f', %1]}")
                                               .arg(quoted(signature.value(QLatin1String("value")).toString())));
            QCOMPARE(recovered.value(QLatin1String("value")).toString(), walletAddressLower());
        }
        const auto reopened = openDapp(m_pages);
        QVERIFY(reopened);
        QCOMPARE(reopened->run(QStringLiteral("request"), QStringLiteral("{method: 'eth_accounts'}")).value(QLatin1String("value")).toArray(),
                 account);
        const QJsonObject again = reopened->run(QStringLiteral("request"), QStringLiteral("{method: 'eth_requestAccounts'}"));
        QCOMPARE(again.value(QLatin1String("value")).toArray(), account);
        QVERIFY2(!m_sheets.asked.join(u'\n').contains(QLatin1String("connect")), qPrintable(m_sheets.asked.join(u'\n')));
        QCOMPARE(m_wallet->approvals().value(origin).size(), 1);
    }

    // Three requests of a page at once: their sheets open one after the
    // other, in the order they were asked, never two at a time.
    void oneSheetAtATime()
    {
        const auto page = openDapp(m_pages);
        QVERIFY(page);
        m_sheets.asked.clear();
        m_sheets.gate.hold = true;
        m_sheets.gate.mostOpen = 0;
        const QString address = quoted(walletAddressLower());
        page->webView()->runScript(
            QStringLiteral("window.dappRun('many', [{method: 'personal_sign', params: ['0x6f6e65', %1]}, "
                           "{method: 'eth_sendTransaction', params: [{from: %1, to: %2, value: '0x1'}]}, "
                           "{method: 'eth_signTypedData_v4', params: [%1, JSON.stringify({types: {T: [{name: 'v', type: 'uint8'}]}, "
                           "domain: {chainId: 31337}, primaryType: 'T', message: {v: 1}})]}])")
                .arg(address, quoted(kTo)));
        const QString origin = m_pages.origin();
        const QStringList order = {QStringLiteral("personal_sign ") + origin, QStringLiteral("transaction ") + origin,
                                   QStringLiteral("eth_signTypedData_v4 ") + origin};
        for (int i = 0; i < order.size(); ++i) {
            QTRY_COMPARE_WITH_TIMEOUT(m_sheets.asked.size(), i + 1, kPageWaitMs);
            QCOMPARE(m_sheets.asked.at(i), order.at(i));
            QCOMPARE(m_sheets.gate.open, 1);
            if (i + 1 == order.size())
                m_sheets.gate.hold = false;
            emit m_sheets.gate.letOne();
            QVERIFY(!page->waitFor(QStringLiteral("many:%1").arg(i)).isEmpty());
        }
        QCOMPARE(m_sheets.gate.mostOpen, 1);
    }

    // A contract deployment (no recipient) is refused at once: the page gets
    // an error saying that creating contracts is not supported, the screen
    // says the same, and no sheet opens.
    void contractCreationIsRefusedAtOnce()
    {
        if (!m_hasAnvil)
            QSKIP("anvil is not installed: ethers estimates the deployment's gas on the node first");
        const auto page = openDapp(m_pages);
        QVERIFY(page);
        m_sheets.asked.clear();
        m_sheets.refusals.clear();
        const QJsonObject deployed = page->run(QStringLiteral("deploy"));
        const QJsonObject error = deployed.value(QLatin1String("error")).toObject();
        QVERIFY2(!error.isEmpty(), qPrintable(errorText(deployed)));
        QVERIFY2(error.value(QLatin1String("innerCode")).toInt() == -32602 || error.value(QLatin1String("code")).toInt() == -32602,
                 qPrintable(errorText(deployed)));
        QVERIFY2(error.value(QLatin1String("message")).toString().contains(QLatin1String("Creating contracts is not supported")),
                 qPrintable(errorText(deployed)));
        QCOMPARE(m_sheets.refusals, QStringList{QStringLiteral("contract_creation_unsupported")});
        QVERIFY(m_sheets.asked.isEmpty());
    }

    // On anvil: ethers sends 0.001 ETH; the transaction is mined with status 1
    // and the recipient's balance grows by exactly that.
    void ethersSendsATransaction()
    {
        if (!m_hasAnvil)
            QSKIP("anvil is not installed (scripts/setup installs it from the npm package @foundry-rs/anvil)");
        const auto page = openDapp(m_pages);
        QVERIFY(page);
        const BigInt before = balanceOf(kTo);
        QVERIFY(before >= 0);
        const QJsonObject sent = page->run(QStringLiteral("sendTransaction"), quoted(kTo));
        QVERIFY2(sent.value(QLatin1String("error")).isNull(), qPrintable(errorText(sent)));
        const QJsonObject receipt = sent.value(QLatin1String("value")).toObject();
        QCOMPARE(receipt.value(QLatin1String("status")).toInt(), 1);
        QCOMPARE(receipt.value(QLatin1String("from")).toString(), kFrom);
        QCOMPARE(receipt.value(QLatin1String("to")).toString(), kTo);
        QCOMPARE(balanceOf(kTo) - before, BigInt(1000000000000000LL));
        QCOMPARE(m_sheets.asked.last(), QStringLiteral("transaction ") + m_pages.origin());
        QVERIFY2(m_sheets.toasts.isEmpty(), qPrintable(m_sheets.toasts.join(u'\n')));
    }

    // The development server's web3 DApp page (the "Token Swap" DApp of
    // `make run`): its buttons connect, sign "hello" and the Ether Mail typed
    // data with ethers.js, which recovers the account from each signature on
    // the page, and, on anvil, send 0.001 ETH to the account itself and wait
    // for the receipt, all through the provider.
    void devServerWeb3PageWorks()
    {
        DappView page(m_provider.get(), QUrl(m_pages.url(QStringLiteral("/swap"))));
        auto out = [&page] { return page.evaluate(QStringLiteral("(document.getElementById('out') || {}).textContent || ''")).toString(); };
        auto click = [&page](const char *id) {
            page.evaluate(QStringLiteral("document.getElementById('%1').click(); true").arg(QLatin1String(id)));
        };
        QTRY_VERIFY_WITH_TIMEOUT(page.webView() && out().startsWith(QLatin1String("Served by")), kPageWaitMs);
        QVERIFY2(out().contains(QLatin1String("ethers 6.")), qPrintable(out()));
        click("connect");
        QTRY_VERIFY_WITH_TIMEOUT(out().startsWith(QLatin1String("connected")), kPageWaitMs);
        QVERIFY2(out().contains(walletAddressLower()) && out().contains(QLatin1String("0x7A69"), Qt::CaseInsensitive),
                 qPrintable(out()));
        click("sign");
        QTRY_VERIFY_WITH_TIMEOUT(out().startsWith(QLatin1String("signature")), kPageWaitMs);
        QCOMPARE(out().section(u'\n', 1, 1).size(), 132);
        QCOMPARE(out().section(u'\n', 2, 2), QStringLiteral("recovered by ethers: the account"));
        click("typed");
        QTRY_VERIFY_WITH_TIMEOUT(out().startsWith(QLatin1String("typed data")), kPageWaitMs);
        QVERIFY2(out().startsWith(QLatin1String("typed data signature")), qPrintable(out()));
        QCOMPARE(out().section(u'\n', 2, 2), QStringLiteral("recovered by ethers: the account"));
        if (!m_hasAnvil)
            QSKIP("anvil is not installed: the send button was not tried");
        click("send");
        QTRY_VERIFY_WITH_TIMEOUT(out().contains(QLatin1String("status")) || out().contains(QLatin1String("failed")),
                                 kPageWaitMs);
        QVERIFY2(out().startsWith(QLatin1String("transaction sent")) && out().endsWith(QLatin1String("status 1")),
                 qPrintable(out()));
        const QString hash = out().section(u'\n', 1, 1);
        EthClient client = EthClient::fromUrl(m_rpc);
        const std::optional<BlockData> mined = await(client.getBlockInfoByHash(hash));
        QVERIFY(mined);
        QCOMPARE(mined->status, std::optional<bool>(true));
    }

    // The sheet reads "from", "to", "value" and "data": a page-priced legacy
    // request (type 0x0 with a gas price) is sent with the tier the person
    // picked, which is what the fee row showed (it was sent at the page's
    // price whatever she picked).
    void pickedTierIsWhatIsSent()
    {
        if (!m_hasAnvil)
            QSKIP("anvil is not installed");
        const auto page = openDapp(m_pages);
        QVERIFY(page);
        m_sheets.tier = FeeTier::fast;
        const auto back = qScopeGuard([this] { m_sheets.tier.reset(); });
        QJsonObject sent;
        QCOMPARE(errorCode(*page, sendToKTo(QStringLiteral("value: '0x1', type: '0x0', gasPrice: '0x77359400'")), &sent),
                 0);
        const QString hash = sent.value(QLatin1String("value")).toString();
        QVERIFY2(hash.startsWith(QLatin1String("0x")), qPrintable(errorText(sent)));
        QVERIFY(m_sheets.lastSentGas && m_sheets.lastSentGas->maxFeePerGas);
        const QJsonObject tx = minedTransaction(*page, hash);
        QVERIFY(!tx.isEmpty());
        QCOMPARE(tx.value(QLatin1String("type")).toString(), QStringLiteral("0x2"));
        QCOMPARE(parseBigInt(tx.value(QLatin1String("maxFeePerGas")).toString()), m_sheets.lastSentGas->maxFeePerGas);
    }

    // Call data of any size the node takes goes through (above about 21 KB
    // it was refused as not hexadecimal), and so does "" (no data), as a
    // page's form sends it.
    void dataOfAnySize_data()
    {
        QTest::addColumn<QString>("data");
        QTest::newRow("empty text") << QString();
        QTest::newRow("100 KB") << QStringLiteral("0x") + QString(200000, u'a');
    }
    void dataOfAnySize()
    {
        QFETCH(QString, data);
        const auto page = openDapp(m_pages);
        QVERIFY(page);
        m_sheets.asked.clear();
        m_sheets.refusals.clear();
        QJsonObject sent;
        const int code = errorCode(*page, sendToKTo(QStringLiteral("value: '0x1', data: ") + quoted(data)), &sent);
        QCOMPARE(m_sheets.asked, QStringList{QStringLiteral("transaction ") + m_pages.origin()});
        QVERIFY(m_sheets.refusals.isEmpty());
        if (!m_hasAnvil)
            return; // no node: no fee, the sheet had nothing to send
        QVERIFY2(code == 0, qPrintable(errorText(sent) + m_sheets.toasts.join(u'\n')));
        const QJsonObject tx = minedTransaction(*page, sent.value(QLatin1String("value")).toString());
        QVERIFY(!tx.isEmpty());
        QCOMPARE(tx.value(QLatin1String("input")).toString(), data.isEmpty() ? QStringLiteral("0x") : data);
    }

    // The sheet reads "from", "to", "value" and "data": keys the wallet does
    // not read refuse nothing whatever they hold (a page's Send form sends
    // type 0x0 with "gasPrice": "", which was refused), and a value in
    // decimal digits is that many wei. On anvil each is mined with its value.
    void unreadKeysAndDecimalValuesAreSent_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("value"); // as mined
        QTest::newRow("Send form defaults") << "value: '0x0', data: '', type: '0x0', gasPrice: ''" << "0x0";
        QTest::newRow("unread keys of any form")
            << "value: '0x1', gas: '', gasLimit: 'x', maxFeePerGas: '1.5', maxPriorityFeePerGas: '-1', nonce: 'n', "
               "type: '0x1', accessList: 'none'"
            << "0x1";
        QTest::newRow("decimal digits") << "value: '100'" << "0x64";
    }
    void unreadKeysAndDecimalValuesAreSent()
    {
        QFETCH(QString, fields);
        QFETCH(QString, value);
        const auto page = openDapp(m_pages);
        QVERIFY(page);
        m_sheets.asked.clear();
        m_sheets.refusals.clear();
        QJsonObject sent;
        const int code = errorCode(*page, sendToKTo(fields), &sent);
        QVERIFY2(m_sheets.refusals.isEmpty(), qPrintable(m_sheets.refusals.join(u'\n') + errorText(sent)));
        QCOMPARE(m_sheets.asked, QStringList{QStringLiteral("transaction ") + m_pages.origin()});
        if (!m_hasAnvil)
            return; // no node: no fee, the sheet had nothing to send
        QVERIFY2(code == 0, qPrintable(errorText(sent) + m_sheets.toasts.join(u'\n')));
        const QJsonObject tx = minedTransaction(*page, sent.value(QLatin1String("value")).toString());
        QVERIFY(!tx.isEmpty());
        QCOMPARE(tx.value(QLatin1String("value")).toString(), value);
    }

    // On anvil, which prices a transfer of more than the account holds: the
    // sheet's fee row says the balance cannot pay it, nothing is sent, and
    // the page gets 4001 once the sheet closes.
    void valueAboveTheBalanceIsSaid()
    {
        if (!m_hasAnvil)
            QSKIP("anvil is not installed");
        const auto page = openDapp(m_pages);
        QVERIFY(page);
        m_sheets.lastFeeError.reset();
        QJsonObject sent;
        // 10^30 wei, far above anvil's 10^22 of a development account.
        QCOMPARE(errorCode(*page, sendToKTo(QStringLiteral("value: '0xc9f2c9cd04674edea40000000'")), &sent), 4001);
        QCOMPARE(m_sheets.lastFeeError,
                 std::optional<QString>(AppStrings::s(QStringLiteral("web3.balanceBelowValueAndFee"))));
    }

    // The wallet changes network while a page is open: the page's chain, its
    // reads and what it sends move to the new chain at once (its receipt is
    // found on the chain it was sent on), with one chainChanged; after a
    // reload its very first answers are the new chain's and its reads go to
    // that chain's node.
    void readsFollowTheWalletsChain()
    {
        if (!m_hasAnvil)
            QSKIP("anvil is not installed");
        NetworkData second = qv::test::localChainNetwork(m_rpc2);
        second.chainid = QStringLiteral("31338");
        second.name = QStringLiteral("Local Anvil B");
        second.source = 1;
        QVERIFY(m_core->db().insertOne(NetworkCompanion::fromRow(second)));
        WalletManager manager(*m_core->data);
        m_core->chainData->setAccountServices(m_core->data.get(), &manager);
        const auto page = openDapp(m_pages);
        QVERIFY(page);
        const QJsonObject connected = page->run(QStringLiteral("connect"));
        QVERIFY2(connected.value(QLatin1String("error")).isNull(), qPrintable(errorText(connected)));
        page->evaluate(QStringLiteral("window.__chainEvents = []; true"));

        // The person picks the other network in the wallet.
        const auto switched = await(m_core->chainData->switchEVMNetwork(QStringLiteral("31338")));
        QVERIFY2(switched.ok() && switched.value(), qPrintable(switched.ok() ? QString() : switched.error()));
        QCOMPARE(m_wallet->chainId(), QStringLiteral("0x7a6a"));
        m_sheets.toasts.clear();
        m_core->prompt.typed = {QStringLiteral("wallet pw 1")}; // the key of that account is asked for
        const QJsonObject sent = page->run(QStringLiteral("sendTransaction"), quoted(kFresh));
        QVERIFY2(sent.value(QLatin1String("error")).isNull(), qPrintable(errorText(sent) + m_sheets.toasts.join(u'\n')));
        const QJsonObject receipt = sent.value(QLatin1String("value")).toObject();
        QCOMPARE(receipt.value(QLatin1String("status")).toInt(), 1);
        QCOMPARE(balanceOf(kFresh, m_rpc2), BigInt(1000000000000000LL));
        QCOMPARE(balanceOf(kFresh, m_rpc), BigInt(0));
        QCOMPARE(page->evaluate(QStringLiteral("JSON.stringify(window.__chainEvents)")).toString(),
                 QStringLiteral("[\"0x7a6a\"]"));

        page->webView()->reload();
        QVERIFY(!page->waitFor(QStringLiteral("ready")).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(page->evaluate(QStringLiteral("String(window.__early.chainId)")).toString(),
                                  QStringLiteral("0x7a6a"), kPageWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(page->evaluate(QStringLiteral("String(window.__early.netVersion)")).toString(),
                                  QStringLiteral("31338"), kPageWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(page->evaluate(QStringLiteral("JSON.stringify(window.__early.accounts)")).toString(),
                                  QStringLiteral("[\"%1\"]").arg(walletAddressLower()), kPageWaitMs);
        const QJsonObject balance = page->run(
            QStringLiteral("request"), QStringLiteral("{method: 'eth_getBalance', params: [%1, 'latest']}").arg(quoted(kFresh)));
        QCOMPARE(balance.value(QLatin1String("value")).toString(), QStringLiteral("0x38d7ea4c68000"));
        const QJsonObject found = page->run(
            QStringLiteral("request"), QStringLiteral("{method: 'eth_getTransactionReceipt', params: [%1]}")
                                           .arg(quoted(receipt.value(QLatin1String("hash")).toString())));
        QCOMPARE(found.value(QLatin1String("value")).toObject().value(QLatin1String("status")).toString(), QStringLiteral("0x1"));

        const auto back = await(m_core->chainData->switchEVMNetwork(kChain));
        QVERIFY(back.ok() && back.value());
        m_core->chainData->setAccountServices(m_core->data.get(), nullptr);
    }
};

// The web engine needs the shared GL contexts asked for before the application
// exists, as the program's entry does.
int main(int argc, char **argv)
{
    qv::program::startTestProgram(argc, argv);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TstDappEthers test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_dapp_ethers.moc"
