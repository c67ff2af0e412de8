// The DApp window page on the real web engine: a first-party page on
// 127.0.0.1 talks to the bridge (getEnv, auth, payment against a scripted
// host); a page of another origin in the same window, and every page of an
// isolated window, reach nothing; the product's own links are refused; the
// development server's Pay Demo page says what the wallet said of a payment.

#include "app/core/l10n/app_strings.h"
#include "app/web3/window/dapp_js_bridge.h"
#include "app/web3/window/dapp_web_view_page.h"
#include "fake_dapp_bridge_host.h"
#include "fakes/fake_web_pages.h"
#include "testutil/program_usage.h"
#include "tools/devserver/dev_dapp_pages.h"

#include <QApplication>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// Posts the request its query names and writes the answer's arguments into
// the title ("sent" until an answer comes).
const QByteArray kDappPage = R"(<html><head><script>
window.quorvex = { __onNativeResult: function (id, data, err) {
  document.title = 'r:' + JSON.stringify([id, data, err]);
} };
var what = location.search.substring(4) || 'env';
var requests = {
  env: {id: 7, method: 'getEnv'},
  auth: {id: 'a', method: 'auth', params: {scope: 'profile email'}},
  pay: {id: 'p', method: 'payment', params: {order_id: 'o-1', amount: '1.5', subject: 'Gems'}}
};
window.addEventListener('load', function () {
  window._quorvexNative.postMessage(JSON.stringify(requests[what]));
  if (document.title === '') document.title = 'sent';
});
</script></head><body>dapp</body></html>)";

// One link over the whole page; a click on it asks for the product's own link.
const QByteArray kJumpPage = "<html><head><title>jump</title></head><body style=\"margin:0\">"
                              "<a id=\"go\" href=\"quorvex:" "//chat/1\" "
                              "style=\"display:block;width:100vw;height:100vh\">go</a></body></html>";

} // namespace

class TstDappWindowEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        AppStrings::setLanguage(QStringLiteral("en"));
        QVERIFY(m_pages.listen());
        m_pages.setPage(QStringLiteral("/app"), kDappPage);
        m_pages.setPage(QStringLiteral("/jump"), kJumpPage);
    }

    void firstPartyPageTalksToTheBridge()
    {
        auto host = std::make_shared<FakeDappBridgeHost>();
        auto page = makePage(host, true);
        QVERIFY(page->webView() && page->webView()->isReady());
        QVERIFY(page->webView()->handlers().contains(QStringLiteral("_quorvexNative")));
        QTRY_COMPARE_WITH_TIMEOUT(page->webView()->title(),
                                  QStringLiteral(R"(r:["7",{"platform":"macos","appName":"Qv.Vuru","theme":"light","language":"zh-CN"},null])"),
                                  20000);

        page->webView()->load(QUrl(m_pages.url(QStringLiteral("/app?do=auth"))));
        QTRY_VERIFY_WITH_TIMEOUT(page->webView()->title().startsWith(QLatin1String("r:[\"a\",{\"code\":\"code-1\"")), 20000);
        QCOMPARE(host->consents, (QList<QStringList>{{QStringLiteral("profile"), QStringLiteral("email")}}));

        page->webView()->load(QUrl(m_pages.url(QStringLiteral("/app?do=pay"))));
        QTRY_COMPARE_WITH_TIMEOUT(page->webView()->title(),
                                  QStringLiteral(R"(r:["p",{"order_id":"o-1","trade_no":"t-9","status":"SUCCESS"},null])"),
                                  20000);
        QCOMPARE(host->pinAsks, QStringList{QStringLiteral("1.5|USDT|Pay Demo|Gems")});
        QCOMPARE(host->payments, QStringList{QStringLiteral("1.5|cli_pay|USDT|o-1|123456|Gems")});
    }

    // The development server's Pay Demo page shows the payment under way
    // while the wallet works, and a payment whose outcome the wallet does
    // not know as not known yet (it said "payment failed" while the order
    // was booked, inviting a second payment).
    void payDemoSaysWhatTheWalletKnows()
    {
        auto host = std::make_shared<FakeDappBridgeHost>();
        host->payment = DappPaymentResult::unknownOutcome();
        m_pages.setPage(QStringLiteral("/pay-demo"),
                        DevDappPages::firstPartyPage(QStringLiteral("Pay Demo"), QStringLiteral("Pays an order")));
        auto page = makePage(host, true, QStringLiteral("/pay-demo"));
        QTRY_COMPARE_WITH_TIMEOUT(page->webView()->title(), QStringLiteral("Pay Demo"), 20000);
        const auto run = [&page](const QString &script) {
            auto answer = std::make_shared<std::optional<QString>>();
            page->webView()->runScript(script, [answer](const QVariant &value) { *answer = value.toString(); });
            if (!QTest::qWaitFor([answer] { return answer->has_value(); }, 20000))
                return QStringLiteral("(no answer)");
            return **answer;
        };
        const QString out = QStringLiteral("document.getElementById('out').textContent");
        // The press and what the page shows before the wallet answered.
        const QString underWay = run(QStringLiteral("document.getElementById('pay').click();"
                                                    "(document.getElementById('pay').disabled ? 'off ' : 'on ') + ")
                                     + out);
        QVERIFY2(underWay.startsWith(QLatin1String("off payment under way")), qPrintable(underWay));
        QTRY_VERIFY_WITH_TIMEOUT(run(out).startsWith(QLatin1String("payment: outcome not known yet")), 20000);
        QVERIFY2(!run(out).contains(QLatin1String("failed")), qPrintable(run(out)));
        QVERIFY(run(out).contains(QLatin1String("the money may already have been taken")));
        QCOMPARE(run(QStringLiteral("String(document.getElementById('pay').disabled)")), QStringLiteral("false"));
        QCOMPARE(host->unknownOutcomes.size(), 1);
    }

    // The same page under another host, in the bridged window, and the DApp's
    // own page in an isolated window: the request goes nowhere.
    void othersReachNothing()
    {
        auto host = std::make_shared<FakeDappBridgeHost>();
        auto page = makePage(host, true);
        page->webView()->load(QUrl(m_pages.otherOriginUrl(QStringLiteral("/app?do=pay"))));
        QTRY_COMPARE_WITH_TIMEOUT(page->webView()->title(), QStringLiteral("sent"), 20000);

        auto isolatedHost = std::make_shared<FakeDappBridgeHost>();
        auto isolated = makePage(isolatedHost, false);
        QVERIFY(!isolated->webView()->handlers().contains(QStringLiteral("_quorvexNative")));
        QTRY_COMPARE_WITH_TIMEOUT(isolated->webView()->title(), QStringLiteral("sent"), 20000);

        QTest::qWait(500);
        QCOMPARE(page->webView()->title(), QStringLiteral("sent"));
        QCOMPARE(isolated->webView()->title(), QStringLiteral("sent"));
        QVERIFY(host->pinAsks.isEmpty() && host->payments.isEmpty());
        QVERIFY(isolatedHost->pinAsks.isEmpty() && isolatedHost->consents.isEmpty());
    }

    // A click on a link of the product's scheme (links need a user gesture):
    // the notice shows and the page stays.
    void productSchemeIsRefused()
    {
        QStringList notices;
        auto page = makePage(std::make_shared<FakeDappBridgeHost>(), true, QStringLiteral("/jump"), &notices);
        QTRY_COMPARE_WITH_TIMEOUT(page->progress(), 1.0, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(page->webView()->title(), QStringLiteral("jump"), 20000);
        QTest::qWait(300);
        QWidget *target = page->webView()->focusProxy() ? page->webView()->focusProxy() : page->webView();
        for (QWidget *child : page->webView()->findChildren<QWidget *>())
            if (child->focusPolicy() != Qt::NoFocus)
                target = child;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
                                     return !notices.isEmpty();
                                 }()),
                                 10000);
        QCOMPARE(notices.first(), AppStrings::s(QStringLiteral("dapp.miniNoProtocol")));
        QTest::qWait(300);
        QCOMPARE(page->webView()->url().path(), QStringLiteral("/jump"));
    }

private:
    std::unique_ptr<DappWebViewPage> makePage(std::shared_ptr<FakeDappBridgeHost> host, bool bridge,
                                              const QString &path = QStringLiteral("/app"),
                                              QStringList *notices = nullptr)
    {
        DappInfo dapp;
        dapp.id = QStringLiteral("pay");
        dapp.clientId = QStringLiteral("cli_pay");
        dapp.name = QStringLiteral("Pay Demo");
        dapp.homeUrl = m_pages.url(path);
        DappWebViewPage::Hooks hooks;
        hooks.bridgeHost = host;
        hooks.closeWindow = [] {};
        hooks.notice = [notices](const QString &text) {
            if (notices)
                *notices << text;
        };
        auto page = std::make_unique<DappWebViewPage>(dapp, bridge, hooks);
        page->resize(390, 600);
        page->show();
        return page;
    }

    FakeWebPages m_pages;
};

// The web engine needs the shared GL contexts asked for before the application
// exists, as the program's entry does.
int main(int argc, char **argv)
{
    qv::program::startTestProgram(argc, argv);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TstDappWindowEngine test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_dapp_window_engine.moc"
